#!/usr/bin/env bash
# Closes and the keys typed right after them, on the real program under a
# virtual X server with a window manager (every core busy for the keys):
# - a close at several moments of a first start-up (a signal right after
#   Start, the window manager's close of the editor while the two-display
#   notice shows, Alt+F4 at once and a moment after the notice's OK) ends
#   the program;
# - a word typed at once after Esc ends a run, closes Find or closes Save
#   Text reaches the editor whole, round after round;
# - Alt+F4 at once after a dialog closes is the window manager's: the save
#   question asks;
# - a name or a word typed in one stream with the key that opens a window
#   (Ctrl+L, Ctrl+F, Ctrl+S, and Space on the save question's Yes, which
#   opens Save Text) reaches that window whole;
# - text typed at once after Start, then a close at once (a signal, Alt+F4):
#   the save question asks;
# - a word typed at once after choosing a file to load is dropped whole, and a
#   word typed once the load's box has gone is kept.
# Usage: close_keys.sh <path to OrvelloLite>
set -euo pipefail

program=$(readlink -f "$1")
if [ -z "${CLOSE_KEYS_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  here=$(cd "$(dirname "$0")" && pwd)
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../support/lsan.supp}"
  export CLOSE_KEYS_INNER=1 CLOSE_KEYS_WORK="$work"
  status=0
  timeout 1180 "$here/../support/on_xvfb.sh" "-screen 0 1920x1080x24" "$0" "$program" || status=$?
  exit "$status"
fi

export QT_QPA_PLATFORM=xcb
patience=120
rounds=${CLOSE_KEYS_ROUNDS:-5}
# shellcheck source=../support/x_program.sh
. "$(dirname "$0")/../support/x_program.sh"
start_window_manager close_keys

trap 'exit 143' TERM INT HUP
log="$CLOSE_KEYS_WORK/program.log"
pid=""
fail() {
  echo "close_keys: $*" >&2
  sed 's/^/  program: /' "$log" >&2 || true
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  exit 1
}

# Starts a copy of the program in folder $1 (a first start there shows the
# notice) and clicks Start; sets pid.
start_program() {
  local dir=$1 start
  mkdir -p "$dir/program" "$dir/config" "$dir/runtime" "$dir/home"
  chmod 700 "$dir/runtime"
  [ -x "$dir/program/$(basename "$program")" ] || cp "$program" "$dir/program/"
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/runtime" \
    "$dir/program/$(basename "$program")" >>"$log" 2>&1 &
  pid=$!
  start=$(window_of_size 498 537) || fail "no start window"
  click_in "$start" 245 503
}

# A first start in folder $1: the notice is told not to show again and the
# editor has the keyboard; sets pid and editor.
first_start() {
  start_program "$1"
  local notice
  notice=$(window_of_size 613 450) || fail "no notice"
  click_in "$notice" 150 432 # not again
  click_in "$notice" 417 432
  editor=$(editor_window) || fail "no editor"
  wait_for_focus "$editor" "the editor"
}

