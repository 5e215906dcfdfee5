#!/usr/bin/env bash
# Builds what the tests need and runs the whole test suite twice:
#   build/release   g++, optimised (-O2; the test files themselves unoptimised): every test.
#   build/sanitize  clang, AddressSanitizer and UndefinedBehaviorSanitizer stopping at
#                   the first report: every test again, and every libFuzzer target
#                   (the same instrumented libraries, linked with libFuzzer) for about
#                   20 seconds from the seeds it writes itself (label "fuzz"), so a
#                   loader that regresses fails here.
# The optimised build also compiles the benchmarks, which no test runs, so that they
# keep building (their own files unoptimised, as the test files are): it has the
# libraries they link at hand, and g++ compiles them in a fraction of the time the
# sanitizer build's clang would. scripts/bench_compare.sh builds them optimised to
# measure (docs/benchmarks.md).
# Slow tests (label "slow") are left out; run them with: ctest --test-dir build/release -L slow
# and the long fuzz runs with: ctest --test-dir build/sanitize -L fuzz_long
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

# Each stage says how long it took, then (bash's times) the CPU time, user and
# system, of this shell and of its commands so far, so the split of a run's time is
# in its log.
stage_start=0
stage() {
  echo "== $1 ($((SECONDS - stage_start)) s)"
  stage_start=$SECONDS
  times
}

# Both link with lld, which links a sanitized test binary in a third of the time the
# system linker takes.
linker=()
if command -v ld.lld >/dev/null; then
  linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
fi

# Both builds compile each test binary's files in a few combined sources
# (VM_UNITY_TESTS): they build every test once, where the repeated headers and the
# test framework's code would be most of the time.
configure() {
  cmake -S . -B "$1" -G Ninja -DVM_WERROR=ON -DVM_UNITY_TESTS=ON "${launcher[@]}" "${linker[@]}" "${@:2}" >/dev/null
}

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# glibc's malloc asks for 2 MB pages for what it maps (where the kernel gives them
# when asked): on a virtual machine every page fault is dear, and the tests' starts
# of the program (its buffers, the GL stand-in's frame buffers) and clang's heap
# fault their memory in by the hundred thousand. Nothing else changes; the
# sanitizer build's allocator is its own and takes no notice.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1
# The sound CPU's tests need the shared reference cases: here their absence fails the
# run rather than skipping those tests, so no run passes without them.
export M68000_REFERENCE_CASES_REQUIRED=1
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

stage "dependencies checked"
echo "== optimised build"
# The code under test is built as the program is (-O2); the test files themselves
# unoptimised: a quarter less compile time than at -O1, for a few seconds more in the
# sound CPU's case sweeps, where the bench's own code runs at every access.
configure build/release -DCMAKE_BUILD_TYPE=Release -DVM_BENCH=ON -DVM_TEST_CODE_FLAGS=-O0
cmake --build build/release -j "$jobs"
stage "built build/release"
# Half as many tests again as cores: the frontend's tests spend a fifth of their time
# in the main loop's naps between passes, which a third test fills. (The sanitizer
# build's suite keeps one test a core: its fuzz runs are timed, and get a core each.)
ctest --test-dir build/release -j "$((jobs + (jobs + 1) / 2))" -LE slow --output-on-failure --timeout 600
stage "tested build/release"

echo "== sanitizer build (clang): the suite and the fuzz targets"
# One build serves both: every library, tool and test carries both sanitizers, the
# libraries and fuzz targets also the fuzzer's coverage (cmake/VmFuzz.cmake); the
# test binaries link GoogleTest's main, the fuzz targets libFuzzer's. Line tables are
# all a report needs; the libraries are built at -O1, the test files themselves
# unoptimised, which halves their compile time. The 680x0 test programs and the C
# programs' expected outputs are the optimised build's, copied: they do not depend on
# the host compiler.
# A folder an older script configured with another compiler is started afresh.
if [ -f build/sanitize/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build/sanitize/CMakeCache.txt; then
  rm -rf build/sanitize
fi
configure build/sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DVM_SANITIZE=ON -DVM_FUZZ=ON -DVM_TEST_CODE_FLAGS=-O0 -DVM_BENCH=OFF \
  -DVM_TEST_PROGRAMS_FROM="$PWD/build/release"
cmake --build build/sanitize -j "$jobs"
stage "built build/sanitize"
# The fuzz runs share the cores with the suite's shards; each run's figures (inputs,
# rate, coverage) are listed after.
ctest --test-dir build/sanitize -j "$jobs" -LE slow --output-on-failure --timeout 600
grep -hE '^[a-z0-9_]+_fuzz: [0-9]+ s, ' build/sanitize/Testing/Temporary/LastTest.log || true
stage "tested and fuzzed build/sanitize"
echo "== every stage passed in $SECONDS s"
