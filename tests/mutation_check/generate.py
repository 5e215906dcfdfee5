"""The mutants of a list of files: every mutant the rules give on the chosen lines of
each file, then, where a file has more than the cap, a sample of them drawn with a
fixed seed (the same tree, list, cap and seed always give the same mutants).

A list file names one file a line: "PATH" takes every line of the file,
"PATH REV_A..REV_B" only the lines whose last change (git blame) is a commit of that
range, so that a check of new code need not mutate the old. A last word
"tests=A,B" names the test folders whose tests hold the file, where they are not
(only) the folder of its own (mv/gfx_set.cpp's decoding is tested in tests/video).
'#' starts a comment."""

import hashlib
import random
import subprocess
import zlib

from cxx_mask import mask
from rules import mutants_of_line


def read_list(path):
    """[(path, revs or None)] and {path: [test folders]} for the files that name theirs."""
    entries, tests = [], {}
    with open(path) as f:
        for raw in f:
            parts = raw.split("#", 1)[0].split()
            if not parts:
                continue
            if parts[-1].startswith("tests="):
                tests[parts[0]] = parts.pop()[len("tests="):].split(",")
            entries.append((parts[0], parts[1] if len(parts) > 1 else None))
    return entries, tests


def _commits(tree, revs):
    out = subprocess.run(["git", "-C", tree, "rev-list", revs], check=True,
                         capture_output=True, text=True).stdout
    return set(out.split())


def changed_lines(tree, path, revs, cache={}):
    """The 1-based numbers of the lines of PATH whose last change is a commit of REVS."""
    if revs not in cache:
        cache[revs] = _commits(tree, revs)
    commits = cache[revs]
    out = subprocess.run(["git", "-C", tree, "blame", "--porcelain", "HEAD", "--", path],
                         check=True, capture_output=True, text=True).stdout
    lines = set()
    for row in out.splitlines():
        parts = row.split()
        if len(parts) >= 3 and len(parts[0]) == 40 and parts[1].isdigit() and parts[2].isdigit():
            if parts[0] in commits:
                lines.add(int(parts[2]))
    return lines


def mutant_id(path, line, col, rule, mutated):
    h = hashlib.sha1(f"{path}:{line}:{col}:{rule}:{mutated}".encode()).hexdigest()[:10]
    return f"{path}:{line}:{h}"


def file_mutants(tree, path, revs=None):
    with open(f"{tree}/{path}", encoding="utf-8") as f:
        text = f.read()
    lines = text.splitlines(keepends=True)
    masked = mask(text).splitlines(keepends=True)
    chosen = changed_lines(tree, path, revs) if revs else None
    found, seen, prev_code = [], set(), ""
    for number, (line, code) in enumerate(zip(lines, masked), start=1):
        if chosen is None or number in chosen:
            for rule, col, mutated in mutants_of_line(code, line, prev_code):
                if mutated == line or (number, mutated) in seen:
                    continue
                seen.add((number, mutated))
                found.append({
                    "id": mutant_id(path, number, col, rule, mutated),
                    "file": path, "line": number, "col": col, "rule": rule,
                    "original": line.rstrip("\n"), "mutated": mutated.rstrip("\n"),
                })
        if code.strip():
            prev_code = code.strip()
    return found


def sample(mutants, cap, seed, path):
    """At most CAP of a file's mutants, drawn with a seed of the file's own (the
    check's seed and the path), in the file's order."""
    if cap <= 0 or len(mutants) <= cap:
        return list(mutants)
    rng = random.Random(seed * 1000003 + zlib.crc32(path.encode()))
    picked = sorted(rng.sample(range(len(mutants)), cap))
    return [mutants[i] for i in picked]


def generate(tree, entries, cap, seed):
    """(mutants, per_file) where per_file maps a path to (all, sampled) counts."""
    chosen, per_file = [], {}
    for path, revs in entries:
        everything = file_mutants(tree, path, revs)
        picked = sample(everything, cap, seed, path)
        per_file[path] = (len(everything), len(picked))
        chosen.extend(picked)
    return chosen, per_file