# The editor: it fills the screen but for the window manager's frame.
editor_window() {
  local id
  for _ in $(seq 1 $((patience * 10))); do
    for id in $(xdotool search --onlyvisible --class OrvelloLite 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
      if [ "${WIDTH:-0}" -ge 1800 ] && [ "${HEIGHT:-0}" -lt 1080 ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# The prompter: it covers the screen (the editor may too, for a moment, as it goes).
prompter_window() {
  local id
  for _ in $(seq 1 $((patience * 10))); do
    for id in $(xdotool search --onlyvisible --class OrvelloLite 2>/dev/null); do
      [ "$id" = "$editor" ] && continue
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
      if [ "${WIDTH:-0}" -eq 1920 ] && [ "${HEIGHT:-0}" -eq 1080 ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

program_ended() {
  for _ in $(seq 1 $((patience * 10))); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  return 1
}

# Saves the script as $1 (in the dialog's folder, $2) and prints its one paragraph's text.
saved_text() {
  xdotool key ctrl+s
  local dialog
  dialog=$(dialog_named "Save Text") || fail "no save dialog"
  wait_for_focus "$dialog" "the save dialog"
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  xdotool key Return
  # Named by the dialog's filter: RTF, or plain text after a plain load.
  local file=""
  for _ in $(seq 1 $((patience * 10))); do
    file=$(find "$2" -maxdepth 1 -name "${1%.*}.*" -size +0 | head -1)
    [ -n "$file" ] && break
    sleep 0.1
  done
  [ -n "$file" ] || fail "nothing saved"
  sleep 0.5 # written whole
  tr -d '\r\n' <"$file" | sed 's/^.*\\fs[0-9]* //; s/\\par}$//; s/\\par *$//'
}

# ---- a close at several moments of the start-up ends the program
starts=0
for moment in "a signal right after Start" "the editor's close while the notice shows" \
  "Alt+F4 at once after the notice's OK" "Alt+F4 a moment after the notice's OK"; do
  dir="$CLOSE_KEYS_WORK/start$((++starts))"
  start_program "$dir"
  case $moment in
    "a signal right after Start")
      kill -TERM "$pid"
      ;;
    "the editor's close while the notice shows")
      window_of_size 613 450 >/dev/null || fail "no notice"
      editor=$(editor_window) || fail "no editor"
      wmctrl -i -c "$editor"
      ;;
    *)
      notice=$(window_of_size 613 450) || fail "no notice"
      click_in "$notice" 417 432
      case $moment in *moment*) sleep 0.5 ;; esac
      xdotool key alt+F4
      ;;
  esac
  program_ended || fail "$moment: the program did not end; windows: $(wmctrl -l | tr '\n' ';')"
  echo "close_keys: $moment: the program ended"
done

# ---- words typed at once after a window closes reach the editor whole, with
# every core busy, as on a machine where the program waits its turn
busy=""
for _ in $(seq 1 "$(nproc)"); do
  (while :; do :; done) &
  busy="$busy $!"
done
# shellcheck disable=SC2064 # the ids are known now
trap "kill $busy \$wm 2>/dev/null || true" EXIT
dir="$CLOSE_KEYS_WORK/keys"
first_start "$dir"
xdotool type --delay 20 "start "
words="start"
for round in $(seq 1 $rounds); do
  for closed in run find save; do
    wait_for_focus "$editor" "the editor"
    case $closed in
      run)
        xdotool key F1
        window=$(prompter_window) || fail "no prompter"
        ;;
      find)
        xdotool key ctrl+f
        window=$(window_of_size 334 149) || fail "no Find window"
        ;;
      save)
        xdotool key ctrl+s
        window=$(dialog_named "Save Text") || fail "no save dialog"
        ;;
    esac
    wait_for_focus "$window" "the $closed window"
    xdotool key Escape type --delay 20 "${closed}${round}word "
    words="$words ${closed}${round}word"
  done
done
wait_for_focus "$editor" "the editor"
text=$(saved_text words.rtf "$dir/home")
for word in $words; do
  case " $text " in
    *" $word "*) ;;
    *) fail "\"$word\", typed at once after a close, is not whole in the editor: \"$text\"" ;;
  esac
done
echo "close_keys: $rounds rounds of Esc ending a run, closing Find and closing Save Text, each followed by a word: every word whole"

# The window manager's keys still work at once after a close.
xdotool type --delay 20 "more"
xdotool key ctrl+f
window=$(window_of_size 334 149) || fail "no Find window"
wait_for_focus "$window" "the Find window"
xdotool key Escape alt+F4
question=$(window_of_size 343 90) || fail "Alt+F4 at once after Find closed did not reach the window manager"
click_in "$question" 200 56 # No
program_ended || fail "the program did not end after No"
echo "close_keys: Alt+F4 at once after Find closed asked the save question"

# Names and words typed in one stream with the key that opens a window; the
# pointer away from where a file name's completions show.
dir="$CLOSE_KEYS_WORK/opening"
first_start "$dir"
xdotool mousemove 1 1
printf 'alpha findme omega' >"$dir/home/opened.txt"
xdotool key ctrl+l type --delay 50 opened.txt
window=$(dialog_named "Load Text") || fail "no load dialog"
wait_for_focus "$window" "the load dialog"
sleep 1 # the name's completion settles
xdotool key Return
wait_for_focus "$editor" "the editor after the load"
xdotool key ctrl+f type --delay 50 findme
window=$(window_of_size 334 149) || fail "no Find window"
wait_for_focus "$window" "the Find window"
xdotool key Return
sleep 0.5
xdotool key Escape
wait_for_focus "$editor" "the editor after Find"
xdotool type --delay 50 X
xdotool key ctrl+s type --delay 50 savedname
window=$(dialog_named "Save Text") || fail "no save dialog"
wait_for_focus "$window" "the save dialog"
xdotool key Return
saved=""
for _ in $(seq 1 $((patience * 10))); do
  saved=$(find "$dir/home" -maxdepth 1 -newer "$dir/home/opened.txt" -type f -size +0 | head -1)
  [ -n "$saved" ] && break
  sleep 0.1
