#!/usr/bin/env bash
# Keys typed at once after Start, on the real program under a virtual X server
# with a window manager, on a first start (the two-display notice shows during
# the editor's start-up): the keys typed before the notice is on screen reach
# the editor in order once the notice is answered; those typed once it shows
# are the notice's, up to the Space that answers it; the rest reach the
# editor. None goes missing in between, whatever moment the notice shows at.
# Usage: start_keys.sh <path to OrvelloLite>
set -euo pipefail

program=$(readlink -f "$1")
if [ -z "${KEYS_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  here=$(cd "$(dirname "$0")" && pwd)
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../support/lsan.supp}"
  export KEYS_INNER=1 KEYS_WORK="$work"
  status=0
  timeout 1180 "$here/../support/on_xvfb.sh" "-screen 0 1920x1080x24" "$0" "$program" || status=$?
  exit "$status"
fi

export QT_QPA_PLATFORM=xcb
patience=120
typed="the quick brown fox jumps over the lazy dog"
# shellcheck source=../support/x_program.sh
. "$(dirname "$0")/../support/x_program.sh"
start_window_manager start_keys

fail() {
  echo "start_keys: $*" >&2
  sed 's/^/  program: /' "$log" >&2 || true
  kill -KILL "$pid" 2>/dev/null || true
  exit 1
}

# Whether $1 is what typing $typed gives: the keys up to the notice's showing,
# then, when it showed before the last key, what follows the Space that
# answered it (nothing, when it showed during the last word: the click answers it).
fits() {
  local text=$1 k s
  [ "$text" = "$typed" ] && return 0
  for ((k = 0; k < ${#typed}; k++)); do
    for ((s = k; s < ${#typed}; s++)); do
      [ "${typed:s:1}" = " " ] && break
    done
    if [ "$s" -ge "${#typed}" ]; then
      [ "$text" = "${typed:0:k}" ] && return 0
      continue
    fi
    [ "$text" = "${typed:0:k}${typed:s+1}" ] && return 0
  done
  return 1
}

for round in 1 2 3; do
  dir="$KEYS_WORK/round$round"
  mkdir -p "$dir/program" "$dir/config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  cp "$program" "$dir/program/"
  # The save dialog opens in the home folder of a first start: a short name to type.
  mkdir -p "$dir/home"
  export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/runtime"
  log="$dir/program.log"
  "$dir/program/$(basename "$program")" >"$log" 2>&1 &
  pid=$!
  start=$(window_of_size 498 537) || fail "no start window"
  click_in "$start" 245 503
  # At once, faster than anyone types, so that the notice shows in the middle.
  xdotool type --delay $((10 + 10 * round)) "$typed"
  # The editor fills the screen but for the window manager's frame.
  editor=""
  for _ in $(seq 1 $((patience * 10))); do
    for id in $(xdotool search --onlyvisible --class OrvelloLite 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
      [ "${WIDTH:-0}" -ge 1800 ] && editor=$id
    done
    [ -n "$editor" ] && break
    sleep 0.1
  done
  [ -n "$editor" ] || fail "no editor window"
  # The notice, unless a typed Space has answered it already.
  sleep 2
  if notice=$(window_now 613 450); then
    click_in "$notice" 417 432
    for _ in $(seq 1 $((patience * 10))); do
      window_now 613 450 >/dev/null || break
      sleep 0.1
    done
  fi
  wait_for_focus "$editor" "the editor"
  saved="$dir/home/typed.rtf"
  xdotool key ctrl+s
  for _ in $(seq 1 $((patience * 10))); do
    dialog=$(xdotool search --onlyvisible --name "Save Text" 2>/dev/null | head -1) && [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "${dialog:-}" ] || fail "no save dialog"
  wait_for_focus "$dialog" "the save dialog"
  xdotool key ctrl+a
  xdotool type --delay 10 "typed.rtf"
  xdotool key Return
  for _ in $(seq 1 $((patience * 10))); do
    [ -s "$saved" ] && break
    sleep 0.1
  done
  [ -s "$saved" ] || fail "nothing saved; windows: $(wmctrl -l | tr '\n' ';')"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The script's one paragraph: what follows the last control word before "\par".
  text=$(grep -a '\\par' "$saved" | tail -1 | tr -d '\r' | sed 's/\\par$//; s/.*\\[a-z]*-\{0,1\}[0-9]* \{0,1\}//')
  fits "$text" || { tail -5 "$saved" >&2; fail "typed \"$typed\" at once after Start ($((10 + 10 * round)) ms a key), the editor has \"$text\""; }
  echo "start_keys: round $round, $((10 + 10 * round)) ms a key: \"$text\""
done
echo "start_keys: passed"
