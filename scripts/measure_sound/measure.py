"""Measures the program's sound on a real sound server: a private PulseAudio
server with a 48 kHz null sink, its monitor recorded with parec, the program on
the sound test set (vashmere-sound-demo.zip) on two cores of its own, optionally
with CPU-bound busy loops on the machine's other cores.

Modes (several may be given; "report" is all of them with the counts below):
  record   N recorded runs of SECONDS each: gaps, clicks, splices (a period of
           the tone cut short or drawn out, with no gap), the worst 100 ms pitch
           window after the first second, the exit line's underruns and drops,
           the server's underruns, the longest main-loop pass after start-up
  starts   N short recorded starts: drops (and gaps) of the start
  freeze   the server stopped (SIGSTOP) for HOLD s while a Latency change, an
           Output Device change and a Reopen are sent as real key presses
           (Xvfb, xdotool): the longest main-loop pass
  close    the server stopped, then the window closed (WM_DELETE_WINDOW) and,
           in a second run, SIGTERM: the time to the end of the process
  stall    the server stopped for HOLD s during play, in --stalls runs: drops
           and underruns, the longest pass, gaps, the pieces of sound heard
           between the stall's silence and the sound's return (with their
           first and last steps), the pitch of every 100 ms for 6 s after the
           resume and the worst window from one second after it
  menu     the menu opened during play and closed again (real key presses):
           the sound's stretches around it, with their fades and steps
  hungstart the program started while the server is stopped for HOLD s: when
           its first main-loop pass comes, and whether the sound follows
  holds    SDL's audio thread, then the main loop (or the sound server, the
           program on its other core), pinned alone on one of the program's
           cores and held off it by a SCHED_FIFO spinner for each of
           --hold-ms, five times 2 s apart (chrt, as root): gaps, clicks, the
           exit line's underruns and drops
  noserver SDL's pulseaudio driver with no server at all: a real F12 15 s
           after the start (a screenshot), then the window's close: whether
           the key arrived and how soon the process ended
  latency  for each of --latencies, a run that samples what the server holds
           of the stream (pactl list sink-inputs: buffer and sink latency) and
           reads the queue the program kept (its log): the latency heard

Every recorded run's breaks are held against the program's count (the exit
line's underruns): each gap, and each splice away from a gap, from the
program's 121st frame on (it counts from there), outside a stall's window
(which its drop stands for). Breaks near an underrun the server logged of its
own may go either way: a server late for its own reasons shows to the program
only where SDL's thread took late.

The longest main-loop pass is measured from outside: pass_timer.c, loaded with
LD_PRELOAD, stamps every call of SDL_GetMouseState, which the main loop makes
once at the start of each pass.
"""
import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache files beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import program_run  # noqa: E402
import recording_analysis  # noqa: E402
import sound_server  # noqa: E402
import thread_hold  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Key presses from the first pause-menu entry to each Audio page entry.
PAUSE_TO_AUDIO = ["Down"] * 5 + ["Return"]
AUDIO_ITEMS = {"device": (2, "Right"), "latency": (3, "Right"), "reopen": (5, "Return")}
START_UP_S = 2.0  # passes before this much time after the first one are the start's
# A recorded run whose game ran slower than this share of real time ran slow: on
# a host that did not give the program its cores (HOST_LATE_MS) its sound is not
# judged by --check, and where the host did, that is the program's fault.
KEPT_UP_SPEED = 0.9
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# The exit code where nothing could be judged (a tool missing, a host that did not
# keep up): what a test runner reads as skipped.
NOT_JUDGED = 77


def programs_to_measure(args):
    """The programs given, each checked to be there."""
    programs = args.program or [os.environ.get("VASHMERE_PROGRAM") or os.path.join(
        REPO, "build", "release", "frontend", "vashmere")]
    programs = [os.path.abspath(p) for p in programs]
    for program in programs:
        if not os.access(program, os.X_OK):
            raise RuntimeError("no program at %s (build it, or give --program / VASHMERE_PROGRAM)" % program)
    return programs


