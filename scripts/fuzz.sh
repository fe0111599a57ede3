#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each, one after the other,
# for a bounded time (first argument, seconds; default 60) from its committed
# seeds and the files of other programs: the RTF reader, plain-text files on
# their way through the editor and its saves, the Word content check, and the
# two Word unpackers (flat XML, web archive). With 0 it only
# replays the committed seeds, once each. ORVELLO_FUZZ_TARGETS names some of
# the targets instead of all (for example "fuzz_word_flat_xml"). The build
# takes ORVELLO_BUILD_JOBS cores (default: Ninja's choice); a run takes one.
# New inputs go to a temporary folder; a crash leaves its input in build/fuzz/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
"$root/scripts/deps.sh"
build="$root/build/fuzz"
targets=(fuzz_rtf_reader fuzz_plain_text fuzz_word_content fuzz_word_flat_xml fuzz_word_web_archive)
if [ -n "${ORVELLO_FUZZ_TARGETS:-}" ]; then read -ra targets <<<"$ORVELLO_FUZZ_TARGETS"; fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DORVELLO_FUZZ=ON -DORVELLO_SANITIZE=ON -DORVELLO_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" ${ORVELLO_BUILD_JOBS:+-j "$ORVELLO_BUILD_JOBS"}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shared="${ORVELLO_SHARED_DIR:-$root/../shared}"
office="$root/tests/platform/system/office"
# Each target's program, committed seeds, and the other files it also starts from.
program="" seeds="" others=()
describe() {
  case "$1" in
  fuzz_rtf_reader)
    program="$build/tests/platform/rtf/fuzz_rtf_reader"
    seeds="$root/tests/platform/rtf/corpus"
    others=()
    if [ -d "$shared/corpus/rtf" ]; then others+=("$shared/corpus/rtf"); fi ;;
  fuzz_plain_text)
    program="$build/tests/platform/richedit/fuzz_plain_text"
    seeds="$root/tests/platform/richedit/fuzz/plain_text"
    others=() ;;
  fuzz_word_*)
    program="$build/tests/platform/system/$1"
    seeds="$root/tests/platform/system/fuzz/${1#fuzz_word_}"
    others=("$office") ;;
  *) echo "no fuzz target $1" >&2; exit 2 ;;
  esac
}
export QT_QPA_PLATFORM=offscreen
# Qt keeps some allocations until exit: leaks are not what this run looks for.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
cd "$build"
for target in "${targets[@]}"; do
  describe "$target"
  if [ "$seconds" = 0 ]; then
    "$program" -runs=0 "$seeds"
    continue
  fi
  mkdir -p "$work/$target"
  # Inputs may grow to 1 MB, far past the largest seed: size-dependent faults
  # and superlinear time need long inputs. Without -len_control=0 libFuzzer
  # holds the length at the largest seed's for the whole of a short run.
  # A fixed seed (ORVELLO_FUZZ_SEED, default 1) keeps CI runs repeatable; 0 picks a new one.
  "$program" -seed="${ORVELLO_FUZZ_SEED:-1}" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=4096 \
    -max_len=1048576 -len_control=0 -print_final_stats=1 "$work/$target" "$seeds" "${others[@]}"
done
