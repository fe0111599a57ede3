#!/usr/bin/env bash
# A real start under a virtual X server: Start, the two-display notice, the
# editor emptied and a few lines typed, F1 to prompt them (the prompter must
# show them), Esc back to the editor, Exit, the answer No;
# the settings file must be written and the program must end.
# Usage: smoke.sh <path to OrvelloLite>
set -euo pipefail

program=$(readlink -f "$1")
if [ -z "${SMOKE_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # Beside a copy of the program, so the settings land in a folder of our own.
  mkdir -p "$work/program" "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$program" "$work/program/"
  here=$(cd "$(dirname "$0")" && pwd)
  # A sanitizer build reports the libraries' own caches at exit otherwise.
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../support/lsan.supp}"
  export SMOKE_INNER=1 SMOKE_WORK="$work"
  for attempt in 1 2; do
    status=0
    XVFB_LOG="$work/xvfb.log" timeout 580 "$here/../support/on_xvfb.sh" "-screen 0 1920x1080x24" \
      "$0" "$work/program/$(basename "$program")" || status=$?
    # A server that refused the program's very first connection is the
    # server's fault, not the program's: once more, on a new one.
    if [ "$status" -ne 0 ] && [ "$attempt" -eq 1 ] && grep -q "Cannot open the display" "$work/program.log" 2>/dev/null; then
      echo "smoke: the new X server refused the program; running again on another" >&2
      rm -rf "$work/config" "$work/runtime" "$work/program/"*.ini
      mkdir -p "$work/config" "$work/runtime"
      chmod 700 "$work/runtime"
      continue
    fi
    break
  done
  exit "$status"
fi

export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$SMOKE_WORK/config" XDG_RUNTIME_DIR="$SMOKE_WORK/runtime"
settings="$SMOKE_WORK/program/orvellolite.ini"
log="$SMOKE_WORK/program.log"

# How long to wait for the program to show or do something before calling it
# lost, in seconds: a wait ends as soon as what it waits for is there, and a
# busy machine may take many times as long as a quiet one.
patience=120

fail() {
  echo "smoke: $*" >&2
  sed 's/^/  program: /' "$log" >&2 || true
  sed 's/^/  X server: /' "$SMOKE_WORK/xvfb.log" >&2 || true
  kill "$pid" 2>/dev/null || true
  exit 1
}

# shellcheck source=../support/x_program.sh
. "$(dirname "$0")/../support/x_program.sh"

"$1" >"$log" 2>&1 &
pid=$!

start=$(window_of_size 498 537) || fail "no start window"
# A second start ends at once (a start window of its own would run into the timeout).
timeout "$patience" "$1" >>"$log" 2>&1 || fail "the second start did not end cleanly"
kill -0 "$pid" 2>/dev/null || fail "the first start ended"

click_in "$start" 245 503   # Start
echo "smoke: Start pressed"

# The two-display notice of a first start: tick "Ignore This Message From Now On", then OK.
notice=$(window_of_size 613 450) || fail "no two-display notice"
click_in "$notice" 150 432
click_in "$notice" 417 432
echo "smoke: notice answered"
# The notice's check mark finishes its cycle (up to 1.12 s) before it goes;
# until then the editor takes no input.
for _ in $(seq 1 $((patience * 10))); do
  xdotool search --onlyvisible --class OrvelloLite 2>/dev/null | grep -qx "$notice" || break
  sleep 0.1
done
xdotool search --onlyvisible --class OrvelloLite 2>/dev/null | grep -qx "$notice" && fail "the notice stayed"

editor=$(window_of_size 1920 1080) || fail "no editor window"
click_in "$editor" 600 300
# A new script in place of the old: text typed into an emptied editor.
xdotool key ctrl+a Delete
xdotool type --delay 20 "A line for the prompter"
xdotool key Return
xdotool type --delay 20 "And a second one"
xdotool key Return
xdotool type --delay 20 "The third"
sleep 0.5
echo "smoke: lines typed"

# Whether window id is visible now.
visible() {
  xdotool search --onlyvisible --class OrvelloLite 2>/dev/null | grep -qx "$1"
}

# F1 prompts the script: the editor gives way to the prompter's full-screen window.
xdotool key F1
prompter=""
for _ in $(seq 1 $((patience * 10))); do
  if ! visible "$editor"; then
    for id in $(xdotool search --onlyvisible --class OrvelloLite 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
      [ "${WIDTH:-0}" -eq 1920 ] && [ "${HEIGHT:-0}" -eq 1080 ] && prompter=$id
    done
  fi
  [ -n "$prompter" ] && break
  sleep 0.1
done
[ -n "$prompter" ] || fail "no prompter window after F1"
echo "smoke: prompting"

# Pixels in the text colour (white by default) on the display, the prompter's
# top 1000 rows (the control strip lies below them), read from an X window dump.
text_pixels() {
  local dump="$SMOKE_WORK/prompter.xwd" header offset bpl
  xwd -id "$1" -silent >"$dump" 2>/dev/null || return 1
  # Header words: 0 size, 12 bytes per line, 19 colour map entries (12 bytes each).
  read -r -a header <<<"$(od -An -v -tu4 --endian=big -N 80 "$dump" | tr -s ' \n' '  ')"
  offset=$((header[0] + header[19] * 12))
  bpl=${header[12]}
  tail -c +$((offset + 1)) "$dump" | head -c $((bpl * 1000)) | od -An -v -tx4 -w4 | grep -c 'ffffff$' || true
}
# The window comes up before its first picture of the script.
if command -v xwd >/dev/null; then
  ink=0
  for _ in $(seq 1 $((patience * 2))); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while prompting"
    ink=$(text_pixels "$prompter") || fail "no dump of the prompter"
    [ "$ink" -gt 2000 ] && break
    sleep 0.5
  done
  [ "$ink" -gt 2000 ] || fail "the prompter shows no text ($ink text-coloured pixels)"
  echo "smoke: the prompter shows the text ($ink text-coloured pixels)"
else
  echo "smoke: xwd missing, the prompter's text not checked"
fi
sleep 2 # the run goes on a while
kill -0 "$pid" 2>/dev/null || fail "the program ended while prompting"

# Esc leaves the run and the editor comes back.
xdotool key Escape
for _ in $(seq 1 $((patience * 10))); do
  visible "$editor" && ! visible "$prompter" && break
  sleep 0.1
done
visible "$editor" || fail "the editor did not come back after Esc"
visible "$prompter" && fail "the prompter stayed after Esc"
kill -0 "$pid" 2>/dev/null || fail "the program ended after the run"
echo "smoke: back in the editor"

click_in "$editor" 1879 40  # Exit, below the menu bar
question=$(window_of_size 343 90) || fail "no save question"
click_in "$question" 200 56 # No
echo "smoke: answered No"

for _ in $(seq 1 $((patience * 10))); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end"
wait "$pid" || fail "the program ended with an error"

[ -f "$settings" ] || fail "no settings file"
lines=$(wc -l <"$settings")
[ "$lines" -eq 46 ] || fail "settings file has $lines lines"
# Line 10: the notice is not shown again.
[ "$(sed -n 10p "$settings" | tr -d '\r')" = " 1 " ] || fail "the notice's check box was not kept"
echo "smoke: passed"
