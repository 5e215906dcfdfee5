#!/usr/bin/env bash
# Measures the program's cold start as a user meets it: every run is a fresh
# process with SDL's dummy drivers, pinned to one core, in a fresh data folder
# and an empty current folder, so nothing is remembered and no heap page is
# reused from an earlier load. Two timings per run, from starting the process
# until it has exited:
#   game: --rom SET --no-menu --frames 1 (a full-size set, loaded, started and
#         run for one frame)
#   menu: --frames 1 with no ROM set (start-up up to the first presented menu)
# The exit itself (settings and NVRAM written, everything freed) is inside both
# figures, so each is a bound from above on the time to the frame or the menu.
# With --base, the baseline commit is built in its own work tree (as
# bench_compare.sh does) and old and new runs alternate; the medians are
# printed with the ratio old / new.
#
#   scripts/start_time.sh [--base REV] [--runs N] [--core C] [--jobs J]
#
#   e.g. scripts/start_time.sh --base 6c27b6a --core 4
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

base=
runs=9
core=$(($(nproc) - 1))
jobs=4
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "start_time: unknown argument $1" >&2; exit 2 ;;
  esac
done
command -v python3 >/dev/null || { echo "start_time: python3 is needed" >&2; exit 2; }
scripts/deps.sh

targets=(vashmere romset_builder board_programs)
build() {  # build <source dir> <build dir>
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVM_BENCH=ON >/dev/null
  cmake --build "$2" -j "$jobs" --target "${targets[@]}" >/dev/null
}
echo "building this tree" >&2
build "$root" "$root/build/release"
sides=("new=$root/build/release/frontend/vashmere")
if [ -n "$base" ]; then
  commit=$(git rev-parse --short=12 "$base^{commit}")
  base_dir="$root/build-baseline/$commit"
  if [ ! -d "$base_dir/src" ]; then
    mkdir -p "$base_dir"
    git worktree add --detach "$base_dir/src" "$commit" >/dev/null
  fi
  echo "building the baseline $commit" >&2
  build "$base_dir/src" "$base_dir/build"
  sides=("old=$base_dir/build/frontend/vashmere" "${sides[@]}")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Patterned graphics, sound and samples everywhere (they barely compress, as
# real ROM data), the busy main-CPU program and the idle sound program.
progs="$root/build/release/tests/board/m68k"
"$root/build/release/tools/romset_builder/romset_builder" "$work/set.zip" --program "$progs/busy_loop.bin" \
  --sound "$progs/sound_start.bin" >/dev/null

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
python3 - "$work" "$runs" "$core" "${sides[@]}" <<'EOF'
import os, shutil, statistics, subprocess, sys, time
work, runs, core = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
sides = dict(s.split("=", 1) for s in sys.argv[4:])
kinds = {"game": ["--rom", os.path.join(work, "set.zip"), "--no-menu", "--frames", "1"],
         "menu": ["--frames", "1"]}
times = {(side, kind): [] for side in sides for kind in kinds}
ends = {(side, kind): [] for side in sides for kind in kinds}

def one_run(side, kind):
    run_dir = os.path.join(work, "run")
    shutil.rmtree(run_dir, ignore_errors=True)
    home, cwd = os.path.join(run_dir, "home"), os.path.join(run_dir, "cwd")
    os.makedirs(home)
    os.makedirs(cwd)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
    t0 = time.perf_counter()
    proc = subprocess.Popen([sides[side]] + kinds[kind], cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True,
                            preexec_fn=lambda: os.sched_setaffinity(0, {core}))
    marked, log = None, []
    for line in proc.stderr:
        if marked is None and "] exit: " in line:
            marked = time.perf_counter() - t0
        log.append(line)
    code = proc.wait()
    ended = time.perf_counter() - t0
    want = "exit: 1 frames" if kind == "game" else "exit: 0 frames"
    if code != 0 or marked is None or not any(want in l for l in log):
        sys.exit(f"start_time: the {side} {kind} run did not end as expected (exit {code}):\n{''.join(log)}")
    return marked, ended

for r in range(runs):
    order = list(sides) if r % 2 == 0 else list(reversed(sides))
    for side in order:
        for kind in kinds:
            marked, ended = one_run(side, kind)
            times[(side, kind)].append(marked)
            ends[(side, kind)].append(ended)
print(f"{runs} fresh processes per figure on core {core}; milliseconds from process start")
print(f"{'':12} {'median':>8} {'min':>8} {'max':>8} {'to its end':>11}")
for kind in kinds:
    for side in sides:
        t = times[(side, kind)]
        print(f"{kind + ' ' + side:12} {1e3 * statistics.median(t):8.1f} {1e3 * min(t):8.1f} {1e3 * max(t):8.1f}"
              f" {1e3 * statistics.median(ends[(side, kind)]):11.1f}")
    if "old" in sides:
        ratio = statistics.median(times[("old", kind)]) / statistics.median(times[("new", kind)])
        print(f"{kind + ' old/new':12} {ratio:8.3f}")
EOF
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
