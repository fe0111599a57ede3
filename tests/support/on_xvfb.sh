#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (Xvfb) and stops the server
# after. The server takes a free display number itself and names it once it
# accepts connections: servers started together (parallel tests, other
# people's test runs on a shared machine) never contend for a number, as
# xvfb-run's own search lets them when servers are slow to come up.
# Usage: on_xvfb.sh "<server arguments>" command [argument ...]
# XVFB_LOG names a file for the server's messages.
set -euo pipefail

server_args=$1
shift
dir=$(mktemp -d)
xvfb=""
command=""
cleanup() {
  if [ -n "$command" ]; then kill "$command" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# The server accepts every cookie in its file, whatever display it is filed
# under; the command finds it under the display's own number, filed once
# that is known.
auth="$dir/auth"
: >"$auth"
cookie=$(mcookie)
xauth -q -f "$auth" add :0 . "$cookie"
mkfifo "$dir/display"
# Two servers coming up at the same moment can each take the same number (the
# later one's socket replacing the earlier one's): a display that does not take
# our cookie is someone else's, and a server of our own is started again.
number=""
for attempt in 1 2 3 4 5; do
  # shellcheck disable=SC2086 # the server's arguments are words
  # -noreset: a server resets when its last client leaves and drops a client
  # that connects meanwhile (the program, just as the probe below or a test's
  # xdotool leaves), which then "cannot open the display".
  Xvfb -displayfd 3 $server_args -nolisten tcp -noreset -auth "$auth" 3>"$dir/display" >>"${XVFB_LOG:-/dev/null}" 2>&1 &
  xvfb=$!
  number=""
  read -r number <"$dir/display" || true
  if [ -n "$number" ]; then
    xauth -q -f "$auth" add ":$number" . "$cookie"
    if ! command -v xdotool >/dev/null || DISPLAY=":$number" XAUTHORITY="$auth" xdotool getdisplaygeometry >/dev/null 2>&1; then
      break
    fi
    echo "on_xvfb: display :$number did not answer this server's cookie; starting another (attempt $attempt)" >&2
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
  number=""
done
if [ -z "$number" ]; then
  echo "on_xvfb: Xvfb did not start" >&2
  exit 1
fi

DISPLAY=":$number" XAUTHORITY="$auth" "$@" &
command=$!
status=0
wait "$command" || status=$?
command=""
exit "$status"
