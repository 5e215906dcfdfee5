"""The "menu" mode: the menu opened during play and closed again with real key
presses: the sound's stretches around it, with their fades and steps."""
import time

import recording_analysis
from measuring import Mode, desktop_run, ended_faults, exit_note, no_summary


def mode_menu(ctx):
    """The menu opened during play and closed again: how the sound ends at the
    open and starts again at the close (a fade, or a cut; a stale piece)."""

    def act(program, server, desktop, window, recorder):
        opened = desktop.keys(window, "Escape") - recorder.started_s
        time.sleep(1.5)
        closed = desktop.keys(window, "Escape") - recorder.started_s
        time.sleep(2.0)
        program.terminate()
        ended = program.poll_end(10)
        time.sleep(0.3)
        recorder.stop()
        parts = recording_analysis.segments(recorder.path, server.rate, max(0.0, opened - 1.0))
        fig = {"menu_opened_s": round(opened, 3), "menu_closed_s": round(closed, 3), "segments": parts,
               "ended": ended is not None, "returncode": program.returncode}
        # The game's sound after the close: how long after the key it is heard
        # (the queue and the server's buffer, plus the recording's own lag), and
        # any short piece before it (sound left over from before the open).
        after = [p for p in parts if p["at_s"] >= closed - 0.05]
        new = next((p for p in after if p["ms"] >= 100), None)
        fig["sound_back_after_close_ms"] = round(1000.0 * (new["at_s"] - closed), 1) if new else None
        fig["pieces_before_it"] = [p for p in after if new and p["at_s"] < new["at_s"]]
        return fig

    fig = desktop_run(ctx, "menu", act, record=True)
    ctx.say(ctx.label() + "menu opened at %.2f s, closed at %.2f s (recording time; the sound reaches the recording some tens of "
            "ms later); the sound's stretches from a second before the open (at, ms, rise ms, fall ms, first and "
            "last step as a share of the sine's steepest):" % (fig["menu_opened_s"], fig["menu_closed_s"]))
    for p in fig["segments"]:
        ctx.say("    %8.3f s %8.1f ms  rise %s  fall %s  steps %s / %s" % (
            p["at_s"], p["ms"], p["rise_ms"], p["fall_ms"], p["first_step"], p["last_step"]))
    ctx.say("    the game's sound back %s ms after the close key, %d short piece(s) before it%s%s" % (
        fig["sound_back_after_close_ms"], len(fig["pieces_before_it"]),
        "" if fig["ended"] else "; the program did not end within 10 s of SIGTERM", exit_note(fig)))
    return fig


def check(ctx):
    faults = []
    if "menu" in ctx.results:
        faults += ended_faults("menu", ctx.results["menu"])
        if ctx.results["menu"]["sound_back_after_close_ms"] is None:
            faults.append("menu: the game's sound did not come back after the menu was closed")
    return faults, []


def measure(ctx):
    ctx.results["menu"] = mode_menu(ctx)


MODES = {"menu": Mode(measure, no_summary, check)}
