#!/usr/bin/env bash
# Fault-injection check of the test bench: applies each deliberate fault of
# tests/cpu/m68000/faults/*.fault to a scratch copy of the tree (never to the tree),
# builds m68000_tests there and runs all of it, which must fail for every fault. A
# fault whose search text is not found exactly once in its file stops the check (the
# core moved: re-anchor the fault). Prints, per fault, the tests that caught it and,
# where the reference-case test is among them, the states and cases it failed on.
#   inject_faults.sh SOURCE_DIR REFERENCE_DIR [SCRATCH_DIR]
# Each .fault file: "intent: ...", "file: PATH", then pairs of "--- search" and
# "--- replace" blocks (exact text), closed by "--- end".
set -euo pipefail
src=$(cd "$1" && pwd)
refs=$2
keep=${3:-}
scratch=${3:-$(mktemp -d)}
jobs=${JOBS:-4}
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
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVM_BENCH=OFF "${launcher[@]}" \
  -DM68000_REFERENCE_DIR="$refs" >/dev/null
test_bin="$build/tests/cpu/m68000/m68000_tests"

# The tree as it is must pass, or a failure below proves nothing.
cmake --build "$build" -j "$jobs" --target m68000_tests >/dev/null
"$test_bin" >/dev/null || { echo "FAIL: the unchanged core fails the tests"; exit 1; }

failed=0 caught=0
for fault in "$src"/tests/cpu/m68000/faults/*.fault; do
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
    echo "FAIL: $name no longer applies to $file; re-anchor it onto the core"
    exit 1
  fi
  if ! cmake --build "$build" -j "$jobs" --target m68000_tests >"$scratch/build.log" 2>&1; then
    echo "FAIL: $name does not build"; tail -20 "$scratch/build.log"; exit 1
  fi
  out="$scratch/$name.txt"
  if "$test_bin" >"$out" 2>&1; then
    echo "MISSED: $name ($intent)"
    failed=$((failed + 1))
  else
    caught=$((caught + 1))
    echo "caught: $name ($intent) by:"
    { grep -E '^\[  FAILED  \] [A-Za-z0-9_]+\.[A-Za-z0-9_]+ \(' "$out" || true; } | sed 's/^\[  FAILED  \] \([^ ]*\).*/    \1/'
    if grep -q '^failed per file: ' "$out"; then
      n=$(sed -n 's/.*reference cases run.*failed: \([0-9]*\)$/\1/p' "$out")
      echo "    reference cases: $n failing (file 1, file 2: $(sed -n 's/^failed per file: //p' "$out"))"
      sed -n 's/^failed states: /      states: /p' "$out"
      { grep -E '^[0-9a-f]{1,4} ' "$out" || true; } | head -2 | cut -c1-160 | sed 's/^/      e.g. /'
    fi
  fi
  cp "$src/$file" "$tree/$file"
done
echo "$caught passed, $failed failed"
[ "$failed" -eq 0 ]
