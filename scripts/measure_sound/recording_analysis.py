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
# A period of the held tone this far off the median's is a splice: the rate
# control moves the pitch by 0.5% at most.
SPLICE_SHARE = 0.03
# The pitch is judged from this long after the first sound: the first note
# (the set's first quarter second) and the start's ramp are not the held tone.
PITCH_SKIP_S = 1.0
# After a stall: how long the pitch is listed for, window by window, and how
# long a stretch of sound must be to be the sound's return (shorter ones are
# pieces before it).
RESUME_PITCH_S = 6.0
RESUME_SOUND_MS = 100.0
# The held note: the ES5505's output rate x its frequency register / 1024 over the
# 256-word sine.
SET_NOTE_HZ = 29761.0 * (0x0F00 / 1024.0) / 256.0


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


def find_splices(crossings, spans, first, rate, hz):
    """Periods of the held tone more than SPLICE_SHARE off its median, away from the
    gaps and clicks: the sound was cut and joined again (a phase jump) without a
    silence or a step that the other figures see."""
    if hz <= 0:
        return []
    period = rate / hz
    merge = rate * CLICK_MERGE_MS / 1000
    start = first + PITCH_SKIP_S * rate
    out = []
    for a, b in zip(crossings, crossings[1:]):
        if a < start or abs((b - a) / period - 1.0) <= SPLICE_SHARE:
            continue
        if any(e > a - merge and s < b + merge for s, e in spans):
            continue
        if not out or a - out[-1] > merge:
            out.append(a)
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
    steps_of = []
    limits = []
    for s in channels:
        body = s[first : last + 1]
        steps = list(map(abs, map(operator.sub, body[1:], body[:-1])))
        steps_of.append(steps)
        # The sine's steepest step is near every crossing: the 99th percentile is
        # within a fraction of a percent of it, and a few clicks do not move it.
        limits.append(CLICK_FACTOR * max(64, percentile(sorted(steps), 0.99)))
    # One limit for both sides, the loud side's: the set moves its loud side from
    # left to right, so each side is loud for a while and soft for the rest.
    limit = max(limits)
    events = sorted(first + 1 + k for steps in steps_of for k, d in enumerate(steps) if d > limit)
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


def pitch_windows(crossings, first, last, rate):
    """(start frame, Hz) of each full window from PITCH_SKIP_S after the first sound."""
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
    crossings = rising_crossings(mix, first, last + 1)
    windows = pitch_windows(crossings, first, last, rate)

    # Windows with a gap or a click in them show the cut, not the rate the sound
    # plays at: the "clean" figures leave them out, and so does the median.
    width = int(rate * PITCH_WINDOW_MS / 1000)
    spans = sorted([(g[0], g[0] + g[1]) for g in gaps] + [(c, c + 1) for c in clicks])

    def clean(start):
        return all(e <= start or b >= start + width for b, e in spans)

    heard = sorted(hz for start, hz in windows if hz > 0 and clean(start)) or sorted(
        hz for _, hz in windows if hz > 0)
    median = percentile(heard, 0.5) if heard else 0.0
    result["pitch_median_hz"] = median
    result["pitch_windows"] = len(windows)
    result["median_vs_set_note_pct"] = 100.0 * (median / SET_NOTE_HZ - 1.0) if median else None
    splices = find_splices(crossings, spans, first, rate, median)
    result["splices"] = [round(c / rate, 4) for c in splices]
    result["splice_count"] = len(splices)

    def deviation(hz):
        return 100.0 * (hz / median - 1.0) if hz > 0 else -100.0

    def worst(from_frame, only_clean=False):
        """(at_s, pct) of the worst window from from_frame on, or None where no
        window is there to judge (no sound that long after it, say)."""
        best = None
        for start, hz in windows:
            if start < from_frame or median <= 0 or (only_clean and not clean(start)):
                continue
            dev = deviation(hz)
            if best is None or abs(dev) > abs(best[1]):
                best = (start / rate, dev)
        return best

    unjudged = (None, None)
    result["worst_pitch_at_s"], result["worst_pitch_pct"] = worst(0) or unjudged
    result["worst_clean_pitch_at_s"], result["worst_clean_pitch_pct"] = worst(0, True) or unjudged
    result["pitch_windows_over_0_3pct"] = sum(
        1 for _, hz in windows if median > 0 and abs(deviation(hz)) > 0.3)
    if judge_pitch_from_s is not None:
        # After a stall: the worst window from a second after the resume, and how
        # long after the resume the clean windows stay within 0.1% for a second.
        at = int(judge_pitch_from_s * rate)
        # Gaps are looked for only up to the last sound: sound that never came
        # back would otherwise read as a recording without a gap.
        result["sound_back_after_resume"] = last >= at + rate
        result["worst_pitch_after_at_s"], result["worst_pitch_after_pct"] = worst(at + rate) or unjudged
        result["worst_clean_pitch_after_at_s"], result["worst_clean_pitch_after_pct"] = worst(
            at + rate, True) or unjudged
        run, settled = 0, None
        for start, hz in windows:
            if start < at or not clean(start):
                continue
            if abs(deviation(hz)) <= 0.1:
                run += 1
                if run == 1:
                    first_in = start
                if run * PITCH_WINDOW_MS >= 1000:
                    settled = (first_in - at) / rate
                    break
            else:
                run = 0
        result["pitch_within_0_1pct_after_s"] = settled
        # Every window of the RESUME_PITCH_S after the resume: its time from the
        # resume and its pitch against the median's, None where a gap or a click
        # falls in it.
        result["pitch_after_resume"] = [
            (round((start - at) / rate, 2), round(deviation(hz), 3) if clean(start) else None)
            for start, hz in windows if at <= start < at + RESUME_PITCH_S * rate]
    return result


