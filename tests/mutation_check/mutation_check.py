"""The mutation check: small mechanical slips (mutants) of the listed files, each built
and run against the tests of every folder whose tests build its file, to find
behaviour no test holds. A mutant is killed by a named test that fails with it and
passes on the same copy without it; one that all the tests pass is a survivor (a
gap, or a change that makes no difference: an equivalent mutant, listed with its
reason in equivalents.json); one whose tests run past the time limit is timed out
and one whose failures kill nothing is unjudged (both apart from the score); one
that does not compile is not built (no verdict). See docs/testing.md.

Writes into the output folder: mutants.jsonl (the mutants chosen), results.jsonl (one
line a mutant, as each ends), summary.txt (the figures and the survivors)."""

import argparse
import json
import os
import queue
import signal
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from build_graph import folders_building, judging_folders  # noqa: E402
from equivalents import Listed, read as read_equivalents  # noqa: E402
from generate import generate, read_list, since_entries  # noqa: E402
from report import read_results, summary  # noqa: E402
from worker import Worker, test_folder  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# What a rerun takes of a saved mutant: what it is and where (locate.py), not its verdict.
MUTANT_FIELDS = ("id", "file", "line", "col", "rule", "original", "mutated", "before", "after", "occurrence", "same")


def parse_args(argv):
    p = argparse.ArgumentParser(prog="mutation_check.sh", description=__doc__.split("\n\n")[0])
    p.add_argument("paths", nargs="*", help="files to mutate (every line), instead of the list")
    p.add_argument("--source", default=os.path.dirname(os.path.dirname(HERE)),
                   help="the tree to copy and mutate (default: this tree)")
    p.add_argument("--files", default=f"{HERE}/default_files.txt", help="the list of files (format in generate.py)")
    p.add_argument("--since", metavar="COMMIT",
                   help="instead of the list: every C/C++ line outside tests/ added or changed since COMMIT, "
                        "uncommitted changes included (cap 0 unless --cap is given)")
    p.add_argument("--equivalents", default=f"{HERE}/equivalents.json",
                   help="the mutants judged equivalent, left out of the gaps")
    p.add_argument("--cap", type=int, help="at most this many mutants a file (0: all; default 20)")
    p.add_argument("--cap-folder", action="append", default=[], metavar="FOLDER=N",
                   help="another cap for the files of one test folder, e.g. frontend=8")
    p.add_argument("--seed", type=int, default=1, help="the seed of the sample")
    p.add_argument("--limit", type=float, default=120, help="seconds a folder's tests may take for one mutant")
    p.add_argument("--build-limit", type=float, default=900, help="seconds a mutant's build may take")
    p.add_argument("--workers", type=int, default=4, help="mutants built and run side by side")
    p.add_argument("--jobs", type=int, default=2, help="build jobs of each worker")
    p.add_argument("--parallel", type=int, default=8, help="test entries each worker runs side by side")
    p.add_argument("--out", required=True, help="the output folder")
    p.add_argument("--scratch", help="the workers' copies of the tree (default OUT/scratch; kept for a next run)")
    p.add_argument("--rerun", help="run the mutants of this file (a mutants.jsonl or results.jsonl) instead")
    p.add_argument("--status", help="with --rerun: only the mutants that had these statuses, e.g. survived,timeout")
    p.add_argument("--list-only", action="store_true", help="write mutants.jsonl and the counts, run nothing")
    p.add_argument("--report", action="store_true",
                   help="write OUT/summary.txt anew from OUT/results.jsonl and the equivalents as they are, run nothing")
    p.add_argument("--resume", action="store_true", help="leave out the mutants already in OUT/results.jsonl")
    p.add_argument("--stop-after", type=float, default=0, help="start no mutant after this many seconds (0: none)")
    args = p.parse_args(argv)
    if args.cap is None:
        args.cap = 0 if args.since else 20
    return args


