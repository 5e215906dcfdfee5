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
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache files beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import measuring  # noqa: E402
import mode_close  # noqa: E402
import mode_freeze  # noqa: E402
import mode_holds  # noqa: E402
import mode_hungstart  # noqa: E402
import mode_latency  # noqa: E402
import mode_menu  # noqa: E402
import mode_noserver  # noqa: E402
import mode_record  # noqa: E402
import mode_stall  # noqa: E402
import sound_server  # noqa: E402

STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# The exit code where nothing could be judged (a tool missing, a host that did not
# keep up): what a test runner reads as skipped.
NOT_JUDGED = 77

MODES = {}
for module in (mode_record, mode_stall, mode_freeze, mode_close, mode_menu, mode_hungstart, mode_noserver, mode_holds,
               mode_latency):
    MODES.update(module.MODES)
# The modes whose runs take turns between the programs measured, in the order
# they run; then, one program at a time, the others.
IN_TURNS = ("record", "starts", "stall")
ONE_BY_ONE = ("freeze", "close", "menu", "hungstart", "noserver", "holds", "latency")
# The order of the summary's lines and of --check's faults.
SUMMARY_ORDER = ("record", "starts", "freeze", "close", "stall", "holds", "latency")
CHECK_ORDER = ("record", "starts", "freeze", "close", "holds", "noserver", "latency", "stall", "menu", "hungstart")


def summary(ctx):
    r = ctx.results
    lines = [line for name in SUMMARY_ORDER for line in MODES[name].summary(ctx)]
    if r:
        pitches = [f["pitch_median_hz"] for f in r.get("record", []) if f["pitch_median_hz"]]
        ctx.say("== summary (median pitch %s Hz)" % (round(statistics.median(pitches), 2) if pitches else "-"))
    for line in lines:
        ctx.say(line)


def check_measured(ctx):
    """What kept the program's runs from being measured (empty when all were),
    and the runs not judged because the host did not keep real time."""
    faults, unjudged = [], []
    for name in CHECK_ORDER:
        f, u = MODES[name].check(ctx)
        faults += f
        unjudged += u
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
    p.add_argument("--hold-threads", default=",".join(mode_holds.HOLD_TARGETS),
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
    programs = measuring.programs_to_measure(args)  # before a folder is made that a missing one would leave
    made_work = not args.work
    work = None
    try:
        work = args.work or tempfile.mkdtemp(prefix="measure-sound-")
        ctx = measuring.Context(args, programs, work)
        ctx.say("program %s on cores %s, the sound server on %s, %d busy loops on cores %s; work folder %s" % (
            " and ".join(ctx.programs), ctx.cores, ctx.server_cores or "any core", args.busy, ctx.others, ctx.work))
        for name in IN_TURNS:
            if name in modes:
                MODES[name].measure(ctx)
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
    for name in ONE_BY_ONE:
        if name in modes:
            MODES[name].measure(ctx)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
