"""The mutation check: small mechanical slips (mutants) of the listed files, each built
and run against the tests of its folder, to find behaviour no test holds. A mutant
the tests fail on is killed; one they pass is a survivor (a gap, or a change that
makes no difference: an equivalent mutant); one that runs past the time limit is
timed out; one that does not compile is not built (no verdict). See docs/testing.md.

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

from generate import generate, read_list  # noqa: E402
from report import read_results, summary  # noqa: E402
from worker import Worker, test_folder, test_folders  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def parse_args(argv):
    p = argparse.ArgumentParser(prog="mutation_check.sh", description=__doc__.split("\n\n")[0])
    p.add_argument("paths", nargs="*", help="files to mutate (every line), instead of the list")
    p.add_argument("--source", default=os.path.dirname(os.path.dirname(HERE)),
                   help="the tree to copy and mutate (default: this tree)")
    p.add_argument("--files", default=f"{HERE}/default_files.txt", help="the list of files (format in generate.py)")
    p.add_argument("--cap", type=int, default=20, help="at most this many mutants a file (0: all)")
    p.add_argument("--cap-folder", action="append", default=[], metavar="FOLDER=N",
                   help="another cap for the files of one test folder, e.g. frontend=8")
    p.add_argument("--seed", type=int, default=1, help="the seed of the sample")
    p.add_argument("--limit", type=float, default=120, help="seconds a mutant's tests may take")
    p.add_argument("--build-limit", type=float, default=900, help="seconds a mutant's build may take")
    p.add_argument("--workers", type=int, default=4, help="mutants built and run side by side")
    p.add_argument("--jobs", type=int, default=2, help="build jobs of each worker")
    p.add_argument("--parallel", type=int, default=8, help="test entries each worker runs side by side")
    p.add_argument("--out", required=True, help="the output folder")
    p.add_argument("--scratch", help="the workers' copies of the tree (default OUT/scratch; kept for a next run)")
    p.add_argument("--rerun", help="run the mutants of this file (a mutants.jsonl or results.jsonl) instead")
    p.add_argument("--status", help="with --rerun: only the mutants that had these statuses, e.g. survived,timeout")
    p.add_argument("--list-only", action="store_true", help="write mutants.jsonl and the counts, run nothing")
    p.add_argument("--resume", action="store_true", help="leave out the mutants already in OUT/results.jsonl")
    p.add_argument("--stop-after", type=float, default=0, help="start no mutant after this many seconds (0: none)")
    return p.parse_args(argv)


def choose(args):
    """The mutants to run and the header lines that say how they were chosen."""
    if args.rerun:
        with open(args.rerun) as f:
            mutants = [json.loads(l) for l in f if l.strip()]
        if args.status:
            wanted = set(args.status.split(","))
            mutants = [m for m in mutants if m.get("status") in wanted]
        keep = ("id", "file", "line", "col", "rule", "original", "mutated")
        mutants = [{k: m[k] for k in keep} for m in mutants]
        # The list's test folders as they are now (a mended list runs old mutants anew).
        tests = {} if args.paths else read_list(args.files)[1]
        for m in mutants:
            if m["file"] in tests:
                m["tests"] = tests[m["file"]]
        return mutants, [f"rerun of {args.rerun} ({args.status or 'all'})"]
    entries, tests = ([(p, None) for p in args.paths], {}) if args.paths else read_list(args.files)
    caps = dict(c.split("=", 1) for c in args.cap_folder)
    mutants, header = [], []
    by_cap = {}
    for path, revs in entries:
        cap = int(caps.get(test_folder(args.source, path), args.cap))
        by_cap.setdefault(cap, []).append((path, revs))
    counts = {}
    for cap, group in by_cap.items():
        chosen, per_file = generate(args.source, group, cap, args.seed)
        mutants.extend(chosen)
        counts.update({p: (a, b, cap) for p, (a, b) in per_file.items()})
    for m in mutants:
        if m["file"] in tests:
            m["tests"] = tests[m["file"]]
    header.append(f"seed {args.seed}, cap {args.cap}, folder caps {caps or '-'}, test limit {args.limit:g} s")
    header.append("mutants per file (all / chosen):")
    for path, revs in entries:
        a, b, _ = counts[path]
        header.append(f"  {a:5d} / {b:4d}  {path}" + (f"  (lines of {revs})" if revs else "")
                      + (f"  (tests of {','.join(tests[path])})" if path in tests else ""))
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


def main(argv):
    args = parse_args(argv)
    args.source = os.path.abspath(args.source)
    os.makedirs(args.out, exist_ok=True)
    scratch = os.path.abspath(args.scratch or f"{args.out}/scratch")
    if scratch == args.source or scratch.startswith(args.source + "/"):
        sys.exit("the scratch folder must be outside the tree")
    mutants, header = choose(args)
    with open(f"{args.out}/mutants.jsonl", "w") as f:
        for m in mutants:
            f.write(json.dumps(m) + "\n")
    print("\n".join(header))
    print(f"{len(mutants)} mutants")
    if args.list_only:
        return 0
    results_path = f"{args.out}/results.jsonl"
    done = {r["id"] for r in read_results(results_path)} if args.resume and os.path.exists(results_path) else set()
    if not args.resume and os.path.exists(results_path):
        os.remove(results_path)
    todo = queue.Queue()

    def fill():
        """The quick folders' mutants first (by their baseline's time), so that a run
        stopped early has not spent its time on the slow ones alone."""
        order = sorted(folders, key=lambda f: baselines.get(f, (None, 0))[1])
        for folder in order:
            for m in interleave([m for m in mutants if m["id"] not in done
                                 and test_folders(args.source, m)[0] == folder]):
                todo.put(m)

    folders = sorted({f for m in mutants for f in test_folders(args.source, m)})
    lock = threading.Lock()
    start = time.monotonic()
    failures = []
    stopping = []
    baselines = {}
    ready = threading.Barrier(args.workers, action=fill)

    def work(number):
        w = Worker(number, args.source, scratch, args.jobs, args.parallel, args.limit, args.build_limit)
        try:
            w.setup(folders)
            for k, folder in enumerate(folders):
                if k % args.workers == number:
                    # Once more before giving up: a test that failed once on the
                    # unchanged tree under this load is said, not taken as the verdict.
                    for attempt in range(2):
                        verdict, seconds, details = w.baseline(folder)
                        if verdict == "passed":
                            break
                        with lock:
                            print(f"baseline {folder}: {verdict} {details}", flush=True)
                    with lock:
                        baselines[folder] = (verdict, seconds)
                        print(f"baseline {folder}: {verdict} in {seconds} s {details or ''}", flush=True)
                    if verdict != "passed":
                        raise RuntimeError(f"the tests of {folder} do not pass on the unchanged tree")
        except Exception as e:  # a worker that cannot start stops the check
            with lock:
                failures.append(str(e))
            ready.abort()
            return
        # No mutant before every folder's tests passed on the unchanged tree.
        try:
            ready.wait()
        except threading.BrokenBarrierError:
            return
        while not failures and not stopping:
            if args.stop_after and time.monotonic() - start > args.stop_after:
                return
            try:
                m = todo.get_nowait()
            except queue.Empty:
                return
            r = w.run(m)
            with lock:
                with open(results_path, "a") as f:
                    f.write(json.dumps(r) + "\n")
                print(f"{time.monotonic() - start:7.0f}s w{number} {r['status']:9} {m['file']}:{m['line']} "
                      f"[{m['rule']}] {m['mutated'].strip()[:70]}", flush=True)

    # A stop asked for (Ctrl-C, kill): each worker ends its mutant, puts the line back
    # and starts no other.
    def stop(signum, frame):
        stopping.append(signum)

    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGTERM, stop)
    threads = [threading.Thread(target=work, args=(n,)) for n in range(args.workers)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    chosen = {m["id"] for m in mutants}
    results = [r for r in read_results(results_path) if r["id"] in chosen]
    ran = {r["id"] for r in results}
    results += [dict(m, status="not_run") for m in mutants if m["id"] not in ran]
    header.append(f"workers {args.workers}, wall time {time.monotonic() - start:.0f} s; baselines: "
                  + ", ".join(f"{k} {v[1]} s" for k, v in sorted(baselines.items())))
    text = summary(results, args.source, header)
    with open(f"{args.out}/summary.txt", "w") as f:
        f.write(text)
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
