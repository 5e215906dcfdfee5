"""The mutants of a list of files: every mutant the rules give on the chosen lines of
each file, then, where a file has more than the cap, a sample of them drawn with a
fixed seed (the same tree, list, cap and seed always give the same mutants). The
files are read as they stand in the tree, uncommitted changes and all.

A list file names one file a line: "PATH" takes every line of the file,
"PATH REV_A..REV_B" only the lines whose last change (git blame of the file as it
stands) is a commit of that range, so that a check of new code need not mutate the
old. '#' starts a comment. since_entries() gives the lines changed since a commit
instead: every C/C++ source or header line outside tests/ that the working tree
adds or changes against it."""

import hashlib
import os
import random
import re
import subprocess
import zlib

from cxx_mask import mask
from locate import context_of, texts
from rules import mutants_of_line


SOURCE_ENDINGS = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inc")


def read_list(path):
    """[(path, revs or None)]: the list file's entries."""
    entries = []
    with open(path) as f:
        for raw in f:
            parts = raw.split("#", 1)[0].split()
            if not parts:
                continue
            if len(parts) > 2:
                raise ValueError(f"{path}: more than a path and a range: {raw.strip()}")
            entries.append((parts[0], parts[1] if len(parts) > 1 else None))
    return entries


def _git(tree, *args):
    return subprocess.run(["git", "-C", tree] + list(args), check=True, capture_output=True, text=True).stdout


def added_lines(diff):
    """The 1-based numbers of the new side's lines that a `git diff -U0` adds or changes."""
    lines = set()
    for row in diff.splitlines():
        m = re.match(r"@@ -\d+(?:,\d+)? \+(\d+)(?:,(\d+))? @@", row)
        if m:
            start, count = int(m.group(1)), int(m.group(2) or 1)
            lines.update(range(start, start + count))
    return lines


def since_entries(tree, commit):
    """[(path, lines)]: each C/C++ file outside tests/ that the working tree changes
    against COMMIT, with the lines it adds or changes (a new file: all its lines)."""
    _git(tree, "rev-parse", "--verify", "--quiet", commit + "^{commit}")
    changed = _git(tree, "diff", "--name-only", "--diff-filter=AMR", commit, "--").split()
    new = _git(tree, "ls-files", "--others", "--exclude-standard").split()
    entries = []
    for path in sorted(set(changed) | set(new)):
        if path.startswith("tests/") or not path.endswith(SOURCE_ENDINGS) or not os.path.isfile(f"{tree}/{path}"):
            continue
        if path in new:
            with open(f"{tree}/{path}", encoding="utf-8") as f:
                lines = set(range(1, len(f.read().splitlines()) + 1))
        else:
            lines = added_lines(_git(tree, "diff", "-U0", "--no-color", "--no-ext-diff", commit, "--", path))
        if lines:
            entries.append((path, lines))
    return entries


def changed_lines(tree, path, revs, cache={}):
    """The 1-based numbers of the lines of PATH as it stands in the tree whose last
    change is a commit of REVS (a line changed since the last commit is none's)."""
    if revs not in cache:
        cache[revs] = set(_git(tree, "rev-list", revs).split())
    commits = cache[revs]
    out = _git(tree, "blame", "--porcelain", "--", path)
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


def file_mutants(tree, path, chosen=None):
    """Every mutant of the file's lines, or of the lines numbered in CHOSEN (a set, or
    a range of commits whose lines to take)."""
    with open(f"{tree}/{path}", encoding="utf-8") as f:
        text = f.read()
    lines = text.splitlines(keepends=True)
    plain = texts(text)
    masked = mask(text).splitlines(keepends=True)
    if isinstance(chosen, str):
        chosen = changed_lines(tree, path, chosen)
    found, seen, prev_code = [], set(), ""
    for number, (line, code) in enumerate(zip(lines, masked), start=1):
        if chosen is None or number in chosen:
            place = None
            for rule, col, mutated in mutants_of_line(code, line, prev_code):
                if mutated == line or (number, mutated) in seen:
                    continue
                seen.add((number, mutated))
                place = place or context_of(plain, number - 1)
                found.append(dict({
                    "id": mutant_id(path, number, col, rule, mutated),
                    "file": path, "line": number, "col": col, "rule": rule,
                    "original": plain[number - 1], "mutated": mutated.rstrip("\n"),
                }, **place))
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
    for path, lines in entries:
        everything = file_mutants(tree, path, lines)
        picked = sample(everything, cap, seed, path)
        per_file[path] = (len(everything), len(picked))
        chosen.extend(picked)
    return chosen, per_file
