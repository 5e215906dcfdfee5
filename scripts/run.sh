#!/usr/bin/env bash
# Builds the program and runs it; arguments are passed on (for example --rom PATH).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target vashmere
exec build/release/frontend/vashmere "$@"