class Context:
    def __init__(self, args, programs, work):
        self.args = args
        self.work = work
        os.makedirs(self.work, exist_ok=True)
        self.pass_timer = program_run.build_pass_timer(self.work)
        self.programs = programs
        self.program = self.programs[0]
        self.rom = args.set or self._build_set()
        all_cores = sorted(os.sched_getaffinity(0))
        self.cores = [int(c) for c in args.cores.split(",")] if args.cores else all_cores[:2]
        self.server_cores = [int(c) for c in args.server_cores.split(",")] if args.server_cores else None
        self.others = [c for c in all_cores if c not in self.cores and c not in (self.server_cores or [])]
        self.runs = 0
        self.results_of = {p: {} for p in self.programs}

    @property
    def results(self):
        """The figures of the program measured now."""
        return self.results_of[self.program]

    def label(self):
        """The program's name in the report: its work tree's folder where it is in one."""
        if len(self.programs) < 2:
            return ""
        head = self.program.split(os.sep + "build" + os.sep)[0]
        return "[%s] " % os.path.basename(head)

    def _build_set(self):
        tool = os.environ.get("VASHMERE_SOUND_SET_TOOL") or os.path.join(
            os.path.dirname(os.path.dirname(self.program)), "tests", "frontend", "sound_demo_set")
        if not os.access(tool, os.X_OK):
            raise RuntimeError("no sound_demo_set at %s (build the target sound_demo_set, or give --set)" % tool)
        out = os.path.join(self.work, "vashmere-sound-demo.zip")
        subprocess.run([tool, out], check=True, stdout=subprocess.DEVNULL)
        return out

    def run_folder(self, name):
        self.runs += 1
        d = os.path.join(self.work, "%02d-%s" % (self.runs, name))
        os.makedirs(d, exist_ok=True)
        return d

    def settings(self, folder, latency_ms):
        """A settings file with the latency, in the run's fresh data folder."""
        if not latency_ms:
            return
        data = os.path.join(folder, "data", "Brindlewood", "Vashmere")
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, "settings.ini"), "w") as f:
            f.write("[audio]\nlatency_ms = %d\n" % latency_ms)

    def server_in(self, folder):
        """The run's private sound server, on --server-cores where given."""
        return sound_server.PrivateServer(os.path.join(folder, "server"), cores=self.server_cores)

    def busy(self):
        return program_run.BusyLoops(self.args.busy, self.others)

    def say(self, text):
        print(text, flush=True)


