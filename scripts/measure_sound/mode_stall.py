"""The "stall" mode: the sound server stopped for HOLD s during play, in
--stalls recorded runs (the programs in turns): one drop, the piece of sound
the server still held ending in a fade, the sound back and its pitch within
0.1% from a second after the resume, the other breaks as many as counted."""
import time

import recording_analysis
from measuring import GOALS, Mode, count_faults, ended_faults, exit_note, ms_text, pct_text, recorded_run, say_breaks


def mode_stall(ctx, stalls, seconds, hold_s, latency_ms):
    """stalls recorded runs of each program, each with the server stopped once,
    the programs taking turns."""
    for program in ctx.programs:
        ctx.program = program
        ctx.results["stall"] = []
    for i in range(stalls):
        for program in ctx.programs:
            ctx.program = program
            fig = stall_run(ctx, seconds, hold_s, latency_ms)
            ctx.results["stall"].append(fig)
            say_stall(ctx, i, stalls, hold_s, fig, seconds)


def stall_run(ctx, seconds, hold_s, latency_ms):
    def during(program, server, recorder):
        time.sleep(min(6.0, seconds / 3))
        stopped = server.freeze()
        time.sleep(hold_s)
        resumed = server.thaw()
        time.sleep(0.1)
        return {"judge_pitch_from_s": resumed, "stopped_at_s": stopped - recorder.started_s,
                "resumed_at_s": resumed - recorder.started_s}

    return recorded_run(ctx, "stall", seconds, latency_ms, during)


def pieces_text(resume):
    """The pieces of sound heard between a stall's silence and the sound's return."""
    if not resume:
        return "no stall silence found"
    pieces = ", ".join("%.1f ms (first step %s, last %s)" % (p["ms"], p["first_step"], p["last_step"])
                       for p in resume["pieces"]) or "none"
    return "silence %.0f ms after a last step of %s; pieces before the sound's return: %s; the sound back with a " \
           "first step of %s" % (resume["silence_ms"], resume["stop_step"], pieces, resume["back_first_step"])


def say_stall(ctx, i, stalls, hold_s, fig, seconds):
    ctx.say(ctx.label() + "stall %d/%d of %.1f s: exit: %s underruns, %s drops; longest pass %s; gaps %s %s; worst pitch "
            "from 1 s after the resume %s (without gaps %s); pitch within 0.1%% for a second from %s s after the "
            "resume; load %s%s" % (
                i + 1, stalls, hold_s, fig["underruns"], fig["drops"], ms_text(fig["longest_pass_ms"]),
                fig["gap_count"], fig["gaps"], pct_text(fig["worst_pitch_after_pct"]),
                pct_text(fig["worst_clean_pitch_after_pct"]), fig["pitch_within_0_1pct_after_s"], fig["load"],
                exit_note(fig)))
    ctx.say("    " + pieces_text(fig.get("resume")))
    resume = fig.get("resume")
    if resume:
        pieces = resume["pieces"]
        say_breaks(ctx, fig, [(resume["stopped_at_s"] - 0.005, pieces[1]["at_s"] if len(pieces) > 1
                               else resume["back_at_s"])])
    ctx.say("    pitch per 100 ms from the resume (%%): %s" % " ".join(
        "-" if pct is None else "%+.2f" % pct for _, pct in fig.get("pitch_after_resume") or []))
    if not fig["sound_back_after_resume"]:
        ctx.say("    the sound did not come back: the last sound ends at %s s, the resume was at %.2f s" % (
            None if fig["last_sound_s"] is None else round(fig["last_sound_s"], 2), fig["resumed_at_s"]))
    if not fig["ended"]:
        ctx.say("    the program had not ended %.0f s after its frames were due; it was killed" % (seconds + 60))


def stall_faults(name, f):
    """A stall's run: the program's end, one drop, the sound back, a piece the
    server plays after its silence ending in a fade, the pitch within 0.1% from
    a second after the resume, and the breaks heard apart from the stall's
    against the count."""
    faults = ended_faults(name, f)
    if f["frames"] is None:
        faults.append(name + ": no exit line in the program's log")
    if f["longest_pass_ms"] is None:
        faults.append(name + ": no main-loop pass was timed")
    if f["drops"] is not None and f["drops"] > GOALS["stall_drops"]:
        faults.append("%s: %d drops (goal %d)" % (name, f["drops"], GOALS["stall_drops"]))
    if not f["sound_back_after_resume"]:
        return faults + ["%s: the sound did not come back after the resume (last sound at %s s, resume at %.2f s)" % (
            name, f["last_sound_s"], f["resumed_at_s"])]
    pitch = f["worst_clean_pitch_after_pct"]
    if pitch is None:
        faults.append(name + ": no pitch window from a second after the resume")
    elif abs(pitch) > GOALS["resume_pitch_pct"]:
        faults.append("%s: a pitch %+.2f%% off from a second after the resume (goal %.1f%%)" % (
            name, pitch, GOALS["resume_pitch_pct"]))
    resume = f.get("resume")
    if not resume:
        return faults + [name + ": no silence of the stall's in the recording"]
    # The first piece after the stall's silence is what the server held and plays
    # only then: it begins where that silence meets it (the server's edge), and
    # must end in the program's fade. Later pieces are breaks of their own.
    pieces = resume["pieces"]
    if pieces and pieces[0]["last_step"] > recording_analysis.CLICK_FACTOR:
        faults.append("%s: the %.1f ms piece of sound after the stall's silence ends with a step %.1f times the "
                      "note's steepest" % (name, pieces[0]["ms"], pieces[0]["last_step"]))
    if resume["back_first_step"] is not None and resume["back_first_step"] > recording_analysis.CLICK_FACTOR:
        faults.append("%s: the sound comes back with a step %.1f times the note's steepest" % (
            name, resume["back_first_step"]))
    window_to = pieces[1]["at_s"] if len(pieces) > 1 else resume["back_at_s"]
    return faults + count_faults(name, f, [(resume["stopped_at_s"] - 0.005, window_to)])


# The program counts breaks from its 121st game frame on; a break this close to


def summary(ctx):
    lines = []
    for i, f in enumerate(ctx.results.get("stall", [])):
        resume = f.get("resume") or {}
        lines.append("stall %d: underruns %s, drops %s, longest pass %s, pieces before the sound's return %s, worst "
                     "pitch 1 s after resume %s (without gaps %s), within 0.1%% from %s s after it%s" % (
                         i + 1, f["underruns"], f["drops"], ms_text(f["longest_pass_ms"]),
                         [(p["ms"], p["first_step"], p["last_step"]) for p in resume.get("pieces", [])],
                         pct_text(f["worst_pitch_after_pct"]), pct_text(f["worst_clean_pitch_after_pct"]),
                         f["pitch_within_0_1pct_after_s"],
                         "" if f["sound_back_after_resume"] else "; the sound did not come back"))
    return lines


def check(ctx):
    faults = []
    for i, f in enumerate(ctx.results.get("stall", [])):
        faults += stall_faults("stall %d" % (i + 1), f)
    return faults, []


MODES = {"stall": Mode(lambda ctx: mode_stall(ctx, ctx.args.stalls, ctx.args.seconds, ctx.args.hold, ctx.args.latency),
                       summary, check)}
