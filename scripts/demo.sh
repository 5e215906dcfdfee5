#!/usr/bin/env bash
# Builds the program and the sound board's test set, and runs the program on
# that set: a window and a two-note tone that moves from the left speaker to
# the right, without the real ROM set. Arguments are passed on to the program
# (for example --fullscreen). The set is written to build/release/demo/.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build/release"
"$repo/scripts/deps.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target vashmere sound_demo_set
mkdir -p "$build/demo"
"$build/tests/frontend/sound_demo_set" "$build/demo/vashmere-sound-demo.zip" >/dev/null
exec "$build/frontend/vashmere" --rom "$build/demo/vashmere-sound-demo.zip" --no-menu "$@"
