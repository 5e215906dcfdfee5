"""What a listener hears in a recording of the program's sound: gaps, clicks and
the pitch, from raw signed 16-bit little-endian stereo (what parec --raw writes).

The sound test set plays one sine (a short first note, then a second one that
holds), so inside the sound every stretch of near-silence is a gap, every step
far beyond the sine's steepest one is a click, and the pitch of every 100 ms
window should equal the median's.

Standard library only: the machines this runs on need not have numpy.

Run on its own: python3 recording_analysis.py FILE.raw [RATE]
"""
import array
import json
import operator
import sys

# A level at or below this share of the sound's typical peak counts as silence;
# the sine's own samples near its zero crossings pass it within one sample.
QUIET_SHARE = 0.02
# Runs of silence shorter than this are not gaps (a sine at 436 Hz spends well
# under a sample below 2% of its peak at each crossing).
MIN_GAP_MS = 1.0
# A step this many times the sine's steepest is a click; two within CLICK_MERGE_MS
# are one click (the two edges of a short cut, say).
CLICK_FACTOR = 1.5
CLICK_MERGE_MS = 5.0
# The set itself steps its volumes (left loud to soft, right soft to loud) on the
# DUART timer's second interrupt, two timer periods (2 x 2 x 0x8000 / 250 kHz)
# after the first sound: that step is the set's, not a click.
SET_VOLUME_STEP_S = 4.0 * 0x8000 / 250000.0
SET_VOLUME_STEP_SLACK_S = 0.02
PITCH_WINDOW_MS = 100.0
# The pitch is judged from this long after the first sound: the first note
# (the set's first quarter second) and the start's ramp are not the held tone.
PITCH_SKIP_S = 1.0


def read_raw(path):
    """The left and right channels of a raw s16le stereo file."""
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    data = data[: len(data) - len(data) % 4]
    samples.frombytes(data)
    if sys.byteorder != "little":
        samples.byteswap()
    return samples[0::2], samples[1::2]


def percentile(sorted_values, share):
    if not sorted_values:
        return 0
    i = min(len(sorted_values) - 1, max(0, int(share * (len(sorted_values) - 1))))
    return sorted_values[i]


def rising_crossings(s, start, end):
    """Where s goes from below zero to zero or above, to a fraction of a sample."""
    out = []
    prev = s[start]
    for i in range(start + 1, end):
        cur = s[i]
        if prev < 0 <= cur:
            out.append(i - 1 + (-prev) / (cur - prev))
        prev = cur
    return out


def find_gaps(level, first, last, quiet, min_frames):
    """Runs of level <= quiet inside [first, last]: (start, length, all zero)."""
    gaps = []
    i = first
    while i <= last:
        if level[i] > quiet:
            i += 1
            continue
        j = i
        while j <= last and level[j] <= quiet:
            j += 1
        if j - i >= min_frames:
            gaps.append((i, j - i, max(level[i:j]) == 0))
        i = j
    return gaps


def find_clicks(channels, first, last, rate):
    """Sample-to-sample steps far beyond the signal's own, merged into events."""
    events = []
    limits = []
    for s in channels:
        body = s[first : last + 1]
        steps = list(map(abs, map(operator.sub, body[1:], body[:-1])))
        # The sine's steepest step is near every crossing: the 99th percentile is
        # within a fraction of a percent of it, and a few clicks do not move it.
        limit = CLICK_FACTOR * max(64, percentile(sorted(steps), 0.99))
        limits.append(limit)
        events.extend(first + 1 + k for k, d in enumerate(steps) if d > limit)
    events.sort()
    merge = int(rate * CLICK_MERGE_MS / 1000)
    step = first + SET_VOLUME_STEP_S * rate
    slack = SET_VOLUME_STEP_SLACK_S * rate
    clicks = []
    for e in events:
        if abs(e - step) <= slack:
            continue
        if not clicks or e - clicks[-1][-1] > merge:
            clicks.append([e, e])
        else:
            clicks[-1][-1] = e
    return [c[0] for c in clicks], limits