def choose(args):
    """The mutants to run and the header lines that say how they were chosen."""
    if args.rerun:
        with open(args.rerun) as f:
            mutants = [json.loads(l) for l in f if l.strip()]
        if args.status:
            wanted = set(args.status.split(","))
            mutants = [m for m in mutants if m.get("status") in wanted]
        mutants = [{k: m[k] for k in MUTANT_FIELDS if k in m} for m in mutants]
        return mutants, [f"rerun of {args.rerun} ({args.status or 'all'})"]
    if args.since:
        entries = since_entries(args.source, args.since)
        chosen_by = f"lines changed since {args.since}"
    elif args.paths:
        entries, chosen_by = [(p, None) for p in args.paths], "the paths given"
    else:
        entries, chosen_by = read_list(args.files), f"the list {os.path.relpath(args.files, args.source)}"
    caps = dict(c.split("=", 1) for c in args.cap_folder)
    mutants, by_cap, counts = [], {}, {}
    for path, lines in entries:
        cap = int(caps.get(test_folder(args.source, path), args.cap))
        by_cap.setdefault(cap, []).append((path, lines))
    for cap, group in by_cap.items():
        chosen, per_file = generate(args.source, group, cap, args.seed)
        mutants.extend(chosen)
        counts.update(per_file)
    header = [f"{chosen_by}; seed {args.seed}, cap {args.cap}, folder caps {caps or '-'}, "
              f"test limit {args.limit:g} s", "mutants per file (all / chosen):"]
    for path, lines in entries:
        a, b = counts[path]
        what = f"  (lines of {lines})" if isinstance(lines, str) else f"  ({len(lines)} lines)" if lines else ""
        header.append(f"  {a:5d} / {b:4d}  {path}{what}")
    return mutants, header


def interleave(mutants):
    """The files' mutants taken in turn, so that a run stopped early has tried them all."""
    by_file = {}
    for m in mutants:
        by_file.setdefault(m["file"], []).append(m)
    out, k = [], 0
    while len(out) < len(mutants):
        for group in by_file.values():
            if k < len(group):
                out.append(group[k])
        k += 1
    return out


