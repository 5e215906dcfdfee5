"""One worker of the mutation check: a scratch copy of the tree with its own build
folder (the configure of the project's ccache-backed release build), kept between
mutants. Each mutant changes one line of the copy; for each folder that judges it
(the folders whose tests build its file, its own first) the folder's test binaries
are built and its tests run, until a test kills it (verdict.py); then the line is
put back. The tree the check was started from is never written."""

import filecmp
import os
import shutil
import signal
import subprocess
import time

from locate import locate, texts
from test_run import build_entries, run_entries, run_named
from verdict import failing_tests, split_alone, split_without, tests_of

CONFIGURE = [
    "-G", "Ninja", "-DVM_WERROR=ON", "-DVM_UNITY_TESTS=OFF",
    "-DCMAKE_C_COMPILER_LAUNCHER=ccache", "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
    "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld", "-DCMAKE_BUILD_TYPE=Release", "-DVM_BENCH=OFF",
    "-DVM_TEST_CODE_FLAGS=-O0",
]
# Runs of a folder whose failures all passed alone (flaky under load) before the
# mutant is left unjudged.
FLAKY_ROUNDS = 3


def test_folder(source, path):
    """The test folder of a source file: the longest leading part of its folder that
    has tests/<part>/CMakeLists.txt (frontend/media/x.cpp -> frontend)."""
    parts = os.path.dirname(path).split("/")
    for k in range(len(parts), 0, -1):
        folder = "/".join(parts[:k])
        if os.path.isfile(f"{source}/tests/{folder}/CMakeLists.txt"):
            return folder
    return None


