#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: optimised (-O2), then with
# AddressSanitizer and UndefinedBehaviorSanitizer stopping at the first report.
# Then a clang build of only the libFuzzer targets and the libraries they reach
# (every library instrumented, with both sanitizers) runs each target for about
# 20 seconds from the seeds it writes itself (label "fuzz"), so a loader that
# regresses fails here.
# Slow tests (label "slow") are left out; run them with: ctest --test-dir build/release -L slow
# and the long fuzz runs with: ctest --test-dir build/fuzz -L fuzz_long
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DVM_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" -LE slow --output-on-failure --timeout 600
}

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

echo "== optimised build"
run_suite build/release -DCMAKE_BUILD_TYPE=Release
echo "== sanitizer build"
run_suite build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DVM_SANITIZE=ON -DVM_BENCH=OFF
echo "== fuzz targets (clang, libFuzzer, sanitizers): brief runs"
cmake -S . -B build/fuzz -G Ninja -DVM_WERROR=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only" -DVM_FUZZ=ON -DVM_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_targets
# Verbose, so the log shows each target's inputs, rate and coverage.
ctest --test-dir build/fuzz -j "$jobs" -L '^fuzz$' -V --timeout 600
