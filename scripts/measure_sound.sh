#!/usr/bin/env bash
# Measures the program's sound on a private PulseAudio server (a 48 kHz null sink
# recorded with parec) on a busy or quiet host, and how the program behaves when
# that server stops answering. Run with --help for the modes and options; the
# defaults measure the build in build/release on the sound test set.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec python3 "$here/measure_sound/measure.py" "$@"
