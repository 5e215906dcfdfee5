#!/usr/bin/env bash
# Measures this tree's Google Benchmark binaries against a baseline commit: the
# baseline is checked out in its own work tree (build-baseline/<commit>/src) and built
# there, both are built optimised, then old and new run interleaved on one pinned core
# for a few rounds (the order alternates from round to round). It prints, for every
# benchmark, the median time of each side, the speed-up (old / new) and the geometric
# mean of the speed-ups.
#
#   scripts/bench_compare.sh [--base REV] [--rounds N] [--core C] [--filter REGEX]
#                            [--min-time S] [--jobs J] [--counters REGEX] TARGET [TARGET...]
#
#   e.g. scripts/bench_compare.sh --base 6c27b6a m68000_bench
#        scripts/bench_compare.sh --filter 'BM_cprog' m68ec020_cprog_bench
#
# A benchmark present on one side only is listed but left out of the mean. Extra
# arguments after "--" go to every benchmark binary. Both sides build with J jobs
# (4 unless given: the machine is shared). With --counters, the benchmarks' user
# counters whose names match REGEX are listed too, old and new medians side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

base=6c27b6a
rounds=3
core=$(($(nproc) - 1))
filter=.
min_time=
jobs=4
counters=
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
    --counters) counters=$2; shift 2 ;;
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

python3 - "$out" "$commit" "$counters" <<'EOF'
import json, math, os, re, statistics, sys
folder, commit, counter_pattern = sys.argv[1], sys.argv[2], sys.argv[3]
times = {}  # (target, name) -> {"old": [...], "new": [...]}
counters = {}  # (target, name, counter) -> {"old": [...], "new": [...]}
standard = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "error_occurred",
            "error_message", "aggregate_name", "aggregate_unit", "label"}
for f in sorted(os.listdir(folder)):
    target, side, _, _ = f.rsplit(".", 3)
    with open(os.path.join(folder, f)) as fh:
        data = json.load(fh)
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        times.setdefault((target, b["name"]), {"old": [], "new": []})[side].append(b["real_time"])
        for key, value in b.items():
            if counter_pattern and key not in standard and isinstance(value, (int, float)) and re.search(counter_pattern, key):
                counters.setdefault((target, b["name"], key), {"old": [], "new": []})[side].append(value)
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
if counters:
    print(f"{'counter (median of the rounds)':56} {'old':>12} {'new':>12}")
    for (target, name, key), c in sorted(counters.items()):
        old = statistics.median(c["old"]) if c["old"] else None
        new = statistics.median(c["new"]) if c["new"] else None
        fmt = lambda v: f"{v:12.4g}" if v is not None else f"{'-':>12}"
        print(f"{(name + ' ' + key)[:56]:56} {fmt(old)} {fmt(new)}")
EOF
