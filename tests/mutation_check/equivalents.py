"""The mutants judged equivalent: each survives because no caller or user can see
what it changes, and says why. They are data (equivalents.json beside this file):
a run leaves the survivors listed there out of the gaps, and says when one listed
is now killed, or can no longer be found.

An entry is a mutant as the check records it, without its number: "file", its
line's text ("original"), the lines around it ("before", "after"), where needed
which of several such lines ("occurrence" of "same"), the line's mutated text
("mutated"), and the judgement: "class" (the kind of reason, shared by several)
and "reason". It is found in the file as it stands exactly as a mutant is
(locate.py), never by a line number."""

import json

from generate import file_mutants
from locate import locate, texts

FIELDS = ("file", "before", "original", "after", "occurrence", "same", "mutated", "class", "reason")


def read(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def entry_of(mutant, klass, reason):
    """An entry for a mutant record (to add one to the data)."""
    return {k: v for k, v in dict(mutant, **{"class": klass, "reason": reason}).items() if k in FIELDS}


class Listed:
    """The entries found in the tree: by (file, line index, mutated text)."""

    def __init__(self, source, entries):
        self.source = source
        self.found = {}
        self.lost = []  # (entry, "gone" | "ambiguous" | "not made")
        self.lines = {}
        for e in entries:
            at, lost = locate(self._texts(e["file"]), e)
            if at is None:
                self.lost.append((e, lost))
            elif not any(m["mutated"] == e["mutated"] for m in file_mutants(source, e["file"], {at + 1})):
                self.lost.append((e, "not made"))  # the rules no longer make this change of the line
            else:
                self.found[(e["file"], at, e["mutated"])] = e

    def _texts(self, path):
        if path not in self.lines:
            try:
                with open(f"{self.source}/{path}", encoding="utf-8") as f:
                    self.lines[path] = texts(f.read())
            except FileNotFoundError:
                self.lines[path] = []
        return self.lines[path]

    def entry_for(self, mutant):
        """The entry that lists MUTANT, or None."""
        at, _ = locate(self._texts(mutant["file"]), mutant)
        return None if at is None else self.found.get((mutant["file"], at, mutant["mutated"]))
