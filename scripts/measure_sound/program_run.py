"""The program under measurement: started on its own cores with its own data
folder and the private sound server, its log lines stamped as they arrive, its
main-loop passes timed by pass_timer.c, and a desktop around it when real key
events are needed (Xvfb, xdotool, a window close as a window manager sends it)."""
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GAME_FPS = 58.97

EXIT_LINE = re.compile(r"exit: (\d+) frames, (\d+) audio underruns, (\d+) drops")
OPEN_LINE = re.compile(r"audio: (\d+) Hz, (\d+) ch, buffer (\d+) samples, target latency (\d+) ms")


def build_pass_timer(folder):
    """pass_timer.c as a shared library in folder."""
    out = os.path.join(folder, "pass_timer.so")
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        raise RuntimeError("no C compiler (cc) for pass_timer.c")
    subprocess.run([cc, "-O2", "-shared", "-fPIC", "-Wall", "-Wextra", "-Werror", "-o", out,
                    os.path.join(HERE, "pass_timer.c"), "-ldl"], check=True)
    return out


def read_pass_log(path):
    """[(start_s, ms)] of each pass, the end line (t, passes, longest) or None,
    and [(name, thread, start_s, ms)] of each slow SDL call."""
    passes, end, slow = [], None, []
    try:
        with open(path) as f:
            for line in f:
                p = line.split()
                if len(p) == 3 and p[0] == "pass":
                    passes.append((float(p[1]), float(p[2])))
                elif len(p) == 4 and p[0] == "end":
                    end = (float(p[1]), int(p[2]), float(p[3]))
                elif len(p) == 5 and p[0] == "slow":
                    slow.append((p[1], p[2], float(p[3]), float(p[4])))
    except OSError:
        pass
    return passes, end, slow


def read_passes(path):
    """[(start_s, ms)] of each pass and the end line (t, passes, longest) or None."""
    return read_pass_log(path)[:2]


def longest_pass(passes, from_s=None, to_s=None, open_until_s=None):
    """The longest pass that overlaps [from_s, to_s]: (ms, start_s), or (None, None)
    when none does. A pass is logged only when the next one starts, so one the
    main loop is still stuck in is not among passes: open_until_s, where given,
    is where that one ends (now, or where the program was killed)."""
    if passes and open_until_s is not None:
        start = passes[-1][0] + passes[-1][1] / 1000.0
        if open_until_s > start:
            passes = passes + [(start, (open_until_s - start) * 1000.0)]
    best = (None, None)
    for start, ms in passes:
        end = start + ms / 1000.0
        if from_s is not None and end < from_s:
            continue
        if to_s is not None and start > to_s:
            continue
        if best[0] is None or ms > best[0]:
            best = (ms, start)
    return best


class BusyLoops:
    """CPU-bound processes on the given cores: a desktop where something else runs."""

    def __init__(self, count, cores):
        self.processes = []
        try:
            for _ in range(count):
                self.processes.append(subprocess.Popen(
                    [sys.executable, "-c", "while True: pass"], stdin=subprocess.DEVNULL,
                    preexec_fn=lambda: os.sched_setaffinity(0, cores) if cores else None))
        except BaseException:
            self.close()  # the caller never gets these to close
            raise

    def close(self):
        for p in self.processes:
            p.kill()
        for p in self.processes:
            p.wait()
        self.processes = []


