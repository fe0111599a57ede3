# Sourced by the scripts that drive the real program under a virtual X server.
# The caller sets patience (seconds a wait may take before the program counts
# as lost: a busy machine may take many times as long as a quiet one), pid
# (the program's, once started) and a fail function.

# Starts openbox and waits until it manages the screen; $1 names the caller.
start_window_manager() {
  openbox >/dev/null 2>&1 &
  wm=$!
  trap 'kill $wm 2>/dev/null || true' EXIT
  # No key repeat: on a machine with every core busy, xdotool may hold a key
  # past the server's repeat delay, which types it again; the operator's
  # own keyboard does that too, and no test holds a key on purpose.
  xset r off 2>/dev/null || true
  for _ in $(seq 1 $((patience * 10))); do
    wmctrl -m >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "$1: no window manager" >&2
  exit 1
}

# The id of a visible window of the program with the given size now.
window_now() {
  local id
  for id in $(xdotool search --onlyvisible --class OrvelloLite 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    if [ "${WIDTH:-0}" -eq "$1" ] && [ "${HEIGHT:-0}" -eq "$2" ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# The same, waiting for it while the program runs.
window_of_size() {
  for _ in $(seq 1 $((patience * 10))); do
    kill -0 "$pid" 2>/dev/null || return 1
    window_now "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}

# The id of the visible window with title $1, waiting for it.
dialog_named() {
  local id
  for _ in $(seq 1 $((patience * 10))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && echo "$id" && return 0
    sleep 0.1
  done
  return 1
}

# Clicks at (x, y) inside window $1.
click_in() {
  local id=$1 x=$2 y=$3
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove --sync $((X + x)) $((Y + y)) click 1
}

# Waits until window $1 ($2 names it) has the keyboard's focus: the window
# manager hands it over in its own time, and keys typed before that go elsewhere.
wait_for_focus() {
  for _ in $(seq 1 $((patience * 10))); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2 never got the keyboard's focus"
}
