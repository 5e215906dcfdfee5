"""Runs the tests of a build: its ctest entries without the `slow` label, read from
ctest itself so that each runs with its own command, environment and working
folder, several side by side, and GoogleTest's own lines read back for the names of
the tests that failed, crashed or were still running.

run_entries(...): one folder's entries, stopped at the first entry that fails or at
the time limit. run_named(...): named tests alone (no shards), each binary once or
more, for the verdict on a failure (verdict.py)."""

import json
import os
import re
import signal
import subprocess
import time

# The test command's environment (RULES): headless SDL, and the reference cases of the
# 68000's tests required rather than skipped.
TEST_ENV = {
    "SDL_VIDEODRIVER": "offscreen",
    "SDL_AUDIODRIVER": "dummy",
    "M68000_REFERENCE_CASES_REQUIRED": "1",
}
# GoogleTest's sharding, which a run of named tests must not take from its entry.
SHARD_VARS = ("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX")


def build_entries(build):
    """{test folder: [entries]}: the build's ctest entries not labelled slow, by the
    folder of tests/ they belong to (their working folder: build/tests/FOLDER)."""
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", "-LE", "slow"],
                         check=True, capture_output=True, text=True).stdout
    tests_dir = f"{build}/tests/"
    by_folder = {}
    for t in json.loads(out).get("tests", []):
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        if props.get("DISABLED") or "command" not in t:
            continue
        cwd = props.get("WORKING_DIRECTORY", "")
        if not cwd.startswith(tests_dir):
            continue  # the tree's own checks (include rules), no folder's code
        command = list(t["command"])
        program = command[0]
        gtest = "--gtest_brief=1" in command
        # Every test's start and end in the log: a crash or a hang then names its test.
        command = ["--gtest_brief=0" if a == "--gtest_brief=1" else a for a in command]
        env = dict(kv.split("=", 1) for kv in props.get("ENVIRONMENT", []))
        by_folder.setdefault(os.path.relpath(cwd, tests_dir), []).append({
            "name": t["name"], "command": command, "env": env, "cwd": cwd, "gtest": gtest,
            "target": os.path.basename(program) if program.startswith(build + "/") else None,
            "skip_code": props.get("SKIP_RETURN_CODE"), "will_fail": bool(props.get("WILL_FAIL")),
            "cost": float(props.get("COST", 0)),
        })
    for entries in by_folder.values():
        entries.sort(key=lambda e: -e["cost"])
    return by_folder


_LINE = re.compile(r"^\[ *(RUN|OK|FAILED|SKIPPED) *\] (\S+?)(?:,| \(|$)")


def parse_gtest_log(text):
    """(failed, unfinished, passed): the test names GoogleTest's lines give as failed,
    as started and never ended (a crash, or a run stopped), and as passed."""
    failed, ended, started, passed = [], set(), [], set()
    for row in text.splitlines():
        m = _LINE.match(row)
        if not m or m.group(2)[0].isdigit():
            continue  # not a test's line, or a count ("[  FAILED  ] 2 tests, listed below:")
        kind, name = m.groups()
        if kind == "RUN":
            started.append(name)
            continue
        ended.add(name)
        if kind == "FAILED" and name not in failed:
            failed.append(name)
        if kind == "OK":
            passed.add(name)
    unfinished = [n for n in dict.fromkeys(started) if n not in ended]
    return failed, unfinished, passed - set(failed)


def _env(entry, tmp_dir, named=False):
    env = dict(os.environ)
    env.update(TEST_ENV)
    env.update(entry["env"])
    env["TMPDIR"] = tmp_dir
    if named:
        for k in SHARD_VARS:
            env.pop(k, None)
    else:
        # GoogleTest stops a binary at its first failure: one is enough.
        env["GTEST_FAIL_FAST"] = "1"
    return env