def load_average():
    """The machine's 1-minute load: how busy the host was beside the busy loops."""
    try:
        with open("/proc/loadavg") as f:
            return float(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def loop_figures(program, from_s=None, to_s=None):
    # Where the open pass ends is taken before the passes are read: a pass logged
    # in between is then among them and not counted twice.
    open_until = program.open_pass_until()
    passes, end = program.passes()
    if from_s is None and passes:
        from_s = passes[0][0] + START_UP_S
    ms, at = program_run.longest_pass(passes, from_s, to_s, open_until)
    return {"longest_pass_ms": round(ms, 1) if ms is not None else None, "longest_pass_at_s": at,
            "passes": len(passes)}


def game_speed(program, frames):
    """The game's frames over the time its main loop ran them, as a share of real
    time (about 1 on a host that kept up), or None."""
    passes, _ = program.passes()
    if not frames or not passes:
        return None
    ran_s = passes[-1][0] + passes[-1][1] / 1000.0 - passes[0][0]
    return round(frames / program_run.GAME_FPS / ran_s, 3) if ran_s > 0 else None


def ms_text(ms):
    return "not measured" if ms is None else "%.1f ms" % ms


def pct_text(pct):
    return "not measured" if pct is None else "%+.2f%%" % pct


def worst_pct_text(values):
    """The value farthest from 0 among those measured."""
    measured = [v for v in values if v is not None]
    return pct_text(max(measured, key=abs) if measured else None)


def exit_note(fig):
    """The program's return code where it is not 0 (negative: the signal that ended it)."""
    code = fig.get("returncode")
    return "; the program's return code %d" % code if code else ""


def release(ctx, folder, program, *others):
    """Ends what a run started, the program first, and removes its folder unless
    kept. One that fails to end does not keep the others running."""
    enders = ([program.kill] if program else []) + [o.close for o in others if o]
    error = None
    for end in enders:
        try:
            end()
        except Exception as e:  # noqa: BLE001 - the others still must end
            error = error or e
    if not ctx.args.keep:
        shutil.rmtree(folder, ignore_errors=True)
    if error:
        raise error


def recorded_run(ctx, name, seconds, latency_ms=0, during=None, keep_log=False):
    """One recorded run with the program's own --frames end. during(program,
    server, recorder) runs while it plays and returns extra figures; keep_log
    adds the program's log lines ("log")."""
    folder = ctx.run_folder(name)
    server = ctx.server_in(folder)
    busy = program = recorder = probe = None
    try:
        server.start()
        recorder = sound_server.MonitorRecorder(server, os.path.join(folder, "monitor.raw"))
        recorder.start()
        offset = server.log_size()
        ctx.settings(folder, latency_ms)
        busy = ctx.busy()
        probe = thread_hold.HostProbe(ctx.work, ctx.cores)
        time.sleep(0.3)  # the loops at full speed before the program starts
        frames = int(round(seconds * program_run.GAME_FPS))
        program = program_run.Program(ctx.program, ctx.rom, folder, server, ctx.pass_timer, ctx.cores, frames,
                                      nice=ctx.args.nice)
        extra = during(program, server, recorder) if during else {}
        ended = program.wait(seconds + 60)
        if ended is None:
            program.kill()
        time.sleep(0.4)
        recorder.stop()
        busy.close()
        busy = None
        fig = {"ended": ended is not None, "returncode": program.returncode, "host_late_ms": probe.close()}
        probe = None
        ex = program.exit_figures()
        fig.update(frames=ex[0], underruns=ex[1], drops=ex[2]) if ex else fig.update(frames=None, underruns=None,
                                                                                      drops=None)
        fig["game_speed"] = game_speed(program, fig["frames"])
        fig["server_underruns"] = server.underruns_since(offset)
        fig["server_underruns_at_s"] = [round(t - recorder.started_s, 3) for t in server.underrun_times_since(offset)]
        fig.update(loop_figures(program))
        judge = extra.pop("judge_pitch_from_s", None)
        if judge is not None:
            judge -= recorder.started_s
        a = recording_analysis.analyse(recorder.path, server.rate, judge)
        fig.update({k: a.get(k) for k in ("sound_s", "gap_count", "longest_gap_ms", "click_count", "splice_count",
                                          "worst_pitch_pct", "worst_pitch_at_s", "pitch_median_hz", "median_vs_set_note_pct",
                                          "pitch_windows_over_0_3pct", "worst_clean_pitch_pct",
                                          "worst_pitch_after_pct", "worst_clean_pitch_after_pct",
                                          "pitch_within_0_1pct_after_s", "last_sound_s", "sound_back_after_resume",
                                          "first_sound_s", "pitch_after_resume")})
        fig["load"] = load_average()
        fig["gaps"] = [(round(g["at_s"], 3), round(g["ms"], 1)) for g in a.get("gaps", [])]
        fig["clicks_at_s"] = [round(c, 3) for c in a.get("clicks", [])]
        fig["splices_at_s"] = a.get("splices", [])
        if "stopped_at_s" in extra and "resumed_at_s" in extra:
            fig["resume"] = recording_analysis.resume_pieces(recorder.path, server.rate, extra["stopped_at_s"],
                                                             extra["resumed_at_s"])
        fig.update(extra)
        if keep_log:
            fig["log"] = program.log()
        return fig
    finally:
        if probe:
            probe.close()
        release(ctx, folder, program, recorder, busy, server)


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


def say_breaks(ctx, fig, windows=()):
    """The breaks heard that the count should hold, against the count."""
    sure, either = heard_breaks(fig, windows)
    if sure or either or fig.get("underruns"):
        ctx.say("    breaks heard from the program's 121st frame: %d at %s s%s; counted %s; the server's own "
                "underruns at %s s" % (len(sure), sure, " (%d more that may go either way at %s s)" % (
                    len(either), either) if either else "", fig.get("underruns"), fig.get("server_underruns_at_s")))


def desktop_run(ctx, name, act, record=False):
    """The program under Xvfb (real key events), playing; act(program, server,
    desktop, window, recorder) does the measurement and returns its figures."""
    folder = ctx.run_folder(name)
    server = ctx.server_in(folder)
    desktop = busy = program = recorder = None
    try:
        server.start()
        if record:
            recorder = sound_server.MonitorRecorder(server, os.path.join(folder, "monitor.raw"))
            recorder.start()
        desktop = program_run.Desktop(folder)
        busy = ctx.busy()
        program = program_run.Program(ctx.program, ctx.rom, folder, server, ctx.pass_timer, ctx.cores,
                                      video="x11", display=desktop.display, nice=ctx.args.nice)
        window = desktop.window_of(program.process.pid)
        if not program.wait_for_line(r"ROM loaded", 30):
            raise RuntimeError("the program did not load the set:\n" + "\n".join(l for _, l in program.log()))
        time.sleep(2.0)  # playing, past the start
        return act(program, server, desktop, window, recorder)
    finally:
        release(ctx, folder, program, recorder, busy, desktop, server)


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


def each(ctx, names, run, describe):
    """run(name) for each name, each result said as describe(name, figures) gives it."""
    out = {}
    for name in names:
        out[name] = run(name)
        ctx.say(ctx.label() + describe(name, out[name]))
    return out


def main_thread_stack(pid, frames=14):
    """Where the program's main thread is now (gdb attaches for a moment)."""
    r = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread 1", "-ex", "bt %d" % frames],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    return [line for line in r.stdout.splitlines() if line.startswith("#")]


def mode_freeze(ctx, actions, hold_s):
    return each(ctx, actions, lambda action: freeze_action(ctx, action, hold_s), lambda action, fig: (
        "freeze %s: server stopped %.1f s; longest main-loop pass %s (ended %s ms after the resume); "
        "device opens after the key %d; SDL calls of 50 ms or more on the main thread %s%s%s%s" % (
            action, fig["server_stopped_s"], ms_text(fig["longest_pass_ms"]), fig["pass_ended_after_resume_ms"],
            fig["opens_after_key"], fig["slow_main_thread_calls"],
            "" if fig["ended"] else "; the program did not end within 10 s of SIGTERM", exit_note(fig),
                                             "".join("\n    " + f for f in fig.get("main_thread_stack", [])))))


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


HOLD_TIMES = 5
HOLD_APART_S = 2.0
HOLD_TARGETS = ("audio", "main")
HOLD_CHOICES = HOLD_TARGETS + ("server",)
QUEUE_LINE = r"audio: the queue held ([0-9.]+) ms on average"
SPLIT_LINE = r"audio: the backend holds ([0-9.]+) ms, the queue ([0-9.]+) ms"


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
    r = ctx.results
    lines = []
    if "record" in r:
        runs = r["record"]
        lines.append("recorded %d x %.0f s at %s latency, %d busy loops: runs with gaps %d/%d, gaps %s, longest %.1f ms; "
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
                                     default=None))))
    if "starts" in r:
        runs = r["starts"]
        lines.append("loaded starts %d: drops %s (starts with a drop %d), gaps %s" % (
            len(runs), [f["drops"] for f in runs], sum(1 for f in runs if f["drops"]), [f["gap_count"] for f in runs]))
    if "freeze" in r:
        for action, fig in r["freeze"].items():
            lines.append("server stopped %.1f s during %s: longest pass %s" % (
                fig["server_stopped_s"], action, ms_text(fig["longest_pass_ms"])))
    if "close" in r:
        for by, fig in r["close"].items():
            lines.append("close by %s, server stopped: process end after %s s" % (by, fig["process_end_after_s"]))
    for i, f in enumerate(r.get("stall", [])):
        resume = f.get("resume") or {}
        lines.append("stall %d: underruns %s, drops %s, longest pass %s, pieces before the sound's return %s, worst "
                     "pitch 1 s after resume %s (without gaps %s), within 0.1%% from %s s after it%s" % (
                         i + 1, f["underruns"], f["drops"], ms_text(f["longest_pass_ms"]),
                         [(p["ms"], p["first_step"], p["last_step"]) for p in resume.get("pieces", [])],
                         pct_text(f["worst_pitch_after_pct"]), pct_text(f["worst_clean_pitch_after_pct"]),
                         f["pitch_within_0_1pct_after_s"],
                         "" if f["sound_back_after_resume"] else "; the sound did not come back"))
    for key, f in r.get("holds", {}).items():
        lines.append("%s thread held %s ms x %d: gaps %s (longest %.1f ms), clicks %s, exit-line underruns %s, drops %s" % (
            key.split()[0], key.split()[1], HOLD_TIMES, f["gap_count"], f["longest_gap_ms"] or 0, f["click_count"],
            f["underruns"], f["drops"]))
    for key, f in r.get("latency", {}).items():
        lat = f["latency"]
        lines.append("latency %s ms: buffer %s, server holds %s ms (lowest %s, highest %s), queue %s ms, heard about %s ms" % (
            key, lat["buffer_frames"], rnd(lat["server_mean_ms"]), rnd(lat["server_min_ms"]),
            rnd(lat["server_max_ms"]), rnd(lat["queue_mean_ms"] if lat["queue_mean_ms"] is not None
                                           else lat["queue_target_ms"]), rnd(lat["heard_ms"])))
    if r:
        pitches = [f["pitch_median_hz"] for f in r.get("record", []) if f["pitch_median_hz"]]
        ctx.say("== summary (median pitch %s Hz)" % (round(statistics.median(pitches), 2) if pitches else "-"))
    for line in lines:
        ctx.say(line)


