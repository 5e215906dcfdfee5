"""Finding a mutant's line in a file as it is now, exactly or not at all.

A mutant is recorded with its line's text ("original"), the texts of the lines just
before and after it ("before", "after": None at the file's edge), and, where the
same line with the same neighbours stands more than once, which of them it is
("occurrence" of "same"). Its line is then:
  - the only line of the file with that text (the change is a change of the text,
    so it is the same mutant wherever the line went);
  - else the only one of those lines with the same neighbours;
  - else, where the file still holds exactly "same" such lines, the occurrence-th;
and otherwise it cannot be told: "gone" (no line has the text) or "ambiguous"
(several could be it). No line is ever taken by its number or by nearness."""


def neighbours(lines, k):
    """The texts of the lines before and after line index K (None past an edge)."""
    before = lines[k - 1] if k > 0 else None
    after = lines[k + 1] if k + 1 < len(lines) else None
    return before, after


def context_of(lines, k):
    """What a mutant of line index K records of its place (see the module's text)."""
    before, after = neighbours(lines, k)
    alike = [j for j, l in enumerate(lines) if l == lines[k] and neighbours(lines, j) == (before, after)]
    record = {"before": before, "after": after}
    if len(alike) > 1:
        record.update(occurrence=alike.index(k), same=len(alike))
    return record


def locate(lines, record):
    """(index, None) of the record's line in LINES (texts without their line ends),
    or (None, "gone") / (None, "ambiguous")."""
    want = record["original"]
    candidates = [k for k, l in enumerate(lines) if l == want]
    if not candidates:
        return None, "gone"
    if len(candidates) == 1:
        return candidates[0], None
    if "before" not in record:
        return None, "ambiguous"  # a record without its neighbours (an older check's)
    place = (record["before"], record["after"])
    alike = [k for k in candidates if neighbours(lines, k) == place]
    if len(alike) == 1:
        return alike[0], None
    if len(alike) > 1 and len(alike) == record.get("same") and record.get("occurrence", -1) < len(alike):
        return alike[record["occurrence"]], None
    return None, "ambiguous"


def texts(text):
    """The lines of a file's text without their line ends (a mutant's "original")."""
    return [l.rstrip("\n") for l in text.splitlines(keepends=True)]