class Desktop:
    """An X server of its own, for real key events and a real window close."""

    def __init__(self, folder):
        if not shutil.which("Xvfb") or not shutil.which("xdotool"):
            raise RuntimeError("Xvfb and xdotool are needed for key events (apt-get install xvfb xdotool)")
        self.display = None
        for n in range(57, 120):
            if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
                self.display = ":%d" % n
                break
        if not self.display:
            raise RuntimeError("no free X display number")
        self.log = open(os.path.join(folder, "xvfb.log"), "w")
        self.process = None
        try:
            self.process = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                            start_new_session=True)
            sock = "/tmp/.X11-unix/X" + self.display[1:]
            deadline = time.monotonic() + 10
            while not os.path.exists(sock):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("Xvfb did not start")
                time.sleep(0.05)
            time.sleep(0.2)
        except BaseException:
            # The caller never gets this desktop to close: an X server that came
            # up late, or a stop meanwhile, must not outlive the measurement.
            self.close()
            raise

    def xdotool(self, *args, check=True):
        """xdotool on this display; a command it could not carry out raises, so a
        key press that did not happen is not measured as one."""
        env = dict(os.environ, DISPLAY=self.display)
        r = subprocess.run(["xdotool"] + list(args), env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=10)
        if check and r.returncode != 0:
            raise RuntimeError("xdotool %s failed (return code %d): %s" % (
                " ".join(args), r.returncode, r.stderr.strip()))
        return r

    def window_of(self, pid, timeout_s=20):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            # A search that finds nothing yet fails: the window may still come.
            r = self.xdotool("search", "--pid", str(pid), check=False)
            ids = r.stdout.split()
            if ids:
                return int(ids[-1])
            time.sleep(0.1)
        raise RuntimeError("the program's window did not appear")

    def keys(self, window, *names, gap_s=0.12):
        """Real key presses (XTEST) into the focused program window, one at a
        time; the moment the last one was sent."""
        self.xdotool("windowfocus", str(window))
        sent = time.monotonic()
        for name in names:
            self.xdotool("key", name)
            sent = time.monotonic()
            time.sleep(gap_s)
        return sent

    def close_window(self, window):
        """WM_DELETE_WINDOW, as a window manager's close button sends it."""
        x = ctypes.cdll.LoadLibrary("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

        class XEvent(ctypes.Union):
            _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

        dpy = x.XOpenDisplay(self.display.encode())
        if not dpy:
            raise RuntimeError("cannot open display " + self.display)
        ev = XEvent()
        ev.client.type = 33  # ClientMessage
        ev.client.window = window
        ev.client.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.client.format = 32
        ev.client.l[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.client.l[1] = 0  # CurrentTime
        x.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
        x.XFlush(dpy)
        x.XCloseDisplay(dpy)
        return time.monotonic()

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        self.log.close()


class Program:
    """One run of the program; its standard error read line by line, each line
    kept with the moment it arrived (the log's own stamps are whole seconds)."""

    def __init__(self, exe, rom, folder, server, pass_timer, cores=None, frames=0, video="dummy",
                 display=None, extra_args=(), nice=0):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.pass_log = os.path.join(folder, "passes.txt")
        env = dict(os.environ)
        env.update(server.env())
        env.update({
            "HOME": folder, "XDG_DATA_HOME": os.path.join(folder, "data"),
            "XDG_CONFIG_HOME": os.path.join(folder, "config"),
            "SDL_VIDEODRIVER": video, "SDL_AUDIODRIVER": "pulseaudio",
            "VASHMERE_PASS_LOG": self.pass_log, "LD_PRELOAD": pass_timer,
        })
        if display:
            env["DISPLAY"] = display
        else:
            env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        # The client library takes the server's buffer from this where it is set:
        # the program must be measured with what it asks for itself.
        env.pop("PULSE_LATENCY_MSEC", None)
        # A user's own setting, where the measurement is to see what it gives.
        if os.environ.get("MEASURE_USER_PULSE_LATENCY_MSEC"):
            env["PULSE_LATENCY_MSEC"] = os.environ["MEASURE_USER_PULSE_LATENCY_MSEC"]
        # A sanitizer build will not start with a library loaded before its
        # runtime; pass_timer.c's calls are none that it needs to see first.
        env["ASAN_OPTIONS"] = ":".join(o for o in (env.get("ASAN_OPTIONS"), "verify_asan_link_order=0") if o)
        env["LSAN_OPTIONS"] = ":".join(o for o in ("suppressions=" + os.path.join(HERE, "system_leaks.supp"),
                                                   env.get("LSAN_OPTIONS")) if o)
        args = [exe, "--rom", rom, "--no-menu"] + list(extra_args)
        if frames:
            args += ["--frames", str(frames)]
        if cores:
            args = ["taskset", "-c", ",".join(str(c) for c in sorted(cores))] + args
        if nice:
            args = ["nice", "-n", str(nice)] + args
        self.lines = []
        self.lock = threading.Lock()
        self.started_s = time.monotonic()
        self.ended_s = None
        self.process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stderr:
            with self.lock:
                self.lines.append((time.monotonic(), raw.decode("utf-8", "replace").rstrip("\n")))

    def log(self):
        with self.lock:
            return list(self.lines)

    def wait_for_line(self, pattern, timeout_s, after_s=0.0):
        """The first (time, line) matching pattern that arrived after after_s, or None."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout_s
        while True:
            for t, line in self.log():
                if t >= after_s and rx.search(line):
                    return t, line
            if time.monotonic() > deadline or self.process.poll() is not None:
                for t, line in self.log():
                    if t >= after_s and rx.search(line):
                        return t, line
                return None
            time.sleep(0.02)

    def wait(self, timeout_s):
        """The moment the process ended, or None if it still runs after timeout_s."""
        try:
            self.process.wait(timeout=timeout_s)
        except subprocess.TimeoutExpired:
            return None
        self.ended_s = time.monotonic()
        self.reader.join(timeout=2)
        return self.ended_s

    def poll_end(self, timeout_s, step_s=0.01):
        """Like wait, with the end time taken to step_s."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                self.ended_s = time.monotonic()
                self.reader.join(timeout=2)
                return self.ended_s
            time.sleep(step_s)
        return None

    def terminate(self):
        self.process.send_signal(signal.SIGTERM)
        return time.monotonic()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
            self.ended_s = time.monotonic()
        self.reader.join(timeout=2)

    @property
    def returncode(self):
        """The program's return code (negative: the signal that ended it), or None while it runs."""
        return self.process.poll()

    def open_pass_until(self):
        """Where the pass still open after the last logged one ends: now while the
        program runs, its end where it was killed or crashed; None where it ended
        by itself (pass_timer's end line), its main loop having come out: what
        followed the last pass was its shutdown, which close measures."""
        if self.passes()[1]:
            return None
        if self.process.poll() is None or self.ended_s is None:
            return time.monotonic()
        return self.ended_s

    def exit_figures(self):
        """(frames, underruns, drops) of the exit line, or None."""
        for _, line in self.log():
            m = EXIT_LINE.search(line)
            if m:
                return tuple(int(v) for v in m.groups())
        return None

    def opens(self, after_s=0.0):
        return [(t, line) for t, line in self.log() if t >= after_s and OPEN_LINE.search(line)]

    def passes(self):
        return read_passes(self.pass_log)

    def slow_calls(self, from_s=None, thread="main", min_ms=50.0):
        """The SDL calls on the main thread (or thread) that took min_ms or more."""
        return [(n, round(ms, 1)) for n, t, start, ms in read_pass_log(self.pass_log)[2]
                if t == thread and ms >= min_ms and (from_s is None or start + ms / 1000.0 >= from_s)]
