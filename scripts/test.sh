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

# A compiler cache, where the machine has one, serves every clone of the project:
# paths below the clone's root are hashed as relative paths.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

# Each stage says how long it took, so the split of a run's time is in its log.
stage_start=0
stage() {
  echo "== $1 ($((SECONDS - stage_start)) s)"
  stage_start=$SECONDS
}

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DVM_WERROR=ON "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  stage "built $dir"
  ctest --test-dir "$dir" -j "$jobs" -LE slow --output-on-failure --timeout 600
  stage "tested $dir"
}

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The sound CPU's tests need the shared reference cases: here their absence fails the
# run rather than skipping those tests, so no run passes without them.
export M68000_REFERENCE_CASES_REQUIRED=1
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

stage "dependencies checked"
echo "== optimised build"
run_suite build/release -DCMAKE_BUILD_TYPE=Release
echo "== sanitizer build"
# Line tables are all a sanitizer report needs; the test files themselves are built
# unoptimised (their libraries stay at -O1), which halves their compile time.
run_suite build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DVM_SANITIZE=ON -DVM_BENCH=OFF -DVM_TEST_CODE_FLAGS=-O0
echo "== fuzz targets (clang, libFuzzer, sanitizers): brief runs"
cmake -S . -B build/fuzz -G Ninja -DVM_WERROR=ON "${launcher[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only" -DVM_FUZZ=ON -DVM_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_targets
stage "built build/fuzz"
# Verbose, so the log shows each target's inputs, rate and coverage.
ctest --test-dir build/fuzz -j "$jobs" -L '^fuzz$' -V --timeout 600
stage "fuzzed build/fuzz"
echo "== every stage passed in $SECONDS s"
