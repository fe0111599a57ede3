#!/usr/bin/env bash
# Ways out from outside the windows, on the real program under a virtual X
# server with a window manager: the prompter closed by the window manager
# (its close request, and Alt+F4) brings the editor back with its text;
# SIGHUP during a run ends the run, then asks the save question; SIGTERM
# while the question is open changes nothing; No ends the program with
# status 0. A second start: SIGINT with nothing unsaved ends it at once,
# status 0. A third: the window manager's close during a long load (while
# its progress box blocks the editor) is answered by the question once the
# whole script is in; Cancel keeps it; the window manager's close while F1
# prepares the run is answered by the question once the run has ended and
# the editor is back; keys typed at once after the save dialog, with SIGTERM
# during the save, are in the file (no question) or asked about, and so are
# keys typed during the save that Exit's question asked for.
# Usage: outside_close.sh <path to OrvelloLite>
set -euo pipefail

program=$(readlink -f "$1")
if [ -z "${CLOSE_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/program" "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$program" "$work/program/"
  here=$(cd "$(dirname "$0")" && pwd)
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../support/lsan.supp}"
  export CLOSE_INNER=1 CLOSE_WORK="$work"
  status=0
  timeout 1780 "$here/../support/on_xvfb.sh" "-screen 0 1920x1080x24" "$0" "$work/program/$(basename "$program")" \
    || status=$?
  exit "$status"
fi

export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$CLOSE_WORK/config" XDG_RUNTIME_DIR="$CLOSE_WORK/runtime"
log="$CLOSE_WORK/program.log"
# How long to wait for the program to show or do something before calling it
# lost, in seconds: a wait ends as soon as what it waits for is there, and a
# busy machine may take many times as long as a quiet one.
patience=120
# shellcheck source=../support/x_program.sh
. "$(dirname "$0")/../support/x_program.sh"
start_window_manager outside_close

fail() {
  echo "outside_close: $*" >&2
  sed 's/^/  program: /' "$log" >&2 || true
  kill -KILL "$pid" 2>/dev/null || true
  exit 1
}

# Whether a visible window of the program has the given size now.
showing() {
  window_now "$1" "$2" >/dev/null
}

visible() {
  xdotool search --onlyvisible --class OrvelloLite 2>/dev/null | grep -qx "$1"
}

# A click into the editor's text, which then takes the keys.
focus_editor() {
  click_in "$editor" 600 300
  wait_for_focus "$editor" "the editor"
}

