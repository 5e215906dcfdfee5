"""The "latency" mode: for each of --latencies, a run that samples what the
sound server holds of the stream (pactl) and reads the queue the program kept
(its log): the latency heard."""
import re
import statistics
import time

import program_run
import thread_hold
from measuring import Mode, ended_faults, recorded_run

QUEUE_LINE = r"audio: the queue held ([0-9.]+) ms on average"
SPLIT_LINE = r"audio: the backend holds ([0-9.]+) ms, the queue ([0-9.]+) ms"


def mode_latency(ctx, latencies, seconds):
    """What the server holds and the program queues, at each latency."""
    out = {}
    for latency in latencies:
        def during(program, server, recorder):
            samples = []
            start = time.monotonic()
            while time.monotonic() - start < seconds - 1.0:
                if time.monotonic() - start > 2.0:
                    held = thread_hold.server_hold_ms(server)
                    if held is not None:
                        samples.append(held)
                time.sleep(0.037)
            return {"server_hold_ms": samples}
        fig = recorded_run(ctx, "latency-%d" % latency, seconds, latency, during, keep_log=True)
        held = fig.pop("server_hold_ms")
        log = "\n".join(line for _, line in fig.pop("log"))
        queue = re.findall(QUEUE_LINE, log)
        split = re.findall(SPLIT_LINE, log)
        buf = re.findall(program_run.OPEN_LINE.pattern, log)
        fig["latency"] = {
            "buffer_frames": int(buf[-1][2]) if buf else None,
            "server_min_ms": min(held) if held else None,
            "server_mean_ms": statistics.mean(held) if held else None,
            "server_max_ms": max(held) if held else None,
            "server_samples": len(held),
            "asked_backend_ms": float(split[-1][0]) if split else None,
            "queue_target_ms": float(split[-1][1]) if split else float(latency),
            "queue_mean_ms": float(queue[-1]) if queue else None,
        }
        lat = fig["latency"]
        queue_ms = lat["queue_mean_ms"] if lat["queue_mean_ms"] is not None else lat["queue_target_ms"]
        lat["heard_ms"] = None if lat["server_mean_ms"] is None else lat["server_mean_ms"] + queue_ms
        out[str(latency)] = fig
        ctx.say(ctx.label() + "latency %d ms: buffer %s frames; the server holds %s ms (%s samples: lowest %s, highest %s); "
                "the queue %s ms (its target %s); heard about %s ms; gaps %s, clicks %s, exit: %s underruns" % (
                    latency, lat["buffer_frames"], rnd(lat["server_mean_ms"]), lat["server_samples"],
                    rnd(lat["server_min_ms"]), rnd(lat["server_max_ms"]), rnd(lat["queue_mean_ms"]),
                    rnd(lat["queue_target_ms"]), rnd(lat["heard_ms"]), fig["gap_count"], fig["click_count"],
                    fig["underruns"]))
    return out


def rnd(v):
    return "-" if v is None else "%.1f" % v


def summary(ctx):
    lines = []
    for key, f in ctx.results.get("latency", {}).items():
        lat = f["latency"]
        lines.append("latency %s ms: buffer %s, server holds %s ms (lowest %s, highest %s), queue %s ms, heard about %s ms" % (
            key, lat["buffer_frames"], rnd(lat["server_mean_ms"]), rnd(lat["server_min_ms"]),
            rnd(lat["server_max_ms"]), rnd(lat["queue_mean_ms"] if lat["queue_mean_ms"] is not None
                                           else lat["queue_target_ms"]), rnd(lat["heard_ms"])))
    return lines


def check(ctx):
    faults = []
    for key, f in ctx.results.get("latency", {}).items():
        name = "latency " + key
        faults += ended_faults(name, f)
        if not f["latency"]["server_samples"]:
            faults.append(name + ": the server's hold was never read")
    return faults, []


def measure(ctx):
    ctx.results["latency"] = mode_latency(ctx, [int(v) for v in ctx.args.latencies.split(",") if v], 12.0)


MODES = {"latency": Mode(measure, summary, check)}
