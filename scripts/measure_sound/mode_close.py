"""The "close" mode: the sound server stopped, then the window closed
(WM_DELETE_WINDOW) and, in a second run, SIGTERM; the process must end within
GOALS["close_s"] all the same."""
import time

from measuring import GOALS, Mode, desktop_run, each, ended_faults, exit_note


def close_run(ctx, by, limit_s):
    def act(program, server, desktop, window, recorder):
        stopped = server.freeze()
        time.sleep(0.5)
        asked = desktop.close_window(window) if by == "window" else program.terminate()
        ended = program.poll_end(limit_s)
        resumed = None
        if ended is None:
            resumed = server.thaw()
            ended = program.poll_end(20)
        exit_line = program.wait_for_line(r"exit: ", 0)
        passes, end = program.passes()
        fig = {
            "server_stopped_before_s": round(asked - stopped, 2),
            "exit_line_after_s": round(exit_line[0] - asked, 3) if exit_line else None,
            "process_end_after_s": round(ended - asked, 3) if ended else None,
            "ended_while_server_stopped": resumed is None and ended is not None,
            "ended_after_resume_s": round(ended - resumed, 3) if (ended and resumed) else None,
            "pass_timer_end_after_s": round(end[0] - asked, 3) if end else None,
            "slow_main_thread_calls": program.slow_calls(asked),
            "returncode": program.returncode,
            "ended": ended is not None,
        }
        if not ended:
            fig["process_end_after_s"] = ">%.0f" % (limit_s + 20)
        return fig

    return desktop_run(ctx, "close-" + by, act)


def mode_close(ctx, ways, limit_s):
    return each(ctx, ways, lambda by: close_run(ctx, by, limit_s), lambda by, fig: (
        "close by %s with the server stopped: exit line after %s s, process end after %s s%s%s" % (
            by, fig["exit_line_after_s"], fig["process_end_after_s"],
            "" if fig["ended_while_server_stopped"] else
            " (only after the server was resumed at %.0f s: %s s later)" % (limit_s, fig["ended_after_resume_s"]),
            exit_note(fig))))


def summary(ctx):
    return ["close by %s, server stopped: process end after %s s" % (by, fig["process_end_after_s"])
            for by, fig in ctx.results.get("close", {}).items()]


def check(ctx):
    faults = []
    for by, f in ctx.results.get("close", {}).items():
        name = "close by " + by
        faults += ended_faults(name, f)
        if f["exit_line_after_s"] is None:
            faults.append(name + ": no exit line in the program's log")
        end = f.get("process_end_after_s")
        if isinstance(end, (int, float)) and end > GOALS["close_s"]:
            faults.append("%s: the process ended %.2f s after the close (goal %.1f s)" % (name, end, GOALS["close_s"]))
        if not f.get("ended_while_server_stopped"):
            faults.append(name + ": the process did not end while the server was stopped")
    return faults, []


def measure(ctx):
    ctx.results["close"] = mode_close(ctx, [b for b in ctx.args.close_by.split(",") if b], ctx.args.close_limit)


MODES = {"close": Mode(measure, summary, check)}
