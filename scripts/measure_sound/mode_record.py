"""The recorded runs: "record", N runs of SECONDS each, and "starts", N short
runs that look at the start. Both run the programs in turns, so that what else
the machine does meanwhile falls on all of them alike."""
from measuring import (Mode, count_faults, ended_faults, exit_note, host_kept_up, ms_text, pct_text, recorded_run,
                       say_breaks, sound_faults, worst_pct_text)

# A recorded run whose game ran slower than this share of real time ran slow: on
# a host that did not give the program its cores (HOST_LATE_MS) its sound is not
# judged by --check, and where the host did, that is the program's fault.
KEPT_UP_SPEED = 0.9


def mode_record(ctx, runs, seconds, latency_ms, label="record"):
    """runs recorded runs of each program, the programs taking turns, so that
    what else the machine does meanwhile falls on all of them alike."""
    for program in ctx.programs:
        ctx.program = program
        ctx.results[label] = []
    for i in range(runs):
        for program in ctx.programs:
            ctx.program = program
            record_one(ctx, i, runs, seconds, latency_ms, label)


def record_one(ctx, i, runs, seconds, latency_ms, label):
    fig = recorded_run(ctx, label, seconds, latency_ms)
    ctx.results[label].append(fig)
    ctx.say(ctx.label() + "%s %d/%d: gaps %s (longest %.1f ms) clicks %s splices %s, worst pitch %s%s (without gaps "
            "%s), exit: %s underruns, %s drops; server underruns %d; longest pass %s; game at %s of real time; load %s%s" % (
                label, i + 1, runs, fig["gap_count"], fig["longest_gap_ms"] or 0, fig["click_count"],
                fig["splice_count"], pct_text(fig["worst_pitch_pct"]),
                "" if fig["worst_pitch_at_s"] is None else " at %.1f s" % fig["worst_pitch_at_s"],
                pct_text(fig["worst_clean_pitch_pct"]), fig["underruns"], fig["drops"], fig["server_underruns"],
                ms_text(fig["longest_pass_ms"]), fig["game_speed"], fig["load"], exit_note(fig)))
    if not fig["ended"]:
        ctx.say("    the program had not ended %.0f s after its frames were due; it was killed" % (seconds + 60))
    if fig["gaps"] or fig["clicks_at_s"]:
        ctx.say("    gaps (s, ms): %s; clicks at s: %s" % (fig["gaps"], fig["clicks_at_s"]))
    say_breaks(ctx, fig)


def summary_record(ctx):
    r = ctx.results
    if "record" not in r:
        return []
    runs = r["record"]
    return ["recorded %d x %.0f s at %s latency, %d busy loops: runs with gaps %d/%d, gaps %s, longest %.1f ms; "
            "clicks %s; splices %s; worst pitch window %s (without gaps %s); drops %s; exit-line underruns %s; server underruns %s; "
            "longest pass (after start-up) %s" % (
                len(runs), ctx.args.seconds, ctx.args.latency or "the default", ctx.args.busy,
                sum(1 for f in runs if f["gap_count"]), len(runs), sum(f["gap_count"] or 0 for f in runs),
                max(f["longest_gap_ms"] or 0 for f in runs), sum(f["click_count"] or 0 for f in runs),
                sum(f["splice_count"] or 0 for f in runs),
                worst_pct_text(f["worst_pitch_pct"] for f in runs),
                worst_pct_text(f["worst_clean_pitch_pct"] for f in runs),
                [f["drops"] for f in runs], [f["underruns"] for f in runs],
                [f["server_underruns"] for f in runs],
                ms_text(max((f["longest_pass_ms"] for f in runs if f["longest_pass_ms"] is not None),
                            default=None)))]


def summary_starts(ctx):
    r = ctx.results
    if "starts" not in r:
        return []
    runs = r["starts"]
    return ["loaded starts %d: drops %s (starts with a drop %d), gaps %s" % (
        len(runs), [f["drops"] for f in runs], sum(1 for f in runs if f["drops"]), [f["gap_count"] for f in runs])]


def check_recorded(ctx, label):
    """The faults of the recorded runs of label, and those whose sound is not
    judged because the host did not keep real time."""
    faults, unjudged = [], []
    for i, f in enumerate(ctx.results.get(label, [])):
        name = "%s run %d" % (label, i + 1)
        seconds = ctx.args.seconds if label == "record" else ctx.args.start_seconds
        faults += ended_faults(name, f)
        if f["frames"] is None:
            faults.append(name + ": no exit line in the program's log")
        if not f["passes"]:
            faults.append(name + ": no main-loop pass was timed")
        elif f["longest_pass_ms"] is None:
            faults.append(name + ": no main-loop pass after the start-up was timed")
        heard = []
        if not f["sound_s"] or f["sound_s"] < 0.8 * seconds:
            heard.append("%s: sound for %s s of %.0f" % (name, f["sound_s"], seconds))
        if f["median_vs_set_note_pct"] is None or abs(f["median_vs_set_note_pct"]) > 0.5:
            heard.append("%s: the median pitch %s Hz is not the set's note" % (name, f["pitch_median_hz"]))
        slow = f["game_speed"] is not None and f["game_speed"] < KEPT_UP_SPEED
        if slow and not host_kept_up(f):
            unjudged.append("%s: the game ran at %.2f of real time and the host kept the program's cores from it "
                            "for up to %s ms: its sound is not judged" % (name, f["game_speed"], f.get("host_late_ms")))
            continue
        if slow:
            faults.append("%s: the game ran at %.2f of real time on a host that kept up (its cores were never held "
                          "from it for more than %s ms)" % (name, f["game_speed"], f.get("host_late_ms")))
        faults += heard
        faults += sound_faults(name, f)
        faults += count_faults(name, f)
    return faults, unjudged


MODES = {
    "record": Mode(lambda ctx: mode_record(ctx, ctx.args.runs, ctx.args.seconds, ctx.args.latency), summary_record,
                   lambda ctx: check_recorded(ctx, "record")),
    "starts": Mode(lambda ctx: mode_record(ctx, ctx.args.starts, ctx.args.start_seconds, ctx.args.latency, "starts"),
                   summary_starts, lambda ctx: check_recorded(ctx, "starts")),
}
