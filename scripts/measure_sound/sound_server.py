"""A private PulseAudio server for one measurement: its own socket, runtime
folder and configuration (no system or user server is touched or started), one
48 kHz null sink as the default sink, and a recorder on that sink's monitor."""
import os
import re
import shutil
import signal
import subprocess
import time

SINK = "vm_null"
# A log line's stamp: "(  12.345|   0.001) ...", seconds since the server's start.
LOG_TIME = re.compile(r"^\(\s*([0-9.]+)\|")


def tools_missing():
    """The programs a measurement needs that this machine lacks."""
    return [t for t in ("pulseaudio", "parec", "pactl") if not shutil.which(t)]


def end_process(process, grace_s=5.0):
    """Asks a process of ours to end; past grace_s it is killed."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace_s)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def on_cores(cores):
    """What Popen runs in the child so that it runs on those cores only (None: any)."""
    return (lambda: os.sched_setaffinity(0, cores)) if cores else None


class PrivateServer:
    def __init__(self, folder, rate=48000, debug_log=True, cores=None):
        self.folder = folder
        self.rate = rate
        self.debug_log = debug_log
        self.cores = cores
        self.runtime = os.path.join(folder, "runtime")
        self.socket = os.path.join(self.runtime, "native")
        self.log_path = os.path.join(folder, "server.log")
        self.process = None
        self.stopped = False
        self.started_s = 0.0

    def env(self):
        """What a client of this server (and only of this one) needs."""
        client_conf = os.path.join(self.folder, "client.conf")
        return {
            "PULSE_SERVER": "unix:" + self.socket,
            "PULSE_RUNTIME_PATH": self.runtime,
            "PULSE_STATE_PATH": self.runtime,
            "PULSE_CLIENTCONFIG": client_conf,
            "PULSE_SINK": SINK,
        }

    def start(self, timeout_s=10.0):
        os.makedirs(self.runtime, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        script = os.path.join(self.folder, "server.pa")
        with open(script, "w") as f:
            f.write(".fail\n")
            f.write("load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n" % self.socket)
            f.write("load-module module-null-sink sink_name=%s rate=%d channels=2 format=s16le\n" % (SINK, self.rate))
            f.write("set-default-sink %s\n" % SINK)
        with open(os.path.join(self.folder, "client.conf"), "w") as f:
            # A client that cannot reach this server must not start one of its own.
            f.write("autospawn = no\n")
        env = dict(os.environ)
        env.update(self.env())
        env["HOME"] = self.folder
        env["XDG_RUNTIME_DIR"] = self.runtime
        env["XDG_CONFIG_HOME"] = os.path.join(self.folder, "config")
        # Each line stamped with the seconds since the server's start, so that its
        # underruns can be placed in the recording.
        args = ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                "--system=no", "-F", script, "--log-target=file:" + self.log_path, "--log-time=true",
                "--log-level=" + ("debug" if self.debug_log else "notice")]
        self.started_s = time.monotonic()
        self.process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True,
                                        preexec_fn=on_cores(self.cores))
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("the private PulseAudio server ended at start (see %s)" % self.log_path)
            if self.answers():
                return
            time.sleep(0.05)
        raise RuntimeError("the private PulseAudio server did not answer within %.0f s" % timeout_s)

    def answers(self):
        env = dict(os.environ)
        env.update(self.env())
        r = subprocess.run(["pactl", "info"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=5)
        return r.returncode == 0

    def freeze(self):
        """Stops the server as a hung one would be: it keeps its socket and answers nothing."""
        os.kill(self.process.pid, signal.SIGSTOP)
        self.stopped = True
        return time.monotonic()

    def thaw(self):
        os.kill(self.process.pid, signal.SIGCONT)
        self.stopped = False
        return time.monotonic()

    def log_size(self):
        try:
            return os.path.getsize(self.log_path)
        except OSError:
            return 0

    def _underrun_lines(self, offset):
        try:
            with open(self.log_path, "rb") as f:
                f.seek(offset)
                text = f.read().decode("utf-8", "replace")
        except OSError:
            return []
        # The sink logs one "Implicit underrun" line each time a stream has nothing
        # to give when the sink renders.
        return [line for line in text.splitlines() if "Implicit underrun" in line]

    def underruns_since(self, offset):
        """Underruns the server logged after offset bytes: the stream ran dry at the server."""
        return len(self._underrun_lines(offset))

    def underrun_times_since(self, offset):
        """When (time.monotonic()) each of those underruns was logged, as far as
        the log's stamps tell (to a few ms of the server's start)."""
        times = []
        for line in self._underrun_lines(offset):
            m = LOG_TIME.match(line)
            if m:
                times.append(self.started_s + float(m.group(1)))
        return times

    def close(self):
        if not self.process:
            return
        if self.stopped:
            self.thaw()
        end_process(self.process)
        self.process = None


class MonitorRecorder:
    """parec on the null sink's monitor into a raw s16le stereo file, on the
    server's cores where it has its own."""

    def __init__(self, server, path):
        self.server = server
        self.path = path
        self.process = None
        self.started_s = 0.0

    def start(self):
        env = dict(os.environ)
        env.update(self.server.env())
        self.out = open(self.path, "wb")
        self.process = subprocess.Popen(
            ["parec", "--raw", "--format=s16le", "--rate=%d" % self.server.rate, "--channels=2",
             "--latency-msec=20", "-d", SINK + ".monitor"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.out, stderr=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=on_cores(self.server.cores))
        self.started_s = time.monotonic()
        # Recording before the program starts: its first sound is in the file.
        deadline = self.started_s + 5.0
        while time.monotonic() < deadline and os.path.getsize(self.path) == 0:
            time.sleep(0.02)
        self.started_s = time.monotonic() - os.path.getsize(self.path) / (4.0 * self.server.rate)

    def stop(self):
        if not self.process:
            return
        end_process(self.process)
        self.out.close()
        self.process = None

    close = stop
