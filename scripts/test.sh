#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer, with warnings as errors,
# and runs every test. The benchmarks are built too, so that a warning in one stops the build here;
# scripts/bench.sh runs them. ORVELLO_BUILD_JOBS bounds the build's cores and ORVELLO_TEST_JOBS the
# tests run at once (default: Ninja's choice, and one per core), for a machine shared with others.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVELLO_SANITIZE=ON -DORVELLO_WERROR=ON \
  -DORVELLO_BENCH=ON >/dev/null
cmake --build "$build" --target all benchmarks ${ORVELLO_BUILD_JOBS:+-j "$ORVELLO_BUILD_JOBS"}

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"; chmod 700 "$XDG_RUNTIME_DIR"; export XDG_RUNTIME_DIR
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp}"
cd "$build"
ctest --output-on-failure -j "${ORVELLO_TEST_JOBS:-$(nproc)}" "$@"
