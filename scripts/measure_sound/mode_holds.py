"""The "holds" mode: SDL's audio thread, the main loop or the sound server held
off its core by a SCHED_FIFO spinner (chrt, as root) for each of --hold-ms,
HOLD_TIMES times: the breaks heard against the program's count of them."""
import time

import thread_hold
from measuring import GOALS, Mode, count_faults, ended_faults, recorded_run, say_breaks, sound_faults

HOLD_TIMES = 5
HOLD_APART_S = 2.0
HOLD_TARGETS = ("audio", "main")
HOLD_CHOICES = HOLD_TARGETS + ("server",)


def mode_holds(ctx, holds_ms, latency_ms, targets=HOLD_TARGETS):
    """Each thread held off its core for each length, HOLD_TIMES times."""
    missing = thread_hold.tools_missing()
    if missing or len(ctx.cores) < 2:
        raise RuntimeError("holds needs chrt and taskset and two cores for the program")
    unknown = [t for t in targets if t not in HOLD_CHOICES]
    if unknown:
        raise RuntimeError("holds: no such thread to hold: %s (%s)" % (", ".join(unknown), ", ".join(HOLD_CHOICES)))
    spinner = thread_hold.build_spinner(ctx.work)
    alone, other = ctx.cores[1], ctx.cores[0]
    out = {}
    for target in targets:
        for ms in holds_ms:
            def during(program, server, recorder, target=target, ms=ms):
                if target == "server":
                    # The server alone on the held core, the program on the other.
                    tid = thread_hold.pin_process(server.process.pid, alone) and thread_hold.pin_process(
                        program.process.pid, other)
                else:
                    tid = thread_hold.pin_alone(program.process.pid, target, alone, other)
                time.sleep(2.5)  # past the start
                for _ in range(HOLD_TIMES if tid else 0):
                    thread_hold.hold_core(spinner, alone, ms)
                    time.sleep(HOLD_APART_S)
                return {"pinned": tid is not None}
            seconds = 3.0 + HOLD_TIMES * (HOLD_APART_S + ms / 1000.0) + 1.0
            fig = recorded_run(ctx, "hold-%s-%d" % (target, ms), seconds, latency_ms, during)
            out["%s %d" % (target, ms)] = fig
            ctx.say(ctx.label() + "%s thread held %d ms x %d: gaps %s %s, clicks %s, exit: %s underruns, %s drops; "
                    "server underruns %s; load %s%s" % (
                        target, ms, HOLD_TIMES, fig["gap_count"], fig["gaps"], fig["click_count"], fig["underruns"],
                        fig["drops"], fig["server_underruns"], fig["load"],
                        "" if fig["pinned"] else "; the thread was not found, nothing was held"))
            say_breaks(ctx, fig)
    return out


def summary(ctx):
    return ["%s thread held %s ms x %d: gaps %s (longest %.1f ms), clicks %s, exit-line underruns %s, drops %s" % (
        key.split()[0], key.split()[1], HOLD_TIMES, f["gap_count"], f["longest_gap_ms"] or 0, f["click_count"],
        f["underruns"], f["drops"]) for key, f in ctx.results.get("holds", {}).items()]


def check(ctx):
    faults = []
    for key, f in ctx.results.get("holds", {}).items():
        name = "hold " + key
        faults += ended_faults(name, f)
        if not f.get("pinned"):
            faults.append(name + ": the thread was not found, nothing was held")
        else:
            faults += count_faults(name, f)
            if int(key.split()[1]) <= GOALS["hold_clean_ms"]:
                faults += sound_faults(name, f)
    return faults, []


def measure(ctx):
    ctx.results["holds"] = mode_holds(ctx, [int(v) for v in ctx.args.hold_ms.split(",") if v], ctx.args.latency,
                                      [t for t in ctx.args.hold_threads.split(",") if t])


MODES = {"holds": Mode(measure, summary, check)}