def ended_faults(name, f):
    """A program that did not end, or ended with a fault of its own (a crash on a
    close would otherwise read as a quick end)."""
    if not f.get("ended"):
        return [name + ": the program did not end"]
    if f.get("returncode"):
        return ["%s: the program's return code %d" % (name, f["returncode"])]
    return []


# What each mode's figures are held to by --check.
GOALS = {
    "close_s": 3.0,           # the window closed (or SIGTERM) with the server stopped: the process ends
    "freeze_pass_ms": 50.0,   # the longest main-loop pass while the server is stopped
    "stall_drops": 1,         # a stall, however long
    "resume_pitch_pct": 0.1,  # the pitch from a second after a stall's resume
    "hold_clean_ms": 30,      # holds of a thread this long or shorter leave no gap and no click
}
# A host that kept the program's cores from a 1 ms sleeper for longer than this
# did not give the program its cores: a slow run there is not the program's.
HOST_LATE_MS = 50.0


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
# that start, or to an underrun the server logged of its own, may go either way.
COUNT_FROM_FRAME = 120
COUNT_SLACK_S = 0.2
SERVER_NEAR_S = 0.05


def heard_breaks(f, windows=()):
    """The breaks a listener hears in a run that the program's count should hold:
    each gap, and each splice away from the gaps (a gap under a millisecond joins
    two periods into one), from the program's 121st frame on and outside the
    windows given (a stall's, which its drop stands for). Returns (sure, either):
    those the count must hold, and those it may: near the start of the count,
    and where the server logged an underrun of its own (a server late for its
    own reasons, which the program can tell only where SDL's thread took late)."""
    first = f.get("first_sound_s")
    if first is None:
        return [], []
    count_from = first + COUNT_FROM_FRAME / program_run.GAME_FPS
    gaps = [g[0] for g in f.get("gaps", [])]
    times = gaps + [t for t in f.get("splices_at_s", []) if all(abs(t - g) > 0.01 for g in gaps)]
    sure, either = [], []
    for t in sorted(times):
        if t < count_from - COUNT_SLACK_S or any(a <= t <= b for a, b in windows):
            continue
        servers = any(abs(t - u) <= SERVER_NEAR_S for u in f.get("server_underruns_at_s", []))
        (either if servers or t < count_from + COUNT_SLACK_S else sure).append(round(t, 3))
    return sure, either


