"""The "freeze" mode: the sound server stopped (SIGSTOP) while an Audio page
change is sent as real key presses under Xvfb; the longest main-loop pass
must stay short, since the window never waits for the server."""
import shutil
import time

from measuring import GOALS, Mode, desktop_run, each, ended_faults, exit_note, loop_figures, main_thread_stack, ms_text

# Key presses from the first pause-menu entry to each Audio page entry.
PAUSE_TO_AUDIO = ["Down"] * 5 + ["Return"]
AUDIO_ITEMS = {"device": (2, "Right"), "latency": (3, "Right"), "reopen": (5, "Return")}


def freeze_action(ctx, action, hold_s):
    downs, key = AUDIO_ITEMS[action]

    def act(program, server, desktop, window, recorder):
        desktop.keys(window, "Escape", *PAUSE_TO_AUDIO, *(["Down"] * downs))
        time.sleep(0.5)
        before = len(program.opens())
        stopped = server.freeze()
        time.sleep(0.2)
        pressed = desktop.keys(window, key)
        stack = None
        if ctx.args.stacks and shutil.which("gdb"):
            time.sleep(min(2.0, hold_s / 2))
            stack = main_thread_stack(program.process.pid)
        time.sleep(max(0.0, hold_s - (time.monotonic() - pressed)))
        resumed = server.thaw()
        time.sleep(3.0)
        fig = loop_figures(program, stopped, None)
        at = fig.pop("longest_pass_at_s")
        fig["pass_ended_after_resume_ms"] = round(
            (at + fig["longest_pass_ms"] / 1000.0 - resumed) * 1000.0, 1) if at is not None else None
        fig["opens_after_key"] = len(program.opens()) - before
        fig["slow_main_thread_calls"] = program.slow_calls(stopped)
        if stack:
            fig["main_thread_stack"] = stack
        fig["server_stopped_s"] = round(resumed - stopped, 2)
        fig["key_after_stop_s"] = round(pressed - stopped, 2)
        program.terminate()
        fig["ended"] = program.poll_end(10) is not None
        fig["returncode"] = program.returncode
        return fig

    return desktop_run(ctx, "freeze-" + action, act)


def mode_freeze(ctx, actions, hold_s):
    return each(ctx, actions, lambda action: freeze_action(ctx, action, hold_s), lambda action, fig: (
        "freeze %s: server stopped %.1f s; longest main-loop pass %s (ended %s ms after the resume); "
        "device opens after the key %d; SDL calls of 50 ms or more on the main thread %s%s%s%s" % (
            action, fig["server_stopped_s"], ms_text(fig["longest_pass_ms"]), fig["pass_ended_after_resume_ms"],
            fig["opens_after_key"], fig["slow_main_thread_calls"],
            "" if fig["ended"] else "; the program did not end within 10 s of SIGTERM", exit_note(fig),
                                             "".join("\n    " + f for f in fig.get("main_thread_stack", [])))))


def summary(ctx):
    return ["server stopped %.1f s during %s: longest pass %s" % (
        fig["server_stopped_s"], action, ms_text(fig["longest_pass_ms"]))
        for action, fig in ctx.results.get("freeze", {}).items()]


def check(ctx):
    faults = []
    for action, f in ctx.results.get("freeze", {}).items():
        name = "freeze " + action
        if f["longest_pass_ms"] is None:
            faults.append(name + ": no main-loop pass was timed from the server's stop on")
        elif f["longest_pass_ms"] > GOALS["freeze_pass_ms"]:
            faults.append("%s: a main-loop pass of %.1f ms (goal %.0f)" % (name, f["longest_pass_ms"],
                                                                          GOALS["freeze_pass_ms"]))
        faults += ended_faults(name, f)
    return faults, []


def measure(ctx):
    ctx.results["freeze"] = mode_freeze(ctx, [a for a in ctx.args.actions.split(",") if a], ctx.args.hold)


MODES = {"freeze": Mode(measure, summary, check)}
