"""Holding one of the program's threads, or the sound server, off its core, and
what the sound server holds of the program's stream.

A hold: the thread is pinned alone on one of the program's cores (every other
thread of the program on the other), and a spinner at SCHED_FIFO priority 99
takes that core for N ms, so the thread runs N ms late, as on a desktop where
something of higher priority runs. The server's hold: `pactl list sink-inputs`
sampled while the program plays, the stream's buffer latency plus the sink's."""
import os
import re
import shutil
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SPINNER_C = r"""
#include <stdlib.h>
#include <time.h>
static double now(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec + t.tv_nsec * 1e-9; }
int main(int argc, char** argv) {
    const double until = now() + (argc > 1 ? atof(argv[1]) : 0) / 1000.0;
    while (now() < until) {}
    return 0;
}
"""
# The thread that takes the program's queue: SDL names its playback threads so.
AUDIO_THREAD = re.compile(r"^SDLAudioP")
BUFFER_LATENCY = re.compile(r"Buffer Latency: (\d+) usec")
SINK_LATENCY = re.compile(r"Sink Latency: (\d+) usec")


def build_spinner(folder):
    src = os.path.join(folder, "spinner.c")
    out = os.path.join(folder, "spinner")
    with open(src, "w") as f:
        f.write(SPINNER_C)
    cc = shutil.which("cc") or shutil.which("gcc")
    subprocess.run([cc, "-O2", "-o", out, src], check=True)
    return out


def tools_missing():
    return [t for t in ("chrt", "taskset") if not shutil.which(t)]


def threads_of(pid):
    """{tid: name} of a process's threads."""
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                out[int(tid)] = f.read().strip()
        except OSError:
            pass
    return out


def pin_alone(pid, which, alone_core, other_core, timeout_s=10.0):
    """Pins the thread `which` ("audio" or "main") alone on alone_core and the
    program's other threads on other_core; the thread's id, or None when it was
    not found in time."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        threads = threads_of(pid)
        chosen = [t for t, n in threads.items() if (t == pid if which == "main" else AUDIO_THREAD.match(n))]
        if chosen:
            for t in threads:
                try:
                    os.sched_setaffinity(t, {alone_core} if t in chosen else {other_core})
                except OSError:
                    pass  # a thread that has just ended
            return chosen[0]
        time.sleep(0.1)
    return None


def pin_process(pid, core):
    """Every thread of a process on one core; whether the process was there."""
    try:
        tids = [int(t) for t in os.listdir("/proc/%d/task" % pid)]
    except OSError:
        return False
    for t in tids:
        try:
            os.sched_setaffinity(t, {core})
        except OSError:
            pass  # a thread that has just ended
    return True


def hold_core(spinner, core, ms):
    """Takes the core for ms at real-time priority; returns when it is given back."""
    subprocess.run(["chrt", "-f", "99", "taskset", "-c", str(core), spinner, str(ms)], check=True)


def server_hold_ms(server):
    """What the server holds of each playback stream now (ms): its buffer
    latency and the sink's, or None when no stream plays."""
    env = dict(os.environ)
    env.update(server.env())
    out = subprocess.run(["pactl", "list", "sink-inputs"], env=env, capture_output=True, text=True).stdout
    b, s = BUFFER_LATENCY.findall(out), SINK_LATENCY.findall(out)
    if not b or not s:
        return None
    return (int(b[-1]) + int(s[-1])) / 1000.0


PROBE_C = r"""
#include <signal.h>
#include <stdio.h>
#include <time.h>
static volatile sig_atomic_t stop = 0;
static void on_term(int s) { (void)s; stop = 1; }
static double now(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec + t.tv_nsec * 1e-9; }
int main(int argc, char** argv) {
    signal(SIGTERM, on_term);
    const struct timespec ms = {0, 1000000};
    double worst = 0, last = now();
    while (!stop) {
        nanosleep(&ms, NULL);
        const double t = now();
        if (t - last - 0.001 > worst) worst = t - last - 0.001;
        last = t;
    }
    FILE* f = fopen(argc > 1 ? argv[1] : "/dev/stdout", "w");
    if (f) { fprintf(f, "%.3f\n", worst * 1000.0); fclose(f); }
    return 0;
}
"""


class HostProbe:
    """Sleeps a millisecond at a time on the program's cores, at the program's
    priority, and keeps how much later than asked it ever woke: a host that kept
    those cores from it for long is one whose slow runs say nothing of the
    program, while one that did not shows a slow run to be the program's."""

    def __init__(self, folder, cores):
        src = os.path.join(folder, "probe.c")
        self.exe = os.path.join(folder, "probe")
        self.out = os.path.join(folder, "probe.txt")
        if not os.path.exists(self.exe):
            with open(src, "w") as f:
                f.write(PROBE_C)
            cc = shutil.which("cc") or shutil.which("gcc")
            subprocess.run([cc, "-O2", "-o", self.exe, src], check=True)
        self.process = subprocess.Popen([self.exe, self.out], stdin=subprocess.DEVNULL,
                                        preexec_fn=lambda: os.sched_setaffinity(0, cores) if cores else None)

    def close(self):
        """The longest the host kept the probe past its wake, in ms (None if unknown)."""
        if self.process is None:
            return None
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process = None
        try:
            with open(self.out) as f:
                return float(f.read().strip())
        except (OSError, ValueError):
            return None