def _stop(proc):
    """Ends one run and everything it started (its own process group)."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def _read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def _passed(entry, rc):
    ok = rc == 0 or (entry["skip_code"] is not None and rc == int(entry["skip_code"]))
    return rc != 0 if entry["will_fail"] else ok


def _run_side_by_side(jobs, limit, parallel, log_dir, tmp_dir, stop_at_failure):
    """Runs JOBS [(key, entry, command, env)] at most PARALLEL at once; returns
    ({key: (rc, log text)} of those that ended, [(key, log text)] still running when
    the run stopped at a failure or at LIMIT seconds, timed_out, seconds)."""
    os.makedirs(log_dir, exist_ok=True)
    os.makedirs(tmp_dir, exist_ok=True)
    start = time.monotonic()
    waiting, running, ended = list(jobs), [], {}
    timed_out = failed = False
    while (waiting or running) and not failed:
        while waiting and len(running) < parallel:
            key, entry, command, env = waiting.pop(0)
            log = f"{log_dir}/{key}.txt"
            with open(log, "w") as out:
                proc = subprocess.Popen(command, cwd=entry["cwd"], env=env, stdout=out, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
            running.append((key, entry, proc, log))
        time.sleep(0.1)
        for item in list(running):
            key, entry, proc, log = item
            rc = proc.poll()
            if rc is None:
                continue
            running.remove(item)
            ended[key] = (rc, _read(log))
            failed = failed or (stop_at_failure and not _passed(entry, rc))
        if not failed and time.monotonic() - start > limit:
            timed_out = True
            break
    for _, _, proc, _ in running:
        _stop(proc)
    stopped = [(key, _read(log)) for key, _, _, log in running]
    return ended, stopped, timed_out, round(time.monotonic() - start, 1)


def run_entries(entries, limit, parallel, log_dir, tmp_dir, leave_out=()):
    """A folder's entries with the named tests LEAVE_OUT left out. Returns
    {"verdict": "passed" | "failed" | "timeout", "seconds", "failures": [{"entry",
    "rc", "tests"}], "running": [{"entry", "tests"}]}: for each failed entry the
    tests it names (failed, or started and never ended: a crash), for each entry
    stopped at the time limit the tests it was running."""
    jobs = []
    for e in entries:
        command = list(e["command"])
        if e["gtest"] and leave_out:
            command.append("--gtest_filter=-" + ":".join(sorted(leave_out)))
        jobs.append((e["name"], e, command, _env(e, tmp_dir)))
    by_name = {e["name"]: e for e in entries}
    ended, stopped, timed_out, seconds = _run_side_by_side(jobs, limit, parallel, log_dir, tmp_dir, True)
    failures = []
    for name, (rc, text) in ended.items():
        if not _passed(by_name[name], rc):
            failed, unfinished, _ = parse_gtest_log(text) if by_name[name]["gtest"] else ([], [], set())
            failures.append({"entry": name, "rc": rc, "tests": failed + unfinished})
    running = [{"entry": name, "tests": parse_gtest_log(text)[1]} for name, text in stopped]
    verdict = "failed" if failures else "timeout" if timed_out else "passed"
    return {"verdict": verdict, "seconds": seconds, "failures": failures, "running": running if timed_out else []}


def run_named(entries, names, limit, parallel, log_dir, tmp_dir, repeat=1):
    """{name: True if it passed every one of REPEAT runs}: each of NAMES (by the
    entry that ran it) alone, in its binary without shards; a binary runs its names
    together, REPEAT times over in one process."""
    by_name = {e["name"]: e for e in entries}
    jobs = []
    for entry_name, tests in sorted(names.items()):
        e = by_name[entry_name]
        command = [a for a in e["command"]] + ["--gtest_filter=" + ":".join(sorted(tests)),
                                              f"--gtest_repeat={repeat}"]
        jobs.append((f"{entry_name}.named", e, command, _env(e, tmp_dir, named=True)))
    ended, _, _, _ = _run_side_by_side(jobs, limit, parallel, log_dir, tmp_dir, False)
    result = {}
    for entry_name, tests in names.items():
        rc, text = ended.get(f"{entry_name}.named", (None, ""))
        failed, unfinished, passed = parse_gtest_log(text)
        for t in tests:
            # A pass is each run's OK line and no FAILED one; a run cut short passes nothing.
            result[t] = t in passed and t not in failed and t not in unfinished and text.count(f"[       OK ] {t} ") >= repeat
    return result
