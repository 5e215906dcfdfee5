#!/usr/bin/env bash
# Measures this tree's Google Benchmark binaries against a baseline commit: the
# baseline is checked out in its own work tree (build-baseline/<commit>/src) and built
# there, both are built optimised, then old and new run interleaved on one pinned core
# for a few rounds (the order alternates from round to round). It prints, for every
# benchmark, the median time of each side, the speed-up (old / new) and the geometric
# mean of the speed-ups.
#
#   scripts/bench_compare.sh [--base REV] [--rounds N] [--core C] [--filter REGEX]
#                            [--min-time S] [--jobs J] [--overlay PATH]... TARGET [TARGET...]
#
#   e.g. scripts/bench_compare.sh --base 6c27b6a m68000_bench
#        scripts/bench_compare.sh --filter 'BM_cprog' m68ec020_cprog_bench
#        scripts/bench_compare.sh --overlay tests/board/machine_bench.cpp board_bench
#
# A benchmark present on one side only is listed but left out of the mean. --overlay
# builds the baseline with this tree's copy of a file (a benchmark source and what it
# includes, say), so a benchmark added here is measured on both sides; the baseline
# work tree is restored before every build. --jobs caps the build's parallelism
# (default 4: the machine is shared). Extra arguments after "--" go to every
# benchmark binary.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

base=6c27b6a
rounds=3
core=$(($(nproc) - 1))
filter=.
min_time=
jobs=4
overlays=()
targets=()
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --min-time) min_time=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --overlay) overlays+=("$2"); shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || { echo "bench_compare: name at least one benchmark target" >&2; exit 2; }
command -v python3 >/dev/null || { echo "bench_compare: python3 is needed for the summary" >&2; exit 2; }
scripts/deps.sh

commit=$(git rev-parse --short=12 "$base^{commit}")
base_dir="$root/build-baseline/$commit"
if [ ! -d "$base_dir/src" ]; then
  mkdir -p "$base_dir"
  git worktree add --detach "$base_dir/src" "$commit" >/dev/null
fi
git -C "$base_dir/src" checkout -q -- .
git -C "$base_dir/src" clean -qfd
for f in ${overlays[@]+"${overlays[@]}"}; do
  mkdir -p "$(dirname "$base_dir/src/$f")"
  cp "$root/$f" "$base_dir/src/$f"
done

build() {  # build <source dir> <build dir>
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVM_BENCH=ON >/dev/null
  cmake --build "$2" -j "$jobs" --target "${targets[@]}" >/dev/null
}
echo "building the baseline $commit and this tree" >&2
build "$base_dir/src" "$base_dir/build"
build "$root" "$root/build/release"

find_binary() {  # find_binary <build dir> <target>
  find "$1" -type f -executable -name "$2" -not -path '*/CMakeFiles/*' | head -n 1
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
args=(--benchmark_filter="$filter" --benchmark_format=json)
[ -n "$min_time" ] && args+=(--benchmark_min_time="$min_time")
args+=("${extra[@]}")
for target in "${targets[@]}"; do
  old=$(find_binary "$base_dir/build" "$target")
  new=$(find_binary "$root/build/release" "$target")
  [ -n "$old" ] && [ -n "$new" ] || { echo "bench_compare: $target is not built on both sides" >&2; exit 1; }
  for ((r = 1; r <= rounds; ++r)); do
    sides=(old new)
    [ $((r % 2)) -eq 0 ] && sides=(new old)
    for side in "${sides[@]}"; do
      bin=$old
      [ "$side" = new ] && bin=$new
      echo "round $r/$rounds: $target ($side)" >&2
      taskset -c "$core" "$bin" "${args[@]}" >"$out/$target.$side.$r.json" 2>/dev/null
    done
  done
done

python3 - "$out" "$commit" <<'EOF'
import json, math, os, statistics, sys
folder, commit = sys.argv[1], sys.argv[2]
times = {}  # (target, name) -> {"old": [...], "new": [...]}
for f in sorted(os.listdir(folder)):
    target, side, _, _ = f.rsplit(".", 3)
    with open(os.path.join(folder, f)) as fh:
        data = json.load(fh)
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        times.setdefault((target, b["name"]), {"old": [], "new": []})[side].append(b["real_time"])
print(f"baseline {commit}; time per iteration, median of the rounds; speed-up = old / new")
print(f"{'benchmark':56} {'old':>12} {'new':>12} {'speed-up':>9}")
logs = []
for (target, name), t in sorted(times.items()):
    old = statistics.median(t["old"]) if t["old"] else None
    new = statistics.median(t["new"]) if t["new"] else None
    ratio = old / new if old and new else None
    if ratio:
        logs.append(math.log(ratio))
    fmt = lambda v: f"{v:12.4g}" if v else f"{'-':>12}"
    print(f"{name[:56]:56} {fmt(old)} {fmt(new)} {(f'{ratio:9.3f}' if ratio else '        -')}")
if logs:
    print(f"geometric mean speed-up over {len(logs)} benchmarks: {math.exp(sum(logs) / len(logs)):.3f}")
EOF
