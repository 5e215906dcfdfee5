"""What every mode of measure.py shares: the context of a measurement (the
programs, the sound test set, the cores, the figures), a recorded run and a
run under Xvfb with their private sound server, the main-loop figures, the
texts of the figures, and the rules by which breaks heard are held against the
program's count of them and runs are judged by --check."""
import collections
import os
import shutil
import subprocess
import time

import program_run
import recording_analysis
import sound_server
import thread_hold

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
START_UP_S = 2.0  # passes before this much time after the first one are the start's

# A mode of measure.py: measure(ctx) runs it and keeps its figures in
# ctx.results; summary(ctx) gives its lines of the summary, check(ctx) its
# faults and the runs not judged, each a list, for --check.
Mode = collections.namedtuple("Mode", "measure summary check")


def no_summary(ctx):
    return []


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

