"""What decides a mutant's verdict from its tests' runs (worker.py runs them).

A mutant is killed by a named test only: one that failed in the folder's run with
the mutant, failed again run alone with the mutant (the load of the other tests
gone), and passed alone on the same copy without it, every time it was run. A test
that failed in the run but passed alone with the mutant is flaky under load, not a
verdict: the folder is run again without it. A failure that names no test, or one
whose test fails without the mutant too, kills nothing: the mutant is unjudged,
with its tests named. A run past the time limit is a timeout, apart from both."""


def failing_tests(outcome):
    """({entry: [tests]}, [entries]): the tests each failed entry of a run names, and
    the failed entries that name none (no GoogleTest binary, or one that ended
    before or after its tests)."""
    named, nameless = {}, []
    for f in outcome["failures"]:
        if f["tests"]:
            named[f["entry"]] = list(f["tests"])
        else:
            nameless.append(f"{f['entry']} (exit {f['rc']})")
    return named, nameless


def split_alone(named, passed_alone):
    """({entry: [tests]} that failed again alone with the mutant, [tests] that passed
    alone: flaky under load)."""
    again = {e: [t for t in tests if not passed_alone.get(t)] for e, tests in named.items()}
    flaky = [t for tests in named.values() for t in tests if passed_alone.get(t)]
    return {e: tests for e, tests in again.items() if tests}, flaky


def split_without(again, passed_without):
    """([tests] that kill: they pass without the mutant, [tests] that fail without it too)."""
    tests = [t for ts in again.values() for t in ts]
    return [t for t in tests if passed_without.get(t)], [t for t in tests if not passed_without.get(t)]


def tests_of(running):
    """The tests a run stopped at its time limit was running, as 'entry: test' texts."""
    return [f"{r['entry']}: {t}" for r in running for t in (r["tests"] or ["(no test named)"])]
