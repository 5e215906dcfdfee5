#!/usr/bin/env bash
# Mutation check of the tests: small mechanical slips (relational, arithmetic, logical
# and bitwise operators swapped, constants changed, statements deleted, conditions
# negated, break and continue swapped) of a list of files, each applied to a scratch
# copy of the tree (never to the tree), built, and run against the tests of its
# folder within a time limit; prints and writes the killed, survived, timed-out and
# not-built mutants per folder, and every survivor. Not part of the test command.
#   mutation_check.sh --out DIR [--cap N] [--cap-folder FOLDER=N] [--seed N] [--limit S]
#                     [--workers N] [--jobs N] [--parallel N] [--rerun FILE [--status S]]
#                     [--files LIST | PATH...]
# See docs/testing.md and mutation_check.sh --help; the code is in tests/mutation_check/.
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1  # no __pycache__ left in the tree
exec python3 "$(dirname "$0")/mutation_check/mutation_check.py" "$@"
