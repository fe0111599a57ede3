#!/usr/bin/env bash
# Where the windows land, on the real program under a window manager, whose
# frames the offscreen tests never see. With the displays on the command line:
# on one wide screen the editor covers display 1 only; on a display 1 of
# 640 x 480, or one partly off the screen, the start window, the notice, the
# editor and a dialog opened again and again (at one place every time) all
# stay wholly on the screen. Without a command line, on two monitors with the
# primary on the right: the editor on the primary, laid out for it (its
# scroll bar inside it), and with two displays the operator's prompter on the
# primary and the speaker's window on the other monitor.
# Usage: placement.sh <path to OrvelloLite>
set -euo pipefail

program=$(readlink -f "$1")
if [ -z "${PLACEMENT_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  here=$(cd "$(dirname "$0")" && pwd)
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../support/lsan.supp}"
  export PLACEMENT_INNER=1 PLACEMENT_WORK="$work"
  for screen in 3840x1080 1920x1080 3200x1080; do
    timeout 580 "$here/../support/on_xvfb.sh" "-screen 0 ${screen}x24" "$0" "$program"
  done
  exit 0
fi

export QT_QPA_PLATFORM=xcb
patience=120
# shellcheck source=../support/x_program.sh
. "$(dirname "$0")/../support/x_program.sh"

read -r screen_width screen_height < <(xdotool getdisplaygeometry)
if [ "${screen_width}x$screen_height" = 3200x1080 ]; then
  # A 1280 x 1024 monitor left of the primary 1920 x 1080 one: the monitor
  # probe meets the left one first. The window manager learns of them as it starts.
  output=$(xrandr 2>/dev/null | awk '/ connected/ {print $1; exit}')
  if [ -z "$output" ] || ! xrandr --setmonitor L 1280/340x1024/270+0+0 none \
    --setmonitor '*R' 1920/508x1080/286+1280+0 "$output" >/dev/null 2>&1; then
    echo "placement: no RandR monitors (xrandr) on this server: two monitors not tried"
    exit 0
  fi
fi
start_window_manager placement

fail() {
  echo "placement: $*" >&2
  sed 's/^/  program: /' "$log" >&2 || true
  kill -KILL "$pid" 2>/dev/null || true
  exit 1
}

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

# "left top width height" of window $1 itself.
client_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# Whether the program shows a window whose client area is "left top width height" $1.
shows_window() {
  local id
  for id in $(xdotool search --onlyvisible --class OrvelloLite 2>/dev/null); do
    [ "$(client_of "$id" 2>/dev/null)" = "$1" ] && return 0
  done
  return 1
}

# Whether a light pixel (a scroll bar's, not the text box's black or the
# backdrop's blue) lies in the last 40 columns of window $1's middle row.
scroll_bar_at_right_edge() {
  local w h
  read -r _ _ w h < <(client_of "$1")
  import -window "$1" -crop "40x1+$((w - 40))+$((h / 2))" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*: (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' |
    awk '$1 >= 190 && $2 >= 190 && $3 >= 190 {found = 1} END {exit !found}'
}

# Opens Setup from the editor's menu (its last item under Edit) and presses
# Configure Displays until it reads Two Displays: twice from One Display.
choose_two_displays() {
  xdotool key alt+e
  sleep 0.5
  xdotool key Up
  sleep 0.3
  xdotool key Return
  setup=$(window_of_size 613 550) || fail "$what: no Setup"
  click_in "$setup" 114 375
  sleep 0.3
  click_in "$setup" 114 375
  sleep 0.3
  click_in "$setup" 114 518
  for _ in $(seq 1 $((patience * 10))); do
    window_now 613 550 >/dev/null || return 0
    sleep 0.1
  done
  fail "$what: Setup stays open"
}

# Command line, then the editor's frame expected: display 1 as the screen shows it.
case "${screen_width}x$screen_height" in
  3840x1080) cases=("0 0 1920 1080 1920 0 1920 1080|0 0 1920 1080") ;;
  3200x1080) cases=("|1280 0 3200 1080") ;;
  *) cases=("0 0 640 480 640 0 1280 1080|0 0 640 480" "1000 600 1920 1080 0 0 1920 1080|1000 600 1920 1080") ;;
esac

n=0
for c in "${cases[@]}"; do
  n=$((n + 1))
  arguments=${c%|*}
  expected=${c#*|}
  what="\"$arguments\" on ${screen_width}x$screen_height"
  [ -n "$arguments" ] || what="no command line on ${screen_width}x$screen_height, the primary on the right"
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

  # A dialog the window manager frames, at one place at every open.
  first_place=""
  for round in 1 2 3 4 5 6; do
    wait_for_focus "$editor" "the editor"
    xdotool key ctrl+l
    dialog=$(dialog_named "Load Text") || fail "$what: no load dialog"
    sleep 1 # its frame may move it once more
    expect_on_screen "$dialog" "the load dialog"
    place=$(frame_of "$dialog")
    [ -n "$first_place" ] || first_place=$place
    [ "$place" = "$first_place" ] || fail "$what: the load dialog at $place at its open $round, at $first_place at its first"
    xdotool key Escape
    for _ in $(seq 1 $((patience * 10))); do
      xdotool search --onlyvisible --name "^Load Text\$" >/dev/null 2>&1 || break
      sleep 0.1
    done
  done

  if [ -z "$arguments" ]; then
    if command -v import >/dev/null; then
      scroll_bar_at_right_edge "$editor" || fail "$what: no scroll bar at the editor's right edge: laid out wider than its window"
    fi
    choose_two_displays
    wait_for_focus "$editor" "the editor"
    xdotool type "Read this aloud"
    xdotool key F1
    for _ in $(seq 1 $((patience * 10))); do
      shows_window "1280 0 1920 1080" && shows_window "0 0 1280 1024" && break
      sleep 0.1
    done
    shows_window "1280 0 1920 1080" || fail "$what: no operator's prompter over the primary monitor"
    shows_window "0 0 1280 1024" || fail "$what: no speaker's window over the left monitor"
  fi
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "placement: $what: the editor covers $expected; every window on the screen"
done