done
sleep 0.5 # written whole
case "$(basename "$saved"):$(tr -d '\r\n' <"$saved")" in
  savedname.txt:"alpha X omega") ;;
  *) fail "Ctrl+L, Ctrl+F and Ctrl+S, each with a word in one stream: saved \"$saved\" with \"$(cat "$saved")\"" ;;
esac
wait_for_focus "$editor" "the editor after the save"
xdotool type --delay 20 "more "
xdotool key alt+F4
question=$(window_of_size 343 90) || fail "no save question"
wait_for_focus "$question" "the save question"
xdotool key space type --delay 20 answername
window=$(dialog_named "Save Text") || fail "no save dialog after Yes"
wait_for_focus "$window" "the save dialog after Yes"
xdotool key Return
program_ended || fail "the program did not end after the save dialog of Yes"
[ -s "$dir/home/answername.txt" ] || fail "Space on Yes and a name in one stream: saved $(ls "$dir/home" | tr '\n' ' ')"
echo "close_keys: a name or a word typed in one stream with Ctrl+L, Ctrl+F, Ctrl+S and Yes reached the window each opens"

# Text typed at once after Start and a close at once: the question asks.
for close in TERM alt+F4; do
  start_program "$dir"
  xdotool type --delay 20 abc
  sleep 0.1
  case $close in
    TERM) kill -TERM "$pid" ;;
    *)
      # The window manager closes the window that has the keyboard: between
      # the start window going and the editor (or the notice) taking it, none
      # has, and the key closes nothing, as it would for the operator.
      editor=$(editor_window) || fail "no editor"
      wait_for_focus "$editor" "the editor"
      xdotool key "$close"
      ;;
  esac
  question=$(window_of_size 343 90) || fail "text typed at once after Start, then $close: no save question"
  click_in "$question" 200 56 # No
  program_ended || fail "the program did not end after No"
done
echo "close_keys: text typed at once after Start, then a signal or Alt+F4 at once: the save question asked"

# ---- keys typed during a load are dropped, keys typed after it kept (on a
# quiet machine: on a busy one the file dialog's name completion may still
# take the Return as its own)
# shellcheck disable=SC2086 # a list of ids
kill $busy 2>/dev/null || true
awk 'BEGIN { for (i = 0; i < 60000; i++) print "line " i " of a long script to load" }' >"$dir/home/long.txt"
start_program "$dir"
editor=$(editor_window) || fail "no editor"
wait_for_focus "$editor" "the editor"
xdotool key ctrl+l
dialog=$(dialog_named "Load Text") || fail "no load dialog"
wait_for_focus "$dialog" "the load dialog"
xdotool type --delay 10 "$dir/home/long.txt"
sleep 1 # the name's completion settles
xdotool key Return type --delay 20 "typedduringload"
boxed=""
window_now 315 86 >/dev/null || window_now 315 50 >/dev/null && boxed=yes
for _ in $(seq 1 $((patience * 10))); do
  window_now 315 86 >/dev/null || window_now 315 50 >/dev/null || break
  sleep 0.1
done
# The box may not have shown yet when looked for: the recent-files list, written
# as the load ends, tells that it has.
for _ in $(seq 1 $((patience * 10))); do
  grep -qs long.txt "$dir/program/files.ini" && break
  sleep 0.1
done
grep -qs long.txt "$dir/program/files.ini" || fail "the load never ended"
wait_for_focus "$editor" "the editor"
xdotool type --delay 20 "typedafterload "
text=$(saved_text load.rtf "$dir/home")
text=${text:0:200}
case $text in
  "typedafterload line 0 of"*) ;;
  *) fail "after a load with keys typed at once: \"$text\"" ;;
esac
if [ -n "$boxed" ]; then
  echo "close_keys: a word typed at once after choosing a file was dropped whole, one typed after the load kept"
else
  echo "close_keys: the load ended before the word was typed whole; what it kept is whole"
fi
kill -KILL "$pid" 2>/dev/null || true
echo "close_keys: passed"
