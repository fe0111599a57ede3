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
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 $server_args -nolisten tcp -auth "$auth" 3>"$dir/display" >>"${XVFB_LOG:-/dev/null}" 2>&1 &
xvfb=$!
number=""
read -r number <"$dir/display" || true
if [ -z "$number" ]; then
  echo "on_xvfb: Xvfb did not start" >&2
  exit 1
fi
xauth -q -f "$auth" add ":$number" . "$cookie"

DISPLAY=":$number" XAUTHORITY="$auth" "$@" &
command=$!
status=0
wait "$command" || status=$?
command=""
exit "$status"