def resume_pieces(path, rate, stopped_s, resumed_s):
    """What is heard around a stall of the server from stopped_s to resumed_s:
    the sound's last step as it stopped, the pieces of sound between the stall's
    silence and the sound's return (a buffer the server held and played after
    the silence it rendered for the frozen time, say), each with its length and
    its first and last step, and how the sound came back. Steps as a share of
    the held sine's steepest, as segments() gives them; None where no silence
    of at least half the stall is found."""
    parts = segments(path, rate, max(0.0, stopped_s - 1.0))
    hold_s = max(0.0, resumed_s - stopped_s)
    for k in range(len(parts) - 1):
        end_s = parts[k]["at_s"] + parts[k]["ms"] / 1000.0
        if end_s < stopped_s - 0.5 or parts[k + 1]["at_s"] - end_s < 0.5 * hold_s:
            continue
        pieces, back = [], None
        for p in parts[k + 1:]:
            if p["ms"] >= RESUME_SOUND_MS:
                back = p
                break
            pieces.append(p)
        return {"stopped_at_s": round(end_s, 4), "stop_step": parts[k]["last_step"],
                "silence_ms": round(1000.0 * (parts[k + 1]["at_s"] - end_s), 1),
                "pieces": [{"at_s": p["at_s"], "ms": p["ms"], "first_step": p["first_step"],
                            "last_step": p["last_step"]} for p in pieces],
                "back_at_s": back["at_s"] if back else None,
                "back_first_step": back["first_step"] if back else None,
                "back_rise_ms": back["rise_ms"] if back else None}
    return None


def segments(path, rate=48000, from_s=0.0, min_gap_ms=MIN_GAP_MS):
    """The stretches of sound from from_s on, split by silences of min_gap_ms or
    more: for each, where it starts, how long it is, how long its level takes to
    rise to and fall from 90% of the sound's typical peak (a fade of a few ms,
    or none for a cut), and its largest sample step in its last and first 2 ms
    as a share of the held sine's steepest (above 1.5 is a click)."""
    left, right = read_raw(path)
    n = len(left)
    level = list(map(max, map(abs, left), map(abs, right)))
    if not n or not max(level):
        return []
    block = max(1, rate // 100)
    peaks = sorted(max(level[i : i + block]) for i in range(0, n, block))
    typical = percentile([p for p in peaks if p > max(level) * 0.1], 0.5)
    quiet = max(8, int(typical * QUIET_SHARE))
    steepest = max(1.0, typical * 2 * 3.141592653589793 * SET_NOTE_HZ / rate)
    min_gap = max(1, int(rate * min_gap_ms / 1000))
    edge = max(1, int(rate * 0.002))
    out = []
    i = int(from_s * rate)
    while i < n:
        while i < n and level[i] <= quiet:
            i += 1
        if i >= n:
            break
        j = i
        silent = 0
        while j < n and silent < min_gap:
            silent = silent + 1 if level[j] <= quiet else 0
            j += 1
        end = j - silent  # one past the last loud sample
        full = [k for k in range(i, end) if level[k] >= 0.9 * typical]

        def step(a, b):
            return max(max(abs(s[k] - s[k - 1]) for k in range(max(1, a), max(2, b))) for s in (left, right))

        out.append({
            "at_s": round(i / rate, 4), "ms": round(1000.0 * (end - i) / rate, 1),
            "rise_ms": round(1000.0 * (full[0] - i) / rate, 1) if full else None,
            "fall_ms": round(1000.0 * (end - full[-1]) / rate, 1) if full else None,
            "first_step": round(step(i, min(end, i + edge)) / steepest, 2),
            "last_step": round(step(max(i + 1, end - edge), end + 1) / steepest, 2),
        })
        i = end + silent
    return out


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) >= 2 else 2
    rate = int(argv[2]) if len(argv) > 2 else 48000
    print(json.dumps(analyse(argv[1], rate), indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
