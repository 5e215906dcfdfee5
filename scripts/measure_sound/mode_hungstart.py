"""The "hungstart" mode: the program started while the sound server is stopped
for HOLD s: when its first main-loop pass comes, and whether the sound follows
once the server answers again."""
import os
import shutil
import time

import program_run
import recording_analysis
import sound_server
from measuring import Mode, ended_faults, exit_note, main_thread_stack, ms_text, no_summary, release


def mode_hung_start(ctx, hold_s):
    """The program started while the server is stopped: when its first main-loop
    pass comes, how long its passes are meanwhile, and whether the sound comes
    once the server answers again."""
    folder = ctx.run_folder("hung-start")
    server = ctx.server_in(folder)
    busy = program = recorder = None
    try:
        server.start()
        recorder = sound_server.MonitorRecorder(server, os.path.join(folder, "monitor.raw"))
        recorder.start()
        busy = ctx.busy()
        stopped = server.freeze()
        program = program_run.Program(ctx.program, ctx.rom, folder, server, ctx.pass_timer, ctx.cores,
                                      nice=ctx.args.nice)
        stack = None
        if ctx.args.stacks and shutil.which("gdb"):
            time.sleep(hold_s / 2)
            stack = main_thread_stack(program.process.pid)
        time.sleep(max(0.0, hold_s - (time.monotonic() - stopped)))
        resumed = server.thaw()
        time.sleep(4.0)
        program.terminate()
        ended = program.poll_end(10)
        recorder.stop()
        open_until = program.open_pass_until()
        passes, _ = program.passes()
        first = passes[0][0] if passes else None
        while_stopped = [p for p in passes if p[0] < resumed]
        longest, _ = program_run.longest_pass(passes, open_until_s=open_until)
        fig = {
            "server_stopped_s": round(resumed - stopped, 2),
            "first_pass_after_start_s": round(first - program.started_s, 3) if first else None,
            "passes_while_stopped": len(while_stopped),
            "longest_pass_ms": round(longest, 1) if longest is not None else None,
            "ended": ended is not None,
            "returncode": program.returncode,
            "opens_after_resume": len(program.opens(resumed)),
            "sound_after_resume": [p for p in recording_analysis.segments(recorder.path, server.rate,
                                                                          resumed - recorder.started_s)
                                   if p["ms"] >= 100][:3],
            "log": [l for t, l in program.log() if "audio" in l.lower()],
            "slow_main_thread_calls": program.slow_calls(),
        }
        if stack:
            fig["main_thread_stack"] = stack
    finally:
        release(ctx, folder, program, recorder, busy, server)
    ctx.say(ctx.label() + "started with the server stopped (%.1f s): first main-loop pass %s s after the start, %d passes while "
            "stopped, longest pass %s; device opens after the resume %d; sound after the resume %s; SDL calls of 50 ms "
            "or more on the main thread %s%s%s" % (
                fig["server_stopped_s"], fig["first_pass_after_start_s"], fig["passes_while_stopped"],
                ms_text(fig["longest_pass_ms"]), fig["opens_after_resume"],
                [(p["at_s"], p["ms"]) for p in fig["sound_after_resume"]], fig["slow_main_thread_calls"],
                "" if fig["ended"] else "; the program did not end within 10 s of SIGTERM", exit_note(fig)))
    for line in fig["log"] + fig.get("main_thread_stack", []):
        ctx.say("    " + line)
    return fig


def check(ctx):
    faults = []
    if "hungstart" in ctx.results:
        f = ctx.results["hungstart"]
        faults += ended_faults("hungstart", f)
        if f["first_pass_after_start_s"] is None:
            faults.append("hungstart: no main-loop pass was timed")
        if not f["sound_after_resume"]:
            faults.append("hungstart: no sound after the resume")
    return faults, []


def measure(ctx):
    ctx.results["hungstart"] = mode_hung_start(ctx, ctx.args.hold)


MODES = {"hungstart": Mode(measure, no_summary, check)}
