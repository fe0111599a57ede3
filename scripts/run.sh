#!/usr/bin/env bash
# Builds the program (optimised, no sanitizers) and starts it. Extra arguments go to the program.
# ORVELLO_BUILD_JOBS bounds the build's cores (default: Ninja's choice).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVELLO_SANITIZE=OFF >/dev/null
cmake --build "$root/build/release" --target OrvelloLite ${ORVELLO_BUILD_JOBS:+-j "$ORVELLO_BUILD_JOBS"}
exec "$root/build/release/app/OrvelloLite" "$@"
