#!/usr/bin/env bash
# Fault-injection check of the sound CPU's bench: every deliberate fault of
# tests/cpu/m68000/faults/*.fault, applied to a scratch copy of the tree, must make
# m68000_tests fail (the check itself is tests/inject_faults.sh).
#   inject_faults.sh SOURCE_DIR REFERENCE_DIR [SCRATCH_DIR]
set -euo pipefail
src=$(cd "$1" && pwd)
# The reference folder is given, so its cases must be there: without this a wrong
# folder would skip the reference tests and the faults only they catch would show as
# missed, with nothing to say why.
export M68000_REFERENCE_CASES_REQUIRED=1
exec "$src/tests/inject_faults.sh" "$src" "$src/tests/cpu/m68000/faults" "${3:-}" m68000_tests \
  -DM68000_REFERENCE_DIR="$2"
