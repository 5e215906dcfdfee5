#!/usr/bin/env bash
# Mutation check of the tests: small mechanical slips (relational, arithmetic, logical
# and bitwise operators swapped, constants changed, statements deleted, conditions
# negated, break and continue swapped) of a list of files, or of the lines changed
# since a commit, each applied to a scratch copy of the tree (never to the tree),
# built, and run against the tests of every folder whose tests build its file. A
# mutant is killed by a named test that fails with it and passes on the same copy
# without it; prints and writes the killed, survived, equivalent (listed in
# tests/mutation_check/equivalents.json), timed-out, unjudged and not-built mutants
# per folder, and every survivor that is a gap. Not part of the test command.
#   mutation_check.sh --out DIR [--cap N] [--cap-folder FOLDER=N] [--seed N] [--limit S]
#                     [--workers N] [--jobs N] [--parallel N] [--rerun FILE [--status S]]
#                     [--since COMMIT | --files LIST | PATH...]
# See docs/testing.md and mutation_check.sh --help; the code is in tests/mutation_check/.
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1  # no __pycache__ left in the tree
exec python3 "$(dirname "$0")/mutation_check/mutation_check.py" "$@"
