#!/usr/bin/env bash
# Where the windows land when the command line gives the displays, on the real
# program under a window manager, whose frames the offscreen tests never see:
# on one wide screen the editor covers display 1 only; on a display 1 of
# 640 x 480, or one partly off the screen, the start window, the notice, the
# editor and a dialog all stay wholly on the screen.
# Usage: placement.sh <path to OrvelloLite>
set -euo pipefail

program=$(readlink -f "$1")
if [ -z "${PLACEMENT_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  here=$(cd "$(dirname "$0")" && pwd)
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../support/lsan.supp}"
  export PLACEMENT_INNER=1 PLACEMENT_WORK="$work"
  for screen in 3840x1080 1920x1080; do
    timeout 580 "$here/../support/on_xvfb.sh" "-screen 0 ${screen}x24" "$0" "$program"
  done
  exit 0
fi

export QT_QPA_PLATFORM=xcb
patience=120
# shellcheck source=../support/x_program.sh
. "$(dirname "$0")/../support/x_program.sh"
start_window_manager placement

fail() {
  echo "placement: $*" >&2
  sed 's/^/  program: /' "$log" >&2 || true
  kill -KILL "$pid" 2>/dev/null || true
  exit 1
}

read -r screen_width screen_height < <(xdotool getdisplaygeometry)

# "left top right bottom" of window $1 with its frame.
frame_of() {
  local x y w h extents l r t b
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
                                  /Width:/ {print "w=" $2} /Height:/ {print "h=" $2}')"
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p')
  IFS=', ' read -r l r t b <<<"${extents:-0, 0, 0, 0}"
  echo "$((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))"
}

# Window $1 ($2 names it) lies wholly on the screen, frame and all.
expect_on_screen() {
  local left top right bottom
  read -r left top right bottom < <(frame_of "$1")
  if [ "$left" -lt 0 ] || [ "$top" -lt 0 ] || [ "$right" -gt "$screen_width" ] || [ "$bottom" -gt "$screen_height" ]; then
    fail "$what: $2 at $left,$top to $right,$bottom, off the ${screen_width}x$screen_height screen"
  fi
}

# The editor's window: the program's window that is neither the notice nor a dialog.
editor_window() {
  local id
  for id in $(xdotool search --onlyvisible --class OrvelloLite 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    [ "${WIDTH:-0}" -ge 600 ] && [ "${HEIGHT:-0}" -ge 400 ] && [ "$WIDTH" -ne 613 ] && echo "$id" && return 0
  done
  return 1
}

# Command line, then the editor's frame expected: display 1 as the screen shows it.
case "${screen_width}x$screen_height" in
  3840x1080) cases=("0 0 1920 1080 1920 0 1920 1080|0 0 1920 1080") ;;
  *) cases=("0 0 640 480 640 0 1280 1080|0 0 640 480" "1000 600 1920 1080 0 0 1920 1080|1000 600 1920 1080") ;;
esac

n=0
for c in "${cases[@]}"; do
  n=$((n + 1))
  arguments=${c%|*}
  expected=${c#*|}
  what="\"$arguments\" on ${screen_width}x$screen_height"
  dir="$PLACEMENT_WORK/${screen_width}_$n"
  mkdir -p "$dir/program" "$dir/config" "$dir/runtime" "$dir/home"
  chmod 700 "$dir/runtime"
  cp "$program" "$dir/program/"
  export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/runtime"
  log="$dir/program.log"
  # shellcheck disable=SC2086 # the displays are eight words
  "$dir/program/$(basename "$program")" $arguments >"$log" 2>&1 &
  pid=$!
  start=$(window_of_size 498 537) || fail "$what: no start window"
  expect_on_screen "$start" "the start window"
  click_in "$start" 245 503

  # A first start: the notice shows over the editor.
  notice=$(window_of_size 613 450) || fail "$what: no notice"
  expect_on_screen "$notice" "the notice"
  click_in "$notice" 417 432
  editor=""
  frame=""
  deadline=$((SECONDS + patience))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if editor=$(editor_window); then
      frame=$(frame_of "$editor")
      [ "$frame" = "$expected" ] && break
    fi
    sleep 0.1
  done
  [ "$frame" = "$expected" ] || fail "$what: the editor's frame is $frame, not display 1's $expected"

  # A dialog the window manager frames.
  wait_for_focus "$editor" "the editor"
  xdotool key ctrl+l
  dialog=""
  for _ in $(seq 1 $((patience * 10))); do
    dialog=$(xdotool search --onlyvisible --name "Load Text" 2>/dev/null | head -1) && [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "$what: no load dialog"
  sleep 1 # its frame may move it once more
  expect_on_screen "$dialog" "the load dialog"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "placement: $what: the editor covers $expected; every window on the screen"
done
