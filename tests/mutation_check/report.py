"""The readable summary of a mutation check's results: per test folder (a file's
own), per file and in total the mutants of each status, then every survivor that
is a gap (not listed as equivalent), every listed equivalent now killed or lost,
and every mutant timed out, unjudged, gone or ambiguous, with its place, its change
and the tests named."""

import json
from collections import Counter, defaultdict

from worker import test_folder

STATUSES = ["killed", "survived", "equivalent", "timeout", "unjudged", "not_built", "gone", "ambiguous",
            "untested", "not_run"]


def read_results(path):
    with open(path) as f:
        return [json.loads(l) for l in f if l.strip()]


def status_of(r):
    """A result's column: a survivor listed as equivalent is counted apart."""
    return "equivalent" if r["status"] == "survived" and r.get("equivalent") else r["status"]


def score(c):
    """Killed among the judged mutants: killed and survived (equivalents, timeouts and
    unjudged are neither)."""
    judged = c["killed"] + c["survived"]
    return f"{100.0 * c['killed'] / judged:.1f}%" if judged else "-"


def _table(rows, label):
    head = [label, "mutants"] + STATUSES + ["score"]
    width = max([len(h) for h in head] + [len(name) for name, _ in rows])
    lines = ["  ".join(f"{h:>{width if k == 0 else len(h)}}" for k, h in enumerate(head))]
    for name, c in rows:
        cells = [name, str(sum(c.values()))] + [str(c[s]) for s in STATUSES] + [score(c)]
        lines.append("  ".join(f"{x:>{width if k == 0 else len(head[k])}}" for k, x in enumerate(cells)))
    return lines


def _mutant(r):
    where = f"{r['file']}:{r.get('applied_line', r['line'])}"
    return [f"{where}  [{r['rule']}]  {r['id']}", f"    - {r['original'].strip()}", f"    + {r['mutated'].strip()}"]


def summary(results, source, header=(), lost_equivalents=()):
    by_folder, by_file = defaultdict(Counter), defaultdict(Counter)
    for r in results:
        by_folder[test_folder(source, r["file"]) or "-"][status_of(r)] += 1
        by_file[r["file"]][status_of(r)] += 1
    total = Counter()
    for c in by_folder.values():
        total.update(c)
    out = list(header)
    out += ["", "Per test folder of the file (score: killed among killed and survived; equivalents, "
            "timeouts and unjudged apart):"]
    out += _table(sorted(by_folder.items()) + [("total", total)], "folder")
    out += ["", "Per file:"]
    out += _table(sorted(by_file.items()), "file")
    ordered = sorted(results, key=lambda r: (r["file"], r["line"], r["id"]))
    gaps = [r for r in ordered if status_of(r) == "survived"]
    out += ["", f"Survivors, not listed as equivalent ({len(gaps)}):"]
    for r in gaps:
        out += _mutant(r) + [f"    judged by {', '.join(r.get('folders', []))}"]
    classes = Counter(r["equivalent"] for r in ordered if status_of(r) == "equivalent")
    out += ["", f"Survivors listed as equivalent ({sum(classes.values())}):"]
    out += [f"  {n:4d}  {k}" for k, n in sorted(classes.items())]
    now_killed = [r for r in ordered if r["status"] != "survived" and r.get("equivalent")]
    out += ["", f"Listed as equivalent, not a survivor now ({len(now_killed)}):"]
    for r in now_killed:
        out += _mutant(r) + [f"    {r['status']}" + (f" by {', '.join(r['tests'])}" if r.get("tests") else "")]
    out += ["", f"Listed as equivalent, not found in the tree ({len(lost_equivalents)}):"]
    for e, why in lost_equivalents:
        out += [f"{e['file']}  {why}", f"    - {e['original'].strip()}", f"    + {e['mutated'].strip()}"]
    for status, title in (("timeout", "Timed out"), ("unjudged", "Unjudged"), ("gone", "Gone"),
                          ("ambiguous", "Ambiguous")):
        chosen = [r for r in ordered if r["status"] == status]
        out += ["", f"{title} ({len(chosen)}):"]
        for r in chosen:
            out += _mutant(r)
            if r.get("why"):
                out.append(f"    {r['why']}")
            out += [f"    test: {t}" for t in r.get("tests", [])]
    untested = sorted({r["file"] for r in results if r["status"] == "untested"})
    out += ["", f"Files no folder's tests build ({len(untested)}):"] + [f"  {p}" for p in untested]
    return "\n".join(out) + "\n"
