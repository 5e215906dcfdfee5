#!/usr/bin/env bash
# Builds the program and runs it in the folder it is called from, so relative
# paths mean what they say; arguments are passed on (for example
# --rom vashmere.zip). VASHMERE_PROGRAM names an already built program to run
# instead of building one.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
program="${VASHMERE_PROGRAM:-}"
if [ -z "$program" ]; then
  "$repo/scripts/deps.sh"
  cmake -S "$repo" -B "$repo/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$repo/build/release" -j "$(nproc)" --target vashmere
  program="$repo/build/release/frontend/vashmere"
fi
exec "$program" "$@"
