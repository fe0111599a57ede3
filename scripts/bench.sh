#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them; they print their figures and ratios, and never fail a build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVELLO_SANITIZE=OFF >/dev/null
cmake --build "$root/build/release" --target benchmarks
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for b in "$root"/build/release/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