def count_faults(name, f, windows=()):
    """Where the breaks heard and the program's count of them differ."""
    counted = f.get("underruns")
    if counted is None:
        return []
    sure, either = heard_breaks(f, windows)
    if len(sure) <= counted <= len(sure) + len(either):
        return []
    return ["%s: %d breaks heard at %s s%s, the program counted %d" % (
        name, len(sure), sure, " (and %d that may go either way at %s s)" % (len(either), either) if either else "",
        counted)]


def sound_faults(name, f):
    """Gaps, clicks and drops heard or counted in a run that is judged."""
    faults = []
    if f.get("gap_count"):
        faults.append("%s: %d gaps %s" % (name, f["gap_count"], f.get("gaps")))
    if f.get("click_count"):
        faults.append("%s: %d clicks" % (name, f["click_count"]))
    if f.get("drops"):
        faults.append("%s: %d drops" % (name, f["drops"]))
    return faults


def host_kept_up(f):
    """Whether the host gave the program its cores during a run: only a run where
    it did not may go unjudged for being slow."""
    late = f.get("host_late_ms")
    return late is not None and late <= HOST_LATE_MS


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


def check_one_by_one(r):
    """The faults of the modes that measure one program at a time: each must have
    seen the main loop's passes where it times them, the program's end, and the
    sound back where the mode expects it."""
    faults = []
    for action, f in r.get("freeze", {}).items():
        name = "freeze " + action
        if f["longest_pass_ms"] is None:
            faults.append(name + ": no main-loop pass was timed from the server's stop on")
        elif f["longest_pass_ms"] > GOALS["freeze_pass_ms"]:
            faults.append("%s: a main-loop pass of %.1f ms (goal %.0f)" % (name, f["longest_pass_ms"],
                                                                          GOALS["freeze_pass_ms"]))
        faults += ended_faults(name, f)
    for by, f in r.get("close", {}).items():
        name = "close by " + by
        faults += ended_faults(name, f)
        if f["exit_line_after_s"] is None:
            faults.append(name + ": no exit line in the program's log")
        end = f.get("process_end_after_s")
        if isinstance(end, (int, float)) and end > GOALS["close_s"]:
            faults.append("%s: the process ended %.2f s after the close (goal %.1f s)" % (name, end, GOALS["close_s"]))
        if not f.get("ended_while_server_stopped"):
            faults.append(name + ": the process did not end while the server was stopped")
    for key, f in r.get("holds", {}).items():
        name = "hold " + key
        faults += ended_faults(name, f)
        if not f.get("pinned"):
            faults.append(name + ": the thread was not found, nothing was held")
        else:
            faults += count_faults(name, f)
            if int(key.split()[1]) <= GOALS["hold_clean_ms"]:
                faults += sound_faults(name, f)
    if "noserver" in r:
        f = r["noserver"]
        faults += ended_faults("noserver", f)
        if not f["key_arrived"]:
            faults.append("noserver: a key %.0f s after the start did not arrive" % f["keys_after_s"])
        if f["process_end_after_close_s"] is None or f["process_end_after_close_s"] > GOALS["close_s"]:
            faults.append("noserver: the window's close did not end the process within %.0f s" % GOALS["close_s"])
    for key, f in r.get("latency", {}).items():
        name = "latency " + key
        faults += ended_faults(name, f)
        if not f["latency"]["server_samples"]:
            faults.append(name + ": the server's hold was never read")
    for i, f in enumerate(r.get("stall", [])):
        faults += stall_faults("stall %d" % (i + 1), f)
    if "menu" in r:
        faults += ended_faults("menu", r["menu"])
        if r["menu"]["sound_back_after_close_ms"] is None:
            faults.append("menu: the game's sound did not come back after the menu was closed")
    if "hungstart" in r:
        f = r["hungstart"]
        faults += ended_faults("hungstart", f)
        if f["first_pass_after_start_s"] is None:
            faults.append("hungstart: no main-loop pass was timed")
        if not f["sound_after_resume"]:
            faults.append("hungstart: no sound after the resume")
    return faults


