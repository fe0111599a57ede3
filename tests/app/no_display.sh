#!/usr/bin/env bash
# Started where no window can be shown, the program says so in one line and
# ends with a failure, instead of running unseen or aborting inside Qt.
# Usage: no_display.sh <path to OrvelloLite>
set -uo pipefail

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

check() {
  local what=$1; shift
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/config" "$@" timeout 120 "$program" >"$work/out" 2>"$work/err" </dev/null || status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
    echo "no_display: $what: exit status $status, expected a failure" >&2; cat "$work/err" >&2; exit 1
  fi
  if [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q "QT_QPA_PLATFORM=offscreen" "$work/err"; then
    echo "no_display: $what: expected one line naming QT_QPA_PLATFORM=offscreen, got:" >&2; cat "$work/err" >&2; exit 1
  fi
  echo "$what: $(cat "$work/err")"
}

check "no display"
check "unreachable display" DISPLAY=:32761
check "Wayland without XWayland" WAYLAND_DISPLAY=wayland-orvello-none