# Starts the program and brings up its editor; sets pid and editor. The
# first start ($2 "first") answers the two-display notice: ticked, so the
# later starts have none.
start_program() {
  "$1" >>"$log" 2>&1 &
  pid=$!
  local start notice
  start=$(window_of_size 498 537) || fail "no start window"
  click_in "$start" 245 503
  if [ "${2:-}" = first ]; then
    notice=$(window_of_size 613 450) || fail "no two-display notice"
    click_in "$notice" 150 432
    click_in "$notice" 417 432
    for _ in $(seq 1 $((patience * 10))); do
      visible "$notice" || break
      sleep 0.1
    done
    visible "$notice" && fail "the notice stayed"
  fi
  # The editor fills the screen but for the window manager's frame.
  for _ in $(seq 1 $((patience * 10))); do
    for id in $(xdotool search --onlyvisible --class OrvelloLite 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
      [ "${WIDTH:-0}" -ge 1800 ] && editor=$id && return 0
    done
    sleep 0.1
  done
  fail "no editor window"
}

# F1, then waits for the full-screen prompter; sets prompter.
start_run() {
  xdotool key F1
  prompter=""
  for _ in $(seq 1 $((patience * 10))); do
    if ! visible "$editor"; then
      prompter=$(window_now 1920 1080) && return 0
    fi
    sleep 0.1
  done
  fail "no prompter window after F1"
}

# Waits until the editor is back and the prompter gone, the program alive.
expect_editor_back() {
  for _ in $(seq 1 $((patience * 10))); do
    visible "$editor" && ! visible "$prompter" && break
    sleep 0.1
  done
  visible "$editor" || fail "the editor did not come back after $1"
  visible "$prompter" && fail "the prompter stayed after $1"
  kill -0 "$pid" 2>/dev/null || fail "the program ended after $1"
  echo "outside_close: the editor is back after $1"
}

# Waits for the program to end; its status in ended_with.
expect_end() {
  for _ in $(seq 1 $((patience * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after $1"
  ended_with=0
  wait "$pid" || ended_with=$?
  [ "$ended_with" -eq 0 ] || fail "the program ended with status $ended_with after $1"
  echo "outside_close: the program ended with status 0 after $1"
}

start_program "$1" first
focus_editor
xdotool key ctrl+a Delete
for line in "The first line of the script" "A second line" "And a third"; do
  xdotool type --delay 15 "$line"
  xdotool key Return
done
sleep 0.5

start_run
sleep 1
wmctrl -i -c "$prompter"
expect_editor_back "the window manager closed the waiting prompter"

start_run
xdotool key space
sleep 2
xdotool key alt+F4
expect_editor_back "Alt+F4 on the running prompter"

start_run
xdotool key space
sleep 1
kill -HUP "$pid"
expect_editor_back "SIGHUP during the run"
question=$(window_of_size 343 90) || fail "no save question after SIGHUP"
echo "outside_close: the save question asks"
kill -TERM "$pid"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "SIGTERM ended the program with the question open"
visible "$question" || fail "SIGTERM took the question away"
echo "outside_close: SIGTERM with the question open changed nothing"
click_in "$question" 200 56 # No
expect_end "the answer No"

start_program "$1"
focus_editor
xdotool key ctrl+a Delete
sleep 0.3
kill -INT "$pid"
expect_end "SIGINT with nothing unsaved"

# A script long enough that its load shows the progress box with Cancel:
# three fonts, five sizes, bold, centred paragraphs, and black, red and
# white text (the black is turned white for the editor's black background
# while Cancel is on offer).
lines=32765
script="$CLOSE_WORK/long.rtf"
saved="$CLOSE_WORK/saved.rtf"
awk -v n=$lines 'BEGIN {
  printf "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Times New Roman;}{\\f2\\fnil Courier New;}}"
  printf "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red255\\green255\\blue255;}\n"
  for (i = 1; i <= n; i++)
    printf "\\pard%s\\cf%d\\f%d\\fs%d%s Line %d of a long script, with some words.\\par\n", \
      (i % 4 == 0 ? "\\qc" : ""), 1 + i % 3, i % 3, 24 + (i % 5) * 4, (i % 7 == 0 ? "\\b" : "\\b0"), i
  print "}"
}' >"$script"

# Opens the long script through the Load dialog; the load goes on.
open_script() {
  focus_editor
  xdotool key ctrl+l
  local dialog
  dialog=$(dialog_named "Load Text") || fail "no load dialog"
  wait_for_focus "$dialog" "the load dialog"
  xdotool type --delay 10 "$script"
  sleep 1 # on a busy machine the name's completion may take a Return typed at once
  xdotool key Return
}

# Waits for the save question or the program's end; sets asked (and
# question) when the question asks.
question_or_end() {
  asked=""
  for _ in $(seq 1 $((patience * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    if question=$(window_now 343 90); then
      asked=yes
      return 0
    fi
    sleep 0.1
  done
}

# The load's box shows once the load has taken about a second: a quick
# machine may end it before.
load_box_comes() {
  for _ in $(seq 1 $((patience * 10))); do
    xdotool search --onlyvisible --name "^Load Text\$" >/dev/null 2>&1 || break
    sleep 0.1
  done
  for _ in $(seq 1 200); do
    showing 315 86 && return 0
    sleep 0.1
  done
  return 1
}

start_program "$1"
open_script
if load_box_comes; then
  load_box=yes
  wmctrl -i -c "$editor"
  echo "outside_close: the window manager closed the editor while the load's progress box blocked it"
else
  load_box=""
  wmctrl -i -c "$editor"
  echo "outside_close: the load was too quick for its progress box; the window manager closed the editor after it"
fi
question=$(window_of_size 343 90) || fail "no save question after the window manager's close during the load"
{ showing 315 86 || showing 315 50; } && fail "the question asked while the load was still going"
echo "outside_close: the save question asks once the load is over"
click_in "$question" 288 56 # Cancel
for _ in $(seq 1 $((patience * 10))); do
  visible "$question" || break
  sleep 0.1
done
visible "$editor" || fail "Cancel did not keep the editor"

# F1, and the window manager's close of the editor while "Processing" shows:
# the run ends, and the question asks in the editor that came back.
focus_editor
xdotool key F1
# "Processing" shows first, unless the run is prepared before it is seen.
processing=""
for _ in $(seq 1 $((patience * 10))); do
  showing 315 156 && processing=yes && break
  showing 1920 1080 && ! visible "$editor" && break
  sleep 0.1
done
if [ -n "$processing" ]; then
  wmctrl -i -c "$editor"
  question=$(window_of_size 343 90) || fail "no save question after the close while the run was prepared"
  { showing 315 156 || showing 1920 1080; } && fail "the question asked over the run"
  visible "$editor" || fail "the question asked without the editor"
  echo "outside_close: the close while the run was prepared asked once the editor was back"
  click_in "$question" 288 56 # Cancel
  for _ in $(seq 1 $((patience * 10))); do
    visible "$question" || break
    sleep 0.1
  done
  visible "$editor" || fail "Cancel did not keep the editor after the run"
else
  echo "outside_close: the run was prepared too quickly to close the editor meanwhile"
  prompter=$(window_of_size 1920 1080) || fail "no prompter window after F1"
  xdotool key Escape
  expect_editor_back "Esc"
fi

# Keys typed at once after the save dialog: either the save took them in, or
# they leave the script changed and the signal's close asks.
focus_editor
xdotool key ctrl+s
dialog=$(dialog_named "Save Text") || fail "no save dialog"
wait_for_focus "$dialog" "the save dialog"
xdotool key ctrl+a
xdotool type --delay 10 "$saved"
xdotool key Return
wait_for_focus "$editor" "the editor after the save dialog"
xdotool type --delay 10 QQQ
kill -TERM "$pid"
question_or_end
[ "$(grep -o 'Line [0-9]* of a long script' "$saved" | wc -l)" -eq "$lines" ] \
  || fail "the saved script lacks lines: the load or the save stopped half way"
echo "outside_close: the save wrote all $lines lines"
if [ -n "$asked" ]; then
  grep -q QQQ "$saved" && fail "the question asked about keys the save had written"
  echo "outside_close: keys typed while the save wrote left the script changed: the question asks"
  click_in "$question" 200 56 # No
  expect_end "No after the save"
else
  expect_end "SIGTERM during the save"
  grep -q QQQ "$saved" || fail "keys typed during the save are neither saved nor asked about"
  echo "outside_close: keys typed before the save took the text were saved"
fi
# The close's own save, started from the Exit button and its question: keys
# typed while the file is written go to the script, not to the button that
# was clicked, so they are saved or the close asks again.
start_program "$1"
open_script
# The load ends before the editor is used: its progress box comes (as it
# did for the same script above) and goes, unless a quieter machine than
# for the first load ends it within the second before the box shows.
if [ -n "$load_box" ]; then
  load_box_comes || true
  for _ in $(seq 1 $((patience * 10))); do
    { showing 315 86 || showing 315 50; } || break
    sleep 0.1
  done
else
  sleep 1
fi
focus_editor
xdotool type --delay 15 "typed"
# The Exit button at the toolbar's right end (xwininfo knows where the
# window's own area starts under the window manager's frame).
top=$(xwininfo -id "$editor" | sed -n 's/.*Absolute upper-left Y: *//p')
xdotool mousemove --sync 1879 $((top + 35)) click 1
question=$(window_of_size 343 90) || fail "no save question after Exit"
click_in "$question" 112 56 # Yes
dialog=$(dialog_named "Save Text") || fail "no save dialog after Yes"
wait_for_focus "$dialog" "the save dialog after Yes"
rm -f "$saved"
xdotool key ctrl+a
xdotool type --delay 10 "$saved"
xdotool key Return
wait_for_focus "$editor" "the editor after the close's save dialog"
xdotool type --delay 40 QQQ
question_or_end
if [ -n "$asked" ]; then
  echo "outside_close: keys typed while the close's save wrote left the script changed: the question asks again"
  click_in "$question" 200 56 # No
  expect_end "No after the close's save"
else
  expect_end "the close's save"
  grep -q QQQ "$saved" || fail "keys typed during the close's save are neither saved nor asked about"
  echo "outside_close: keys typed before the close's save took the text were saved"
fi
echo "outside_close: passed"