def check_measured(ctx):
    """What kept the program's runs from being measured (empty when all were),
    and the runs not judged because the host did not keep real time."""
    faults, unjudged = [], []
    for label in ("record", "starts"):
        f, u = check_recorded(ctx, label)
        faults += f
        unjudged += u
    faults += check_one_by_one(ctx.results)
    if not any(ctx.results.values()):
        faults.append("nothing was measured")
    return faults, unjudged


def parse(argv):
    p = argparse.ArgumentParser(prog="measure_sound.sh", description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("modes", nargs="*", default=["report"],
                   choices=["report", "record", "starts", "freeze", "close", "stall", "menu", "hungstart", "holds", "latency", "noserver"],
                   metavar="MODE", help="report (default), record, starts, freeze, close, stall, menu, hungstart")
    p.add_argument("--program", action="append",
                   help="the program (default: $VASHMERE_PROGRAM or build/release/frontend/vashmere); given twice, "
                        "both are measured, their recorded runs taking turns")
    p.add_argument("--set", help="the sound test set (default: made with sound_demo_set beside the program's build)")
    p.add_argument("--runs", type=int, default=10, help="recorded runs (default 10)")
    p.add_argument("--starts", type=int, default=10, help="loaded starts (default 10)")
    p.add_argument("--seconds", type=float, default=20.0, help="length of a recorded run (default 20)")
    p.add_argument("--start-seconds", type=float, default=5.0, help="length of a start run (default 5)")
    p.add_argument("--busy", type=int, default=2, help="CPU-bound busy loops on the other cores (default 2)")
    p.add_argument("--cores", help="the program's cores, e.g. 0,1 (default: the first two)")
    p.add_argument("--server-cores",
                   help="the sound server's and the recorder's cores, e.g. 0,1 (default: any); the busy loops "
                        "keep off them, so the program's cores given here too have the three share them")
    p.add_argument("--nice", type=int, default=0,
                   help="the program's niceness (e.g. -5 to keep other work on the machine from starving it)")
    p.add_argument("--latency", type=int, default=0, help="the Latency setting in ms (default: the program's)")
    p.add_argument("--hold", type=float, default=5.0, help="seconds the server stays stopped (default 5)")
    p.add_argument("--stalls", type=int, default=1,
                   help="stall: recorded runs of each program, each with one stall (default 1)")
    p.add_argument("--stacks", action="store_true",
                   help="freeze, hungstart: show where the main thread waits while the server is stopped (gdb)")
    p.add_argument("--actions", default="latency,device,reopen",
                   help="freeze: Audio page actions (default latency,device,reopen)")
    p.add_argument("--close-by", default="window,sigterm", help="close: window, sigterm or both (default)")
    p.add_argument("--close-limit", type=float, default=15.0,
                   help="close: seconds to wait for the end before the server is resumed (default 15)")
    p.add_argument("--hold-ms", default="30,40,80", help="holds: the lengths of a hold in ms (default 30,40,80)")
    p.add_argument("--hold-threads", default=",".join(HOLD_TARGETS),
                   help="holds: the threads held, audio, main and/or server (the sound server's, alone on the "
                        "held core, the program on its other; default audio,main)")
    p.add_argument("--latencies", default="16,32,48,64,80,120,160,250",
                   help="latency: the Latency settings measured (default 16,32,48,64,80,120,160,250)")
    p.add_argument("--work", help="folder for the runs (default: a new temporary one, removed after)")
    p.add_argument("--keep", action="store_true", help="keep the work folder (recordings, logs, pass times)")
    p.add_argument("--json", help="write every figure to this file")
    p.add_argument("--check", action="store_true",
                   help="exit 1 unless every run measured and met its goal: the program's end with return code "
                        "0; in recorded runs the set's note heard for most of the run, the exit line and the timed "
                        "passes, no gap, click or drop, and the breaks heard as many as the program counted; the "
                        "stopped-server exit within 3 s; the longest pass with the server stopped within 50 ms; at "
                        "a stall one drop, the piece of sound the server plays after its silence ending in a fade, "
                        "the sound back without a step and its pitch within 0.1%%%% from a second after the resume, "
                        "the other breaks as many as counted; at holds the breaks as many as counted, and no gap "
                        "or click at holds of 30 ms or less; in the other modes the passes timed where they look, "
                        "and the sound back where it should be. A recorded run whose game fell behind real time is "
                        "a fault where a "
                        "1 ms sleeper on the program's cores kept waking on time (the host kept up), and exits %d "
                        "(not judged) only where it did not" % NOT_JUDGED)
    return p.parse_args(argv)


def stop_on_signal(number, frame):
    # Through the finally clauses: the server, the recorder, the busy loops and
    # the program this run started are ended, not left behind. A second signal
    # (Ctrl-C pressed again, a terminal closing) must not cut that short: a server
    # left stopped, or with --exit-idle-time=-1, would run on forever.
    for s in STOP_SIGNALS:
        signal.signal(s, signal.SIG_IGN)
    raise SystemExit(128 + number)


def main(argv):
    args = parse(argv)
    # A run started in the background by a shell ignores SIGINT unless asked.
    for s in STOP_SIGNALS:
        signal.signal(s, stop_on_signal)
    missing = sound_server.tools_missing()
    if missing:
        print("measure_sound: missing %s (apt-get install pulseaudio pulseaudio-utils)" % ", ".join(missing),
              file=sys.stderr)
        return NOT_JUDGED
    modes = set(args.modes)
    if "report" in modes:
        modes = (modes - {"report"}) | {"record", "starts", "freeze", "close"}
    try:
        return measure(args, modes)
    except (RuntimeError, subprocess.CalledProcessError) as e:
        print("measure_sound: %s" % e, file=sys.stderr)
        return 1


def measure(args, modes):
    programs = programs_to_measure(args)  # before a folder is made that a missing one would leave
    made_work = not args.work
    work = None
    try:
        work = args.work or tempfile.mkdtemp(prefix="measure-sound-")
        ctx = Context(args, programs, work)
        ctx.say("program %s on cores %s, the sound server on %s, %d busy loops on cores %s; work folder %s" % (
            " and ".join(ctx.programs), ctx.cores, ctx.server_cores or "any core", args.busy, ctx.others, ctx.work))
        if "record" in modes:
            mode_record(ctx, args.runs, args.seconds, args.latency)
        if "starts" in modes:
            mode_record(ctx, args.starts, args.start_seconds, args.latency, "starts")
        if "stall" in modes:
            mode_stall(ctx, args.stalls, args.seconds, args.hold, args.latency)
        for program in ctx.programs:
            ctx.program = program
            one_by_one(ctx, modes)
        for program in ctx.programs:
            ctx.program = program
            if ctx.label():
                ctx.say("== " + program)
            summary(ctx)
        if args.json:
            with open(args.json, "w") as f:
                json.dump(ctx.results_of if len(ctx.programs) > 1 else ctx.results, f, indent=1)
        if args.check:
            faults, unjudged = [], []
            for program in ctx.programs:
                ctx.program = program
                f, u = check_measured(ctx)
                faults += [ctx.label() + fault for fault in f]
                unjudged += [ctx.label() + note for note in u]
            for fault in faults:
                print("measure_sound: " + fault, file=sys.stderr)
            for u in unjudged:
                print("measure_sound: not judged: " + u, file=sys.stderr)
            if faults:
                return 1
            if unjudged:
                return NOT_JUDGED
    finally:
        if made_work and work and not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 0


def one_by_one(ctx, modes):
    """The modes that measure one program at a time."""
    args = ctx.args
    if "freeze" in modes:
        ctx.results["freeze"] = mode_freeze(ctx, [a for a in args.actions.split(",") if a], args.hold)
    if "close" in modes:
        ctx.results["close"] = mode_close(ctx, [b for b in args.close_by.split(",") if b], args.close_limit)
    if "menu" in modes:
        ctx.results["menu"] = mode_menu(ctx)
    if "hungstart" in modes:
        ctx.results["hungstart"] = mode_hung_start(ctx, args.hold)
    if "noserver" in modes:
        ctx.results["noserver"] = mode_no_server(ctx)
    if "holds" in modes:
        ctx.results["holds"] = mode_holds(ctx, [int(v) for v in args.hold_ms.split(",") if v], args.latency,
                                          [t for t in args.hold_threads.split(",") if t])
    if "latency" in modes:
        ctx.results["latency"] = mode_latency(ctx, [int(v) for v in args.latencies.split(",") if v], 12.0)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