class Worker:
    def __init__(self, number, source, scratch, jobs, parallel, limit, build_limit):
        self.number = number
        self.source = source
        self.home = f"{scratch}/worker{number}"
        self.tree = f"{self.home}/tree"
        self.build = f"{self.tree}/build/release"
        self.jobs, self.parallel, self.limit, self.build_limit = jobs, parallel, limit, build_limit
        self.entries = {}
        # The build folder sits where the project's own build does, inside the tree, so
        # that the compiler's command lines match that build's and ccache finds them.
        self.env = dict(os.environ, CCACHE_BASEDIR=self.tree, CCACHE_NOHASHDIR="true",
                        CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime")

    def log(self, text):
        with open(f"{self.home}/worker.log", "a") as f:
            f.write(time.strftime("%H:%M:%S ") + text + "\n")

    def setup(self):
        os.makedirs(self.tree, exist_ok=True)
        self._copy_tree()
        if not os.path.isfile(f"{self.build}/build.ninja"):
            # The 68000's shared reference cases sit beside the tree, not beside its copy.
            cases = os.path.realpath(f"{self.source}/../shared/testdata/m68000")
            extra = [f"-DM68000_REFERENCE_DIR={cases}"] if os.path.isdir(cases) else []
            subprocess.run(["cmake", "-S", self.tree, "-B", self.build] + CONFIGURE + extra, env=self.env,
                           check=True, stdout=subprocess.DEVNULL)
        # The whole build first: ctest only lists the entries of a built binary, and
        # the build graph is read from a finished build.
        ok, output = self._build([], None)
        if not ok:
            raise RuntimeError(f"worker {self.number}: the unchanged tree does not build:\n{output[-3000:]}")
        self.entries = build_entries(self.build)

    def _copy_tree(self):
        """The tree's files into the copy: all of them the first time, then those that
        differ (a copy kept from an earlier run takes the tree as it is now)."""
        listed = subprocess.run(["git", "-C", self.source, "ls-files", "-co", "--exclude-standard", "-z"],
                                check=True, capture_output=True).stdout.decode().split("\0")
        for name in filter(None, listed):
            src, dst = f"{self.source}/{name}", f"{self.tree}/{name}"
            if not os.path.isfile(src) or (os.path.isfile(dst) and filecmp.cmp(src, dst, shallow=False)):
                continue
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            # A new time on the copy: the build must see it changed.
            shutil.copyfile(src, dst)
            shutil.copymode(src, dst)

    def targets(self, folder):
        return sorted({e["target"] for e in self.entries[folder] if e["target"]})

    def programs(self):
        """{folder: the paths in the build of its test programs}."""
        found = {f: sorted({os.path.relpath(e["command"][0], self.build) for e in entries if e["target"]})
                 for f, entries in self.entries.items()}
        return {f: p for f, p in found.items() if p}

    def _build(self, targets, limit, mutant=False):
        cmd = ["cmake", "--build", self.build, "-j", str(self.jobs)]
        if targets:
            cmd += ["--target"] + targets
        # A mutant's objects are of no use again: they are not put in the cache, where
        # they would only push out the objects of the real tree.
        env = dict(self.env, CCACHE_READONLY="true") if mutant else self.env
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                start_new_session=True)
        try:
            output, _ = proc.communicate(timeout=limit)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return False, "the build took longer than its limit"
        return proc.returncode == 0, output

    def _logs(self, name):
        return f"{self.home}/logs/{name}", f"{self.home}/tmp"

    def baseline(self, folder):
        out = run_entries(self.entries[folder], self.limit, self.parallel, *self._logs("baseline"))
        details = out["failures"] or tests_of(out["running"])
        return out["verdict"], out["seconds"], details

    def run(self, mutant):
        """The mutant's result: its record with its status (killed / survived /
        timeout / unjudged / not_built / gone / ambiguous) and what decided it."""
        result = dict(mutant)
        path = f"{self.tree}/{mutant['file']}"
        with open(path, encoding="utf-8") as f:
            original = f.read()
        lines = original.splitlines(keepends=True)
        at, lost = locate(texts(original), mutant)
        if at is None:
            result.update(status=lost, worker=self.number)
            return result
        ending = lines[at][len(lines[at].rstrip("\n")):]
        lines[at] = mutant["mutated"] + ending
        result["applied_line"] = at + 1
        start = time.monotonic()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write("".join(lines))
            result.update(self._judge(mutant["folders"], path, original, result))
            result["seconds"] = round(time.monotonic() - start, 1)
            return result
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
            result["worker"] = self.number
            self.log(f"{result.get('status')} {mutant['id']} {mutant['rule']}")

    def _judge(self, folders, path, original, result):
        """The verdict of the mutant now written in PATH (ORIGINAL: the file without it)."""
        flaky = []
        for folder in folders:
            targets = self.targets(folder)
            built, output = self._build(targets, self.build_limit, mutant=True)
            if not built:
                return {"status": "not_built", "errors": [l for l in output.splitlines() if "error" in l][:3]}
            entries = self.entries[folder]
            for _ in range(FLAKY_ROUNDS):
                out = run_entries(entries, self.limit, self.parallel, *self._logs("mutant"), leave_out=flaky)
                if out["verdict"] != "failed":
                    break
                named, nameless = failing_tests(out)
                if not named:
                    return {"status": "unjudged", "folder": folder, "flaky": flaky,
                            "why": "failed naming no test", "tests": nameless}
                passed_alone = run_named(entries, named, self.limit, self.parallel, *self._logs("alone"))
                again, newly_flaky = split_alone(named, passed_alone)
                flaky += newly_flaky
                if again:
                    return self._without(folder, again, path, original, flaky, nameless)
            else:
                return {"status": "unjudged", "folder": folder, "flaky": flaky,
                        "why": f"failures passed alone with the mutant, {FLAKY_ROUNDS} runs over"}
            if out["verdict"] == "timeout":
                return {"status": "timeout", "folder": folder, "flaky": flaky, "tests": tests_of(out["running"])}
        return {"status": "survived", "flaky": flaky}

    def _without(self, folder, again, path, original, flaky, nameless):
        """The tests that failed twice with the mutant, run on the copy without it."""
        with open(path, "w", encoding="utf-8") as f:
            f.write(original)
        built, output = self._build(self.targets(folder), self.build_limit)
        if not built:
            raise RuntimeError(f"worker {self.number}: the tree without the mutant does not build:\n{output[-3000:]}")
        passed = run_named(self.entries[folder], again, self.limit, self.parallel, *self._logs("without"), repeat=2)
        kills, also_without = split_without(again, passed)
        if kills:
            return {"status": "killed", "folder": folder, "tests": kills, "flaky": flaky}
        return {"status": "unjudged", "folder": folder, "why": "its failures fail without the mutant too",
                "tests": also_without + nameless, "flaky": flaky}
