"""One worker of the mutation check: a scratch copy of the tree with its own build
folder (the configure of the project's ccache-backed release build), kept between
mutants. Each mutant changes one line of the copy, builds the test binaries of the
file's folder, runs that folder's tests and puts the line back; the tree the check
was started from is never written."""

import filecmp
import os
import shutil
import signal
import subprocess
import time

from test_run import folder_entries, run_folder

CONFIGURE = [
    "-G", "Ninja", "-DVM_WERROR=ON", "-DVM_UNITY_TESTS=OFF",
    "-DCMAKE_C_COMPILER_LAUNCHER=ccache", "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
    "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld", "-DCMAKE_BUILD_TYPE=Release", "-DVM_BENCH=OFF",
    "-DVM_TEST_CODE_FLAGS=-O0",
]


def test_folder(source, path):
    """The test folder of a source file: the longest leading part of its folder that
    has tests/<part>/CMakeLists.txt (frontend/media/x.cpp -> frontend)."""
    parts = os.path.dirname(path).split("/")
    for k in range(len(parts), 0, -1):
        folder = "/".join(parts[:k])
        if os.path.isfile(f"{source}/tests/{folder}/CMakeLists.txt"):
            return folder
    return None


def test_folders(source, mutant):
    """The test folders a mutant is run against: those its list named, else its own."""
    return mutant.get("tests") or [test_folder(source, mutant["file"])]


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

    def setup(self, folders):
        os.makedirs(self.tree, exist_ok=True)
        self._copy_tree()
        if not os.path.isfile(f"{self.build}/build.ninja"):
            # The 68000's shared reference cases sit beside the tree, not beside its copy.
            cases = os.path.realpath(f"{self.source}/../shared/testdata/m68000")
            extra = [f"-DM68000_REFERENCE_DIR={cases}"] if os.path.isdir(cases) else []
            subprocess.run(["cmake", "-S", self.tree, "-B", self.build] + CONFIGURE + extra, env=self.env,
                           check=True, stdout=subprocess.DEVNULL)
        # The whole build first: ctest only lists the entries of a built folder.
        ok, output = self._build([], None)
        if not ok:
            raise RuntimeError(f"worker {self.number}: the unchanged tree does not build:\n{output[-3000:]}")
        for folder in folders:
            self.entries[folder] = folder_entries(self.build, folder)
            if not self.entries[folder]:
                raise RuntimeError(f"worker {self.number}: no tests in tests/{folder}")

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
        names = []
        for e in self.entries[folder]:
            program = e["command"][0]
            if program.startswith(self.build + "/"):
                names.append(os.path.basename(program))
        return sorted(set(names))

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

    def baseline(self, folder):
        verdict, seconds, details = run_folder(self.entries[folder], self.limit, self.parallel,
                                               f"{self.home}/logs/baseline", f"{self.home}/tmp")
        return verdict, seconds, details

    def run(self, mutant):
        """The mutant's result: its record with status killed / survived / timeout /
        not_built / gone (its line is no longer in the file) and what decided it."""
        result = dict(mutant)
        path = f"{self.tree}/{mutant['file']}"
        with open(path, encoding="utf-8") as f:
            original = f.read()
        lines = original.splitlines(keepends=True)
        at = locate(lines, mutant)
        if at is None:
            result.update(status="gone", worker=self.number)
            return result
        ending = lines[at][len(lines[at].rstrip("\n")):]
        lines[at] = mutant["mutated"] + ending
        result["applied_line"] = at + 1
        folders = test_folders(self.tree, mutant)
        start = time.monotonic()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write("".join(lines))
            targets = sorted({t for f in folders for t in self.targets(f)})
            built, output = self._build(targets, self.build_limit, mutant=True)
            result["build_seconds"] = round(time.monotonic() - start, 1)
            if not built:
                errors = [l for l in output.splitlines() if "error" in l][:3]
                result.update(status="not_built", errors=errors)
                return result
            entries = [e for f in folders for e in self.entries[f]]
            verdict, seconds, details = run_folder(entries, self.limit, self.parallel,
                                                   f"{self.home}/logs/current", f"{self.home}/tmp")
            result["test_seconds"] = seconds
            result["status"] = {"passed": "survived", "failed": "killed", "timeout": "timeout"}[verdict]
            if details:
                result["details"] = details
            return result
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
            result["worker"] = self.number
            self.log(f"{result.get('status')} {mutant['id']} {mutant['rule']}")


def locate(lines, mutant):
    """The index of the mutant's line: at its number if the text is still there, else
    the nearest line with exactly that text (the code around it moved), else None."""
    want = mutant["original"]
    n = mutant["line"] - 1
    if 0 <= n < len(lines) and lines[n].rstrip("\n") == want:
        return n
    same = [k for k, l in enumerate(lines) if l.rstrip("\n") == want]
    return min(same, key=lambda k: abs(k - n)) if same else None
