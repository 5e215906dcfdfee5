#!/usr/bin/env bash
# Fault-injection check of a test bench: applies each deliberate fault of a faults
# folder (*.fault) to a scratch copy of the tree (never to the tree), builds the given
# test targets there and runs each of them whole (every one of its tests, in one run
# or in shards: FAULT_SHARDS below); at least one must fail for every fault. A fault
# whose search text is not found exactly once in its file stops the check (the code
# moved: re-anchor the fault). Prints, per fault, the tests that caught it and, where
# a reference-case test is among them, the states and cases it failed on.
#   inject_faults.sh SOURCE_DIR FAULTS_DIR SCRATCH_DIR TARGETS [CMAKE_ARG...]
# SCRATCH_DIR may be "" for a temporary folder (removed at the end); TARGETS is one
# test target or several separated by commas; CMAKE_ARGs are passed to the configure.
# Each .fault file: "intent: ...", "file: PATH", then pairs of "--- search" and
# "--- replace" blocks (exact text), closed by "--- end".
# Each test binary's run under a fault is limited to FAULT_TIMEOUT seconds (default
# 300): a fault that makes a test loop for good stops that run, counts as caught
# (a hang is a failure a user would see) and is reported as timed out. The unchanged
# tree gets the same limit, and a timeout there fails the check.
# FAULT_SHARDS (default 1): when above 1, each test binary's run is split into that
# many GoogleTest shards (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) run side by side,
# each within the same FAULT_TIMEOUT, so that every test still runs; the run fails
# when any shard fails, times out when any shard does, and its result file holds the
# shards' outputs one after the other. Only for binaries whose tests can run apart
# (no test leaning on another's files or state). A shard setting in the caller's
# environment is cleared, so that no run leaves tests out.
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: $0 SOURCE_DIR FAULTS_DIR SCRATCH_DIR TARGETS [CMAKE_ARG...]"; exit 2; }
src=$(cd "$1" && pwd)
faults=$(cd "$2" && pwd)
keep=$3
scratch=${3:-$(mktemp -d)}
# The build is configured from inside the scratch folder's tree, so its path is taken
# whole: a relative one would name another folder there.
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
IFS=, read -r -a targets <<<"$4"
shift 4
jobs=${JOBS:-4}
limit=${FAULT_TIMEOUT:-300}
shards=${FAULT_SHARDS:-1}
[[ "$shards" =~ ^[1-9][0-9]*$ ]] || { echo "FAULT_SHARDS must be a whole number from 1: $shards"; exit 2; }
unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX
cleanup() { [ -n "$keep" ] || rm -rf "$scratch"; }
trap cleanup EXIT