def in_parallel(workers, job):
    """JOB(worker) for each worker in a thread of its own; the first failure stops the check."""
    failures = []

    def run(w):
        try:
            job(w)
        except Exception as e:
            failures.append(str(e))

    threads = [threading.Thread(target=run, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        raise RuntimeError("\n".join(failures))


def assign_folders(mutants, source, building, order):
    """Each mutant's judging folders: the folders whose tests build its file (BUILDING,
    from the build graph), the file's own first, then the others in ORDER."""
    for m in mutants:
        m["folders"] = judging_folders(test_folder(source, m["file"]), building.get(m["file"], set()), order)


def run_baselines(workers, folders, lock):
    """Every judging folder's tests on the unchanged copies, each folder by one worker;
    {folder: seconds}. Once more before giving up: a test that failed once under this
    load is said, not taken as the verdict."""
    seconds = {}

    def job(w):
        for k, folder in enumerate(folders):
            if k % len(workers) != w.number:
                continue
            for _ in range(2):
                verdict, took, details = w.baseline(folder)
                with lock:
                    print(f"baseline {folder}: {verdict} in {took} s {details or ''}", flush=True)
                if verdict == "passed":
                    break
            if verdict != "passed":
                raise RuntimeError(f"the tests of {folder} do not pass on the unchanged tree")
            seconds[folder] = took

    in_parallel(workers, job)
    return seconds


def report_again(args, listed):
    """The summary of a run's results, with the equivalents as they are now."""
    results = read_results(f"{args.out}/results.jsonl")
    for r in results:
        entry = listed.entry_for(r)
        r["equivalent"] = entry["class"] if entry else None
    header = [f"the results of {args.out}, with the equivalents of {args.equivalents} as they are now"]
    text = summary(results, args.source, header, listed.lost)
    with open(f"{args.out}/summary.txt", "w") as f:
        f.write(text)
    print(text)
    return 0


def main(argv):
    args = parse_args(argv)
    args.source = os.path.abspath(args.source)
    os.makedirs(args.out, exist_ok=True)
    scratch = os.path.abspath(args.scratch or f"{args.out}/scratch")
    if scratch == args.source or scratch.startswith(args.source + "/"):
        sys.exit("the scratch folder must be outside the tree")
    listed = Listed(args.source, read_equivalents(args.equivalents) if os.path.exists(args.equivalents) else [])
    if args.report:
        return report_again(args, listed)
    mutants, header = choose(args)
    for m in mutants:
        entry = listed.entry_for(m)
        if entry:
            m["equivalent"] = entry["class"]
    print("\n".join(header))
    print(f"{len(mutants)} mutants, {sum(1 for m in mutants if m.get('equivalent'))} of them listed as equivalent")
    if args.list_only or not mutants:
        with open(f"{args.out}/mutants.jsonl", "w") as f:
            f.writelines(json.dumps(m) + "\n" for m in mutants)
        return 0
    results_path = f"{args.out}/results.jsonl"
    done = {r["id"] for r in read_results(results_path)} if args.resume and os.path.exists(results_path) else set()
    if not args.resume and os.path.exists(results_path):
        os.remove(results_path)
    lock = threading.Lock()
    start = time.monotonic()
    workers = [Worker(n, args.source, scratch, args.jobs, args.parallel, args.limit, args.build_limit)
               for n in range(args.workers)]
    try:
        in_parallel(workers, lambda w: w.setup())
        first = workers[0]
        building = folders_building(first.build, first.tree, first.programs())
        assign_folders(mutants, args.source, building, sorted(first.programs()))
        baselines = run_baselines(workers, sorted({f for m in mutants for f in m["folders"]}), lock)
        assign_folders(mutants, args.source, building, sorted(baselines, key=lambda f: (baselines[f], f)))
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 1
    with open(f"{args.out}/mutants.jsonl", "w") as f:
        f.writelines(json.dumps(m) + "\n" for m in mutants)

    def record(r, number):
        with lock:
            with open(results_path, "a") as f:
                f.write(json.dumps(r) + "\n")
            print(f"{time.monotonic() - start:7.0f}s w{number} {r['status']:9} {r['file']}:{r['line']} "
                  f"[{r['rule']}] {r['mutated'].strip()[:70]}", flush=True)

    # The quick folders' mutants first (by their baseline's time), so that a run
    # stopped early has not spent its time on the slow ones alone.
    todo = queue.Queue()
    for m in mutants:
        if not m["folders"] and m["id"] not in done:
            record(dict(m, status="untested"), "-")
    for folder in sorted(baselines, key=lambda f: baselines[f]):
        for m in interleave([m for m in mutants if m["id"] not in done and m["folders"][:1] == [folder]]):
            todo.put(m)
    stopping = []

    # A stop asked for (Ctrl-C, kill): each worker ends its mutant, puts the line back
    # and starts no other.
    def stop(signum, frame):
        stopping.append(signum)

    def job(w):
        while not stopping and not (args.stop_after and time.monotonic() - start > args.stop_after):
            try:
                m = todo.get_nowait()
            except queue.Empty:
                return
            record(w.run(m), w.number)

    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGTERM, stop)
    try:
        in_parallel(workers, job)
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 1
    chosen = {m["id"] for m in mutants}
    results = [r for r in read_results(results_path) if r["id"] in chosen]
    ran = {r["id"] for r in results}
    results += [dict(m, status="not_run") for m in mutants if m["id"] not in ran]
    header.append(f"workers {args.workers}, jobs {args.jobs}, parallel {args.parallel}, wall time "
                  f"{time.monotonic() - start:.0f} s; baselines: "
                  + ", ".join(f"{k} {v} s" for k, v in sorted(baselines.items())))
    text = summary(results, args.source, header, listed.lost)
    with open(f"{args.out}/summary.txt", "w") as f:
        f.write(text)
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