def pitch_windows(mix, first, last, rate):
    """(start frame, Hz) of each full window from PITCH_SKIP_S after the first sound."""
    crossings = rising_crossings(mix, first, last + 1)
    width = int(rate * PITCH_WINDOW_MS / 1000)
    out = []
    k = 0
    start = first + int(PITCH_SKIP_S * rate)
    while start + width <= last:
        while k < len(crossings) and crossings[k] < start:
            k += 1
        j = k
        while j < len(crossings) and crossings[j] < start + width:
            j += 1
        inside = crossings[k:j]
        if len(inside) >= 2:
            out.append((start, (len(inside) - 1) * rate / (inside[-1] - inside[0])))
        else:
            out.append((start, 0.0))
        start += width
    return out


def analyse(path, rate=48000, judge_pitch_from_s=None):
    """The figures of one recording as a dict; times in seconds from the file's start.

    judge_pitch_from_s, when given, also reports the worst pitch window from that
    time on (the recovery after a stall, say)."""
    left, right = read_raw(path)
    n = len(left)
    result = {"seconds": n / rate if rate else 0, "sound": False}
    if n < 2:
        return result
    level = list(map(max, map(abs, left), map(abs, right)))
    loudest = max(level)
    if loudest == 0:
        return result
    # The typical peak: the median of 10 ms blocks' peaks among the loud ones.
    block = max(1, rate // 100)
    peaks = sorted(max(level[i : i + block]) for i in range(0, n, block))
    loud_peaks = [p for p in peaks if p > loudest * 0.1]
    typical = percentile(loud_peaks, 0.5)
    quiet = max(8, int(typical * QUIET_SHARE))
    first = next(i for i in range(n) if level[i] > quiet)
    last = next(i for i in range(n - 1, -1, -1) if level[i] > quiet)
    result.update(sound=True, first_sound_s=first / rate, last_sound_s=last / rate,
                  sound_s=(last - first) / rate, typical_peak=typical, quiet_level=quiet)

    gaps = find_gaps(level, first, last, quiet, max(1, int(rate * MIN_GAP_MS / 1000)))
    result["gaps"] = [{"at_s": g[0] / rate, "ms": 1000.0 * g[1] / rate, "digital_silence": g[2]} for g in gaps]
    result["gap_count"] = len(gaps)
    result["longest_gap_ms"] = max((1000.0 * g[1] / rate for g in gaps), default=0.0)

    clicks, limits = find_clicks((left, right), first, last, rate)
    result["clicks"] = [c / rate for c in clicks]
    result["click_count"] = len(clicks)
    result["click_step_limits"] = limits

    mix = list(map(operator.add, left, right))
    windows = pitch_windows(mix, first, last, rate)
    heard = sorted(hz for _, hz in windows if hz > 0)
    median = percentile(heard, 0.5) if heard else 0.0
    result["pitch_median_hz"] = median
    result["pitch_windows"] = len(windows)

    def worst(from_frame):
        best = None
        for start, hz in windows:
            if start < from_frame or median <= 0:
                continue
            dev = 100.0 * (hz / median - 1.0) if hz > 0 else -100.0
            if best is None or abs(dev) > abs(best[1]):
                best = (start / rate, dev)
        return best

    w = worst(0)
    result["worst_pitch_pct"] = w[1] if w else 0.0
    result["worst_pitch_at_s"] = w[0] if w else 0.0
    result["pitch_windows_over_0_3pct"] = sum(
        1 for _, hz in windows if median > 0 and (hz <= 0 or abs(hz / median - 1.0) > 0.003))
    if judge_pitch_from_s is not None:
        w = worst(int(judge_pitch_from_s * rate))
        result["worst_pitch_after_pct"] = w[1] if w else 0.0
        result["worst_pitch_after_at_s"] = w[0] if w else 0.0
    return result


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) >= 2 else 2
    rate = int(argv[2]) if len(argv) > 2 else 48000
    print(json.dumps(analyse(argv[1], rate), indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
