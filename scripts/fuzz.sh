#!/usr/bin/env bash
# Builds the RTF reader's libFuzzer target with clang and runs it for a bounded
# time (first argument, seconds; default 60) from the committed seeds and the
# shared corpus of other programs' files. With 0 it only replays the committed
# seeds, once each. The build takes ORVELLO_BUILD_JOBS cores (default: Ninja's
# choice); the run takes one.
# New inputs go to a temporary folder; a crash leaves its input in build/fuzz/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
"$root/scripts/deps.sh"
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DORVELLO_FUZZ=ON -DORVELLO_SANITIZE=ON -DORVELLO_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_rtf_reader ${ORVELLO_BUILD_JOBS:+-j "$ORVELLO_BUILD_JOBS"}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
seeds=("$root/tests/platform/rtf/corpus")
shared="${ORVELLO_SHARED_DIR:-$root/../shared}"
if [ -d "$shared/corpus/rtf" ]; then seeds+=("$shared/corpus/rtf"); fi
export QT_QPA_PLATFORM=offscreen
# Qt keeps some allocations until exit: leaks are not what this run looks for.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
cd "$build"
# A fixed seed (ORVELLO_FUZZ_SEED, default 1) keeps CI runs repeatable; 0 picks a new one.
if [ "$seconds" = 0 ]; then
  exec "$build/tests/platform/rtf/fuzz_rtf_reader" -runs=0 "$root/tests/platform/rtf/corpus"
fi
# Inputs may grow to 1 MB, far past the largest seed (31 KB): size-dependent
# faults and superlinear time need long inputs. Without -len_control=0
# libFuzzer holds the length at the largest seed's for the whole of a short run.
"$build/tests/platform/rtf/fuzz_rtf_reader" -seed="${ORVELLO_FUZZ_SEED:-1}" -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=4096 \
  -max_len=1048576 -len_control=0 -print_final_stats=1 "$work" "${seeds[@]}"
