"""The "noserver" mode: SDL's pulseaudio driver with no sound server at all; a
real key must still reach the program and the window's close must end it."""
import os
import time

import program_run
from measuring import GOALS, Mode, ended_faults, no_summary, release


NO_SERVER_KEYS_AFTER_S = 15.0


def mode_no_server(ctx):
    """SDL's pulseaudio driver with no server to reach: the program starts silent
    and retries (each retry starts SDL's audio again); 15 s in, a real F12
    (a screenshot) must still reach it, and the window's close must end it."""
    folder = ctx.run_folder("noserver")
    server = ctx.server_in(folder)  # never started
    desktop = program = None
    try:
        desktop = program_run.Desktop(folder)
        program = program_run.Program(ctx.program, ctx.rom, folder, server, ctx.pass_timer, ctx.cores,
                                      video="x11", display=desktop.display, nice=ctx.args.nice)
        window = desktop.window_of(program.process.pid)
        time.sleep(max(0.0, NO_SERVER_KEYS_AFTER_S - (time.monotonic() - program.started_s)))
        shots = os.path.join(folder, "data", "Brindlewood", "Vashmere", "screenshots")
        desktop.keys(window, "F12")
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not (os.path.isdir(shots) and os.listdir(shots)):
            time.sleep(0.05)
        key_arrived = os.path.isdir(shots) and bool(os.listdir(shots))
        asked = desktop.close_window(window)
        ended = program.poll_end(10)
        log = [line for _, line in program.log()]
        fig = {
            "keys_after_s": NO_SERVER_KEYS_AFTER_S,
            "key_arrived": key_arrived,
            "process_end_after_close_s": round(ended - asked, 3) if ended else None,
            "ended": ended is not None,
            "returncode": program.returncode,
            "audio_disabled_lines": sum(1 for line in log if "udio disabled" in line),
            "restarts_seen": sum(1 for line in log if "ALSA" in line),
        }
        ctx.say(ctx.label() + "no server: F12 %.0f s after the start %s; the window's close ended the process after %s s; "
                "\"Audio disabled\" said %d times" % (
                    NO_SERVER_KEYS_AFTER_S, "arrived (a screenshot)" if key_arrived else "did NOT arrive",
                    fig["process_end_after_close_s"], fig["audio_disabled_lines"]))
        return fig
    finally:
        release(ctx, folder, program, desktop, server)


def check(ctx):
    faults = []
    if "noserver" in ctx.results:
        f = ctx.results["noserver"]
        faults += ended_faults("noserver", f)
        if not f["key_arrived"]:
            faults.append("noserver: a key %.0f s after the start did not arrive" % f["keys_after_s"])
        if f["process_end_after_close_s"] is None or f["process_end_after_close_s"] > GOALS["close_s"]:
            faults.append("noserver: the window's close did not end the process within %.0f s" % GOALS["close_s"])
    return faults, []


def measure(ctx):
    ctx.results["noserver"] = mode_no_server(ctx)


MODES = {"noserver": Mode(measure, no_summary, check)}
