"""Runs the tests of one folder of a build: its ctest entries (those without the
`slow` label), read from ctest itself so that each runs with its own command,
environment and working folder, several side by side. The run stops at the first
entry that fails (a killed mutant needs no more) or when the time limit is reached.

run_folder(...) -> ("passed" | "failed" | "timeout", seconds, details)."""

import json
import os
import signal
import subprocess
import time

# The test command's environment (RULES): headless SDL, and the reference cases of the
# 68000's tests required rather than skipped.
TEST_ENV = {
    "SDL_VIDEODRIVER": "offscreen",
    "SDL_AUDIODRIVER": "dummy",
    "M68000_REFERENCE_CASES_REQUIRED": "1",
    # GoogleTest stops a binary at its first failure: one is enough to kill.
    "GTEST_FAIL_FAST": "1",
}


def folder_entries(build, folder):
    """The ctest entries of BUILD/tests/FOLDER that are not labelled slow."""
    out = subprocess.run(["ctest", "--test-dir", f"{build}/tests/{folder}", "--show-only=json-v1", "-LE", "slow"],
                         check=True, capture_output=True, text=True).stdout
    entries = []
    for t in json.loads(out).get("tests", []):
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        if props.get("DISABLED") or "command" not in t:
            continue
        env = dict(kv.split("=", 1) for kv in props.get("ENVIRONMENT", []))
        entries.append({
            "name": t["name"], "command": t["command"], "env": env,
            "cwd": props.get("WORKING_DIRECTORY", f"{build}/tests/{folder}"),
            "skip_code": props.get("SKIP_RETURN_CODE"), "will_fail": bool(props.get("WILL_FAIL")),
            "cost": float(props.get("COST", 0)),
        })
    entries.sort(key=lambda e: -e["cost"])
    return entries


def _stop(proc):
    """Ends one run and everything it started (its own process group)."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def _failed_lines(path, limit=6):
    try:
        with open(path, errors="replace") as f:
            lines = [l.rstrip() for l in f if "[  FAILED  ]" in l or "Failure" in l]
    except OSError:
        return []
    return lines[:limit]


def run_folder(entries, limit, parallel, log_dir, tmp_dir):
    os.makedirs(log_dir, exist_ok=True)
    os.makedirs(tmp_dir, exist_ok=True)
    start = time.monotonic()
    waiting, running = list(entries), []
    verdict, details = "passed", {}
    while waiting or running:
        while waiting and len(running) < parallel:
            e = waiting.pop(0)
            env = dict(os.environ)
            env.update(TEST_ENV)
            env.update(e["env"])
            env["TMPDIR"] = tmp_dir
            log = f"{log_dir}/{e['name']}.txt"
            with open(log, "w") as out:
                proc = subprocess.Popen(e["command"], cwd=e["cwd"], env=env, stdout=out,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                        start_new_session=True)
            running.append((e, proc, log))
        time.sleep(0.1)
        for item in list(running):
            e, proc, log = item
            rc = proc.poll()
            if rc is None:
                continue
            running.remove(item)
            ok = rc == 0 or (e["skip_code"] is not None and rc == int(e["skip_code"]))
            if e["will_fail"]:
                ok = rc != 0
            if not ok:
                verdict = "failed"
                details = {"entry": e["name"], "rc": rc, "failures": _failed_lines(log)}
        if verdict == "failed":
            break
        if time.monotonic() - start > limit:
            verdict = "timeout"
            details = {"entries": [e["name"] for e, _, _ in running]}
            break
    for _, proc, _ in running:
        _stop(proc)
    return verdict, round(time.monotonic() - start, 1), details
