#!/usr/bin/env bash
# Measures this tree's Google Benchmark binaries against a baseline commit: the
# baseline is checked out in its own work tree (build-baseline/<commit>/src) and built
# there, both are built optimised, then old and new run interleaved on one pinned core
# for a few rounds (the order alternates from round to round). It prints, for every
# benchmark, the median time of each side, the speed-up (old / new) and the geometric
# mean of the speed-ups.
#
#   scripts/bench_compare.sh [--base REV] [--rounds N] [--core C] [--filter REGEX]
#                            [--min-time S] [--jobs N] [--overlay PATH]...
#                            [--same-counter NAME]... [--time real|cpu] [--cpu-time] [--counters REGEX]
#                            [--statistic median|min] TARGET [TARGET...]
#
#   e.g. scripts/bench_compare.sh --base 6c27b6a m68000_bench
#        scripts/bench_compare.sh --filter 'BM_cprog' m68ec020_cprog_bench
#        scripts/bench_compare.sh --overlay tests/cpu/m68000 --overlay tests/cpu/m68ec020 m68000_bench
#
# --overlay PATH (a file or folder of this tree, repeatable) puts this tree's copy of
# PATH in place of the baseline's before it is built, so that both sides run the same
# benchmark source (one written after the baseline) against their own libraries.
# --same-counter names a benchmark counter that must be equal on both sides (an
# exact cycle or frame count); the summary flags every difference. --jobs is the
# build's parallelism (default 4). On a machine that others load, --time cpu (the
# benchmark's CPU time, not the wall time, so time spent preempted is left out)
# and --statistic min (the best round, not the median) hold the ratios steadier. A
# benchmark present on one side only is listed but left out of the mean. Extra
# arguments after "--" go to every benchmark binary. With --counters, the benchmarks'
# user counters whose names match REGEX are listed too, old and new side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

base=6c27b6a
rounds=3
core=$(($(nproc) - 1))
filter=.
min_time=
jobs=${BENCH_JOBS:-4}  # the machine may be shared: four build jobs unless told otherwise
time_kind=real
statistic=median
overlays=()
same=()
counter_pattern=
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
    --same-counter) same+=("$2"); shift 2 ;;
    --counters) counter_pattern=$2; shift 2 ;;
    --time) time_kind=$2; shift 2 ;;
    --cpu-time) time_kind=cpu; shift ;;
    --statistic) statistic=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
case "$time_kind/$statistic" in real/median|real/min|cpu/median|cpu/min) ;;
  *) echo "bench_compare: --time is real or cpu, --statistic median or min" >&2; exit 2 ;;
esac
[ ${#targets[@]} -gt 0 ] || { echo "bench_compare: name at least one benchmark target" >&2; exit 2; }
command -v python3 >/dev/null || { echo "bench_compare: python3 is needed for the summary" >&2; exit 2; }
scripts/deps.sh

commit=$(git rev-parse --short=12 "$base^{commit}")
base_dir="$root/build-baseline/$commit"
if [ ! -d "$base_dir/src" ]; then
  mkdir -p "$base_dir"
  git worktree add --detach "$base_dir/src" "$commit" >/dev/null
fi
# The baseline's own files first, then this run's overlays.
git -C "$base_dir/src" checkout -q --force --detach "$commit"
git -C "$base_dir/src" clean -qfdx
for p in "${overlays[@]}"; do
  [ -e "$root/$p" ] || { echo "bench_compare: no $p in this tree" >&2; exit 2; }
  rm -rf "${base_dir:?}/src/$p"
  mkdir -p "$(dirname "$base_dir/src/$p")"
  cp -a "$root/$p" "$base_dir/src/$p"
done

build() {  # build <source dir> <build dir>
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVM_BENCH=ON >/dev/null
  if ! cmake --build "$2" -j "$jobs" --target "${targets[@]}" >"$2/bench_compare_build.log" 2>&1; then
    grep -m 5 -E 'error|FAILED' "$2/bench_compare_build.log" >&2 || true
    echo "bench_compare: the build in $2 failed (whole log: $2/bench_compare_build.log)" >&2
    exit 1
  fi
}
echo "building the baseline $commit and this tree" >&2
build "$base_dir/src" "$base_dir/build"
# This tree in a folder of its own: the test command's build/release compiles the
# benchmarks' own files unoptimised, which a comparison must not measure.
build "$root" "$root/build/bench"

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
  new=$(find_binary "$root/build/bench" "$target")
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

python3 - "$out" "$commit" "$time_kind" "$statistic" "$counter_pattern" "${same[@]}" <<'EOF'
import json, math, os, re, statistics, sys
folder, commit, time_kind, statistic, counter_pattern, same = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:]
pick = min if statistic == "min" else statistics.median
times = {}  # (target, name) -> {"old": [...], "new": [...]}
counters = {}  # (target, name, counter) -> {"old": set, "new": set}
listed = {}  # (target, name, counter) -> {"old": [...], "new": [...]}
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
        times.setdefault((target, b["name"]), {"old": [], "new": []})[side].append(b[time_kind + "_time"])
        for c in same:
            if c in b:
                counters.setdefault((target, b["name"], c), {"old": set(), "new": set()})[side].add(b[c])
        for key, value in b.items():
            if counter_pattern and key not in standard and isinstance(value, (int, float)) and re.search(counter_pattern, key):
                listed.setdefault((target, b["name"], key), {"old": [], "new": []})[side].append(value)
print(f"baseline {commit}; {time_kind} time per iteration, {statistic} of the rounds; speed-up = old / new")
print(f"{'benchmark':56} {'old':>12} {'new':>12} {'speed-up':>9}")
logs = []
for (target, name), t in sorted(times.items()):
    old = pick(t["old"]) if t["old"] else None
    new = pick(t["new"]) if t["new"] else None
    ratio = old / new if old and new else None
    if ratio:
        logs.append(math.log(ratio))
    fmt = lambda v: f"{v:12.4g}" if v else f"{'-':>12}"
    print(f"{name[:56]:56} {fmt(old)} {fmt(new)} {(f'{ratio:9.3f}' if ratio else '        -')}")
if logs:
    print(f"geometric mean speed-up over {len(logs)} benchmarks: {math.exp(sum(logs) / len(logs)):.3f}")
differ = [(k, v) for k, v in sorted(counters.items()) if v["old"] != v["new"]]
for (target, name, c), v in differ:
    print(f"DIFFERENT {c} in {name}: old {sorted(v['old'])}, new {sorted(v['new'])}")
if same:
    print(f"counters {', '.join(same)}: {len(counters) - len(differ)} of {len(counters)} equal on both sides")
if listed:
    print(f"{'counter (median of the rounds)':56} {'old':>12} {'new':>12}")
    for (target, name, key), c in sorted(listed.items()):
        old = statistics.median(c["old"]) if c["old"] else None
        new = statistics.median(c["new"]) if c["new"] else None
        fmt = lambda v: f"{v:12.4g}" if v is not None else f"{'-':>12}"
        print(f"{(name + ' ' + key)[:56]:56} {fmt(old)} {fmt(new)}")
EOF
