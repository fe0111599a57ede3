#!/usr/bin/env bash
# Builds the benchmarks optimised and runs every one; they print their figures and ratios, and never fail a build.
# A figure that misses its goal is marked "<< MISSES GOAL" where it is printed, and all of them are listed at the end.
# A benchmark that fails is reported and the rest still run; the exit status says whether any failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" || exit 1
build="$root/build/bench"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVELLO_SANITIZE=OFF -DORVELLO_BENCH=ON \
  "${launcher[@]}" >/dev/null || exit 1
cmake --build "$build" --target benchmarks || exit 1
# A private runtime folder, as for the tests: the program's single-instance lock goes there, not into the desktop's.
XDG_RUNTIME_DIR="$(mktemp -d)"; chmod 700 "$XDG_RUNTIME_DIR"; export XDG_RUNTIME_DIR
report="$(mktemp)"
trap 'rm -rf "$XDG_RUNTIME_DIR" "$report"' EXIT
# Each benchmark runs offscreen on a 1920 x 1080 screen unless QT_QPA_PLATFORM asks otherwise.
# bench_prompter_screen starts its own Xvfb; its two-monitor runs also need xrandr (x11-xserver-utils) and,
# for the root grabs, ImageMagick's import. It skips what it cannot run.
failed=()
ran=0
for b in "$build"/bench/bench_*; do
  # The glob also matches the build's own folders (bench_x_autogen): only executable files are benchmarks.
  [ -f "$b" ] && [ -x "$b" ] || continue
  ran=$((ran + 1))
  echo "== $(basename "$b")"
  "$b" "$@" 2>&1 | tee -a "$report"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -ne 0 ]; then
    echo "!! $(basename "$b") failed (exit $rc)" >&2
    failed+=("$(basename "$b")")
  fi
done
echo "== $ran benchmarks run, ${#failed[@]} failed${failed[*]:+: ${failed[*]}}"
# Every figure that missed its goal, from all the benchmarks' reports.
misses=$(grep -c 'MISSES GOAL' "$report")
if [ "$misses" -eq 0 ]; then
  echo "== every figure with a goal met it"
else
  echo "== $misses figure(s) or table row(s) missed their goals:"
  grep 'MISSES GOAL' "$report" | sed 's/^ *<< MISSES GOAL /  /'
fi
[ "${#failed[@]}" -eq 0 ]