tree="$scratch/tree"
rm -rf "$tree"
mkdir -p "$tree"
(cd "$src" && git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$tree")
build="$scratch/build"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$tree" CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVM_BENCH=OFF "${launcher[@]}" "$@" >/dev/null

build_targets() { cmake --build "$build" -j "$jobs" --target "${targets[@]}"; }
# Runs every target's binary whole (or as FAULT_SHARDS shards side by side) into
# $1.<target>.txt, each run within the time limit; fails when any fails. A run
# stopped by the limit leaves its target's name in $1.timed_out.
run_targets() {
  local status=0 t i rc timed_out
  local -a pids
  rm -f "$1.timed_out"
  for t in "${targets[@]}"; do
    pids=()
    for ((i = 0; i < shards; i++)); do
      (
        cd "$build"
        if [ "$shards" -gt 1 ]; then export GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i; fi
        exec timeout -k 10 "$limit" "${bins[$t]}"
      ) >"$1.$t.part$i" 2>&1 &
      pids+=($!)
    done
    timed_out=0
    for ((i = 0; i < shards; i++)); do
      rc=0
      wait "${pids[$i]}" || rc=$?
      if [ "$rc" -ne 0 ]; then
        status=1
        # timeout's own codes: 124 when it stopped the run, 137 when it had to kill it.
        if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then timed_out=1; fi
      fi
    done
    for ((i = 0; i < shards; i++)); do cat "$1.$t.part$i"; done >"$1.$t.txt"
    for ((i = 0; i < shards; i++)); do rm -f "$1.$t.part$i"; done
    if [ "$timed_out" -eq 1 ]; then echo "$t" >>"$1.timed_out"; fi
  done
  return $status
}

# The tree as it is must pass, or a failure below proves nothing.
build_targets >/dev/null
declare -A bins
for t in "${targets[@]}"; do
  bins[$t]=$(find "$build/tests" -type f -name "$t" -perm -u+x | head -1)
  [ -n "${bins[$t]}" ] || { echo "FAIL: no test binary $t in the build"; exit 1; }
done
if ! run_targets "$scratch/unchanged"; then
  if [ -f "$scratch/unchanged.timed_out" ]; then
    echo "FAIL: the unchanged tree's $(paste -sd, "$scratch/unchanged.timed_out") ran past the ${limit} s limit"
  else
    echo "FAIL: the unchanged tree fails ${targets[*]}"
  fi
  exit 1
fi

failed=0 caught=0
for fault in "$faults"/*.fault; do
  name=$(basename "$fault" .fault)
  file=$(sed -n 's/^file: //p' "$fault")
  intent=$(sed -n 's/^intent: //p' "$fault")
  cp "$src/$file" "$tree/$file"
  # Apply every search/replace pair; each search text must occur exactly once.
  if ! perl -e '
      my ($fault, $target) = @ARGV;
      open my $f, "<", $fault or die; my @l = <$f>; close $f;
      open my $t, "<", $target or die; local $/; my $text = <$t>; close $t;
      my ($mode, $search, $replace, @pairs) = ("", "", "");
      for (@l) {
        if (/^--- (search|replace|end)$/) {
          push @pairs, [$search, $replace] if $1 ne "replace" && $mode eq "replace";
          ($search, $replace) = ("", "") if $1 eq "search";
          $mode = $1; next;
        }
        $search .= $_ if $mode eq "search";
        $replace .= $_ if $mode eq "replace";
      }
      die "no edit\n" unless @pairs;
      for my $p (@pairs) {
        my ($s, $r) = @$p;
        my $n = () = $text =~ /\Q$s\E/g;
        die "search text found $n times (want 1):\n$s" if $n != 1;
        $text =~ s/\Q$s\E/$r/;
      }
      open $t, ">", $target or die; print $t $text; close $t;
    ' "$fault" "$tree/$file"; then
    echo "FAIL: $name no longer applies to $file; re-anchor it onto the code"
    exit 1
  fi
  if ! build_targets >"$scratch/build.log" 2>&1; then
    echo "FAIL: $name does not build"; tail -20 "$scratch/build.log"; exit 1
  fi
  out="$scratch/$name"
  if run_targets "$out"; then
    echo "MISSED: $name ($intent)"
    failed=$((failed + 1))
  else
    caught=$((caught + 1))
    echo "caught: $name ($intent) by:"
    if [ -f "$out.timed_out" ]; then
      echo "    timed out after ${limit} s: $(paste -sd, "$out.timed_out") (counted as caught)"
    fi
    for t in "${targets[@]}"; do
      log="$out.$t.txt"
      # A test's result line, "(N ms)" after its name, or after its parameter
      # (", where GetParam() = ..."), which the summary at the end repeats.
      { grep -E '^\[  FAILED  \] [A-Za-z0-9_/]+\.[A-Za-z0-9_/]+( \(|, where )' "$log" || true; } |
        sed "s/^\[  FAILED  \] \([^ ,]*\).*/    $t: \1/" | awk '!seen[$0]++'
      if grep -q '^failed per file: ' "$log"; then
        n=$(sed -n 's/.*reference cases run.*failed: \([0-9]*\)$/\1/p' "$log")
        echo "    reference cases: $n failing (file 1, file 2: $(sed -n 's/^failed per file: //p' "$log"))"
        sed -n 's/^failed states: /      states: /p' "$log"
        { grep -E '^[0-9a-f]{1,4} ' "$log" || true; } | head -2 | cut -c1-160 | sed 's/^/      e.g. /'
      fi
    done
  fi
  cp "$src/$file" "$tree/$file"
done
echo "$caught passed, $failed failed"
[ "$failed" -eq 0 ]
