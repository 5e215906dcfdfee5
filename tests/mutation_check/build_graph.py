"""Which test folders' tests build a source file into what they run, read from a
finished build's own graph: a folder's test binaries and everything their build
makes first (the program the frontend's tests run among it: `ninja -t inputs`),
and each object's source and headers as the compiler reported them
(`ninja -t deps`). An object of a static library counts only where the linker took
it: one of the executables of that build defines one of its symbols (`nm`); an
object linked directly always counts. A mutant of a file is judged by the tests of
every folder that builds it so."""

import functools
import os
import subprocess

# nm's types of a symbol an object defines for others, weak ones left out.
STRONG = set("TDBRG")


def _run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def _ninja(build, *args):
    return _run(["ninja", "-C", build, "-t"] + list(args))


def parse_deps(text):
    """{object: [its dependencies]} from the text of `ninja -t deps`."""
    deps, current = {}, None
    for row in text.splitlines():
        if not row.strip():
            current = None
        elif not row[0].isspace():
            current = row.split(": #deps", 1)[0]
            deps[current] = []
        elif current is not None:
            deps[current].append(row.strip())
    return deps


def parse_query_inputs(text):
    """The explicit inputs of the edge that makes a path, from `ninja -t query`."""
    inputs, within = [], False
    for row in text.splitlines():
        if row.startswith("  input:"):
            within = True
        elif row.startswith("  outputs:") or not row.startswith("    "):
            within = False
        elif within and not row.strip().startswith("|"):
            inputs.append(row.strip())
    return inputs


@functools.lru_cache(maxsize=None)
def defined_symbols(path, strong_only):
    """The names PATH defines (strong global ones only, or all)."""
    names = set()
    for row in _run(["nm", "--defined-only", "--format=posix"] + (["-g"] if strong_only else []) + [path]).splitlines():
        parts = row.split()
        if len(parts) >= 2 and (not strong_only or parts[1] in STRONG):
            names.add(parts[0])
    return names


def _is_executable(path):
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        return False
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def files_of(build, tree, program, deps):
    """The tree's files (paths relative to it) that building PROGRAM (a path in the
    build) reads into what it links: the sources and headers of the objects linked,
    and the other inputs (those no object is compiled from)."""
    inputs = _ninja(build, "inputs", program).split()
    objects = [i for i in inputs if i.endswith(".o")]
    members = set()
    for a in inputs:
        if a.endswith(".a") and not os.path.isabs(a):
            members.update(parse_query_inputs(_ninja(build, "query", a)))
    executables = [p for p in [program] + inputs if not p.endswith((".o", ".a", ".so"))
                   and _is_executable(os.path.join(build, p))]
    linked_names = set()
    for e in executables:
        linked_names |= defined_symbols(os.path.join(build, e), strong_only=False)

    def full(paths):
        return {os.path.realpath(os.path.join(build, p)) for p in paths}

    compiled, linked = set(), set()
    for o in objects:
        compiled |= full(deps.get(o, []))
        own = defined_symbols(os.path.join(build, o), strong_only=True) if o in members else None
        # A member that defines nothing of its own for others cannot be told: it counts.
        if o not in members or not own or own & linked_names:
            linked |= full(deps.get(o, []))
    found = linked | (full(inputs) - compiled - full(objects))
    return {os.path.relpath(p, tree) for p in found if p.startswith(tree + "/")}


def folders_building(build, tree, programs_by_folder):
    """{path relative to TREE: set of test folders whose programs (paths in the
    build) build it}."""
    tree = os.path.realpath(tree)
    deps = parse_deps(_ninja(build, "deps"))
    by_file = {}
    for folder, programs in programs_by_folder.items():
        for program in programs:
            for path in files_of(build, tree, program, deps):
                by_file.setdefault(path, set()).add(folder)
    return by_file


def judging_folders(own, building, order):
    """The folders that judge a mutant: its file's own first (where its tests build
    it), then the others that build it, in ORDER (the quick ones first)."""
    rest = [f for f in order if f in building and f != own]
    return ([own] if own in building else []) + rest
