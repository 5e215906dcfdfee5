"""The readable summary of a mutation check's results: per test folder and in total
the mutants killed, survived, timed out and not built, then every survivor and every
timed-out mutant with its place and its change."""

import json
from collections import Counter, defaultdict

from worker import test_folders

STATUSES = ["killed", "survived", "timeout", "not_built", "gone", "not_run"]


def read_results(path):
    with open(path) as f:
        return [json.loads(l) for l in f if l.strip()]


def _table(rows):
    head = ["folder", "mutants"] + STATUSES + ["score"]
    lines = ["  ".join(f"{h:>10}" for h in head)]
    for name, c in rows:
        tested = c["killed"] + c["survived"] + c["timeout"]
        score = f"{100.0 * (c['killed'] + c['timeout']) / tested:.1f}%" if tested else "-"
        cells = [name, str(sum(c.values()))] + [str(c[s]) for s in STATUSES] + [score]
        lines.append("  ".join(f"{x:>10}" for x in cells))
    return lines


def summary(results, source, header=()):
    by_folder = defaultdict(Counter)
    by_file = defaultdict(Counter)
    for r in results:
        folder = "+".join(test_folders(source, r))
        by_folder[folder][r["status"]] += 1
        by_file[r["file"]][r["status"]] += 1
    total = Counter()
    for c in by_folder.values():
        total.update(c)
    out = list(header)
    out += ["", "Per test folder (score: killed and timed out among those built and run):"]
    out += _table(sorted(by_folder.items()) + [("total", total)])
    out += ["", "Per file:"]
    out += _table(sorted(by_file.items()))
    for status, title in (("survived", "Survivors"), ("timeout", "Timed out")):
        chosen = [r for r in results if r["status"] == status]
        out += ["", f"{title} ({len(chosen)}):"]
        for r in sorted(chosen, key=lambda r: (r["file"], r["line"], r["id"])):
            out.append(f"{r['file']}:{r.get('applied_line', r['line'])}  [{r['rule']}]  {r['id']}")
            out.append(f"    - {r['original'].strip()}")
            out.append(f"    + {r['mutated'].strip()}")
    return "\n".join(out) + "\n"
