"""The mutation check's own logic, without a build: how it finds a saved mutant in a
file as it stands, which lines it takes, how it reads GoogleTest's lines, and what
makes a verdict. Run by CTest (mutation_check_logic); python3 self_test.py runs it
by hand."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from build_graph import judging_folders, parse_deps  # noqa: E402
from equivalents import Listed, entry_of  # noqa: E402
from generate import added_lines, changed_lines, file_mutants, since_entries  # noqa: E402
from locate import context_of, locate  # noqa: E402
from report import score, status_of  # noqa: E402
from test_run import parse_gtest_log  # noqa: E402
from verdict import failing_tests, split_alone, split_without  # noqa: E402

# The same line three times: twice among the same neighbours.
FILE = ["{", "    x = 1;", "    y = 2;", "}", "{", "    x = 1;", "    y = 2;", "}",
        "if (c) {", "    x = 1;", "    z = 3;", "}", "w = 4;"]


def record(lines, k):
    return dict({"original": lines[k]}, **context_of(lines, k))


class Locate(unittest.TestCase):
    def test_a_line_of_its_own_text_is_found_wherever_it_went(self):
        r = record(FILE, 12)
        self.assertEqual(locate(["// new"] * 5 + FILE[:11] + ["}", "if (d) {"] + FILE[12:], r), (18, None))

    def test_neighbours_tell_repeated_lines_apart(self):
        r = record(FILE, 9)  # "x = 1;" before "z = 3;"
        self.assertNotIn("occurrence", r)
        self.assertEqual(locate(["// new"] + FILE, r), (10, None))

    def test_the_same_line_among_the_same_neighbours_is_taken_by_its_place_among_them(self):
        r = record(FILE, 5)
        self.assertEqual((r["occurrence"], r["same"]), (1, 2))
        self.assertEqual(locate(["// new"] + FILE, r), (6, None))

    def test_a_changed_count_of_such_lines_is_ambiguous(self):
        r = record(FILE, 5)
        grown = FILE + ["{", "    x = 1;", "    y = 2;", "}"]
        self.assertEqual(locate(grown, r), (None, "ambiguous"))

    def test_a_repeated_line_without_its_neighbours_is_ambiguous_never_the_nearest(self):
        self.assertEqual(locate(FILE, {"original": "    x = 1;", "line": 2}), (None, "ambiguous"))

    def test_a_line_no_longer_there_is_gone(self):
        self.assertEqual(locate(FILE, {"original": "    v = 4;", "before": None, "after": None}), (None, "gone"))


class Gtest(unittest.TestCase):
    LOG = "\n".join([
        "[ RUN      ] menu.opens", "[       OK ] menu.opens (3 ms)",
        "[ RUN      ] sizes/fit.holds/2", "x.cpp:9: Failure",
        "[  FAILED  ] sizes/fit.holds/2, where GetParam() = 4 (1 ms)",
        "[ RUN      ] menu.hangs",
        "[  FAILED  ] 1 test, listed below:", "[  FAILED  ] sizes/fit.holds/2",
    ])

    def test_failed_crashed_and_passed_tests_are_named(self):
        failed, unfinished, passed = parse_gtest_log(self.LOG)
        self.assertEqual(failed, ["sizes/fit.holds/2"])
        self.assertEqual(unfinished, ["menu.hangs"])
        self.assertEqual(passed, {"menu.opens"})


class Verdict(unittest.TestCase):
    def test_only_a_test_that_fails_with_the_mutant_alone_and_passes_without_it_kills(self):
        out = {"failures": [{"entry": "t_0", "rc": 1, "tests": ["a.x", "a.y"]},
                            {"entry": "t_1", "rc": -9, "tests": []}]}
        named, nameless = failing_tests(out)
        self.assertEqual(named, {"t_0": ["a.x", "a.y"]})
        self.assertEqual(nameless, ["t_1 (exit -9)"])
        again, flaky = split_alone(named, {"a.x": False, "a.y": True})
        self.assertEqual((again, flaky), ({"t_0": ["a.x"]}, ["a.y"]))
        self.assertEqual(split_without(again, {"a.x": True}), (["a.x"], []))
        self.assertEqual(split_without(again, {"a.x": False}), ([], ["a.x"]))
        self.assertEqual(split_without(again, {}), ([], ["a.x"]))

    def test_the_score_leaves_equivalents_timeouts_and_unjudged_out(self):
        from collections import Counter
        self.assertEqual(status_of({"status": "survived", "equivalent": "c"}), "equivalent")
        self.assertEqual(score(Counter(killed=3, survived=1, equivalent=5, timeout=4, unjudged=2)), "75.0%")


class BuildGraph(unittest.TestCase):
    def test_deps_and_the_order_of_the_judging_folders(self):
        deps = parse_deps("a.o: #deps 2, deps mtime 1 (VALID)\n    ../../x.cpp\n    /t/x.h\n\n"
                          "b.o: #deps 1, deps mtime 1 (STALE)\n    /t/y.h\n")
        self.assertEqual(deps, {"a.o": ["../../x.cpp", "/t/x.h"], "b.o": ["/t/y.h"]})
        self.assertEqual(judging_folders("sound", {"frontend", "sound", "board"}, ["mv", "board", "sound", "frontend"]),
                         ["sound", "board", "frontend"])
        self.assertEqual(judging_folders("tools", {"frontend"}, ["frontend"]), ["frontend"])


class Lines(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.tree = self.dir.name
        self.env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
                        GIT_COMMITTER_EMAIL="t@t", GIT_CONFIG_GLOBAL=os.devnull, GIT_CONFIG_NOSYSTEM="1")
        self.git("init", "-q")
        os.makedirs(f"{self.tree}/src")
        os.makedirs(f"{self.tree}/tests")
        self.write("src/a.cpp", ["int a = 1;", "int b = 2;", "int c = 3;"])
        self.write("tests/t.cpp", ["int t = 1;"])
        self.commit("base")

    def tearDown(self):
        self.dir.cleanup()

    def git(self, *args):
        return subprocess.run(["git", "-C", self.tree] + list(args), check=True, env=self.env,
                              capture_output=True, text=True).stdout.strip()

    def write(self, path, lines):
        with open(f"{self.tree}/{path}", "w") as f:
            f.write("\n".join(lines) + "\n")

    def commit(self, message):
        self.git("add", "-A")
        self.git("commit", "-q", "-m", message)
        return self.git("rev-parse", "HEAD")

    def test_a_range_takes_its_lines_where_they_stand_in_the_working_tree(self):
        base = self.git("rev-parse", "HEAD")
        self.write("src/a.cpp", ["int a = 1;", "int b = 5;", "int c = 3;"])
        top = self.commit("b")
        self.write("src/a.cpp", ["int n = 0;", "int a = 1;", "int b = 5;", "int c = 3;"])  # not committed
        self.assertEqual(changed_lines(self.tree, "src/a.cpp", f"{base}..{top}"), {3})
        self.assertTrue(all(m["line"] == 3 for m in file_mutants(self.tree, "src/a.cpp", f"{base}..{top}")))

    def test_since_takes_the_changed_lines_of_sources_outside_tests_uncommitted_and_new_ones_too(self):
        base = self.git("rev-parse", "HEAD")
        self.write("src/a.cpp", ["int a = 1;", "int b = 5;", "int c = 3;"])
        self.commit("b")
        self.write("src/a.cpp", ["int a = 1;", "int b = 5;", "int c = 3;", "int d = 4;"])
        self.write("src/new.h", ["int e = 5;", "int f = 6;"])
        self.write("tests/t.cpp", ["int t = 2;"])
        self.write("src/notes.txt", ["not code"])
        self.assertEqual(since_entries(self.tree, base), [("src/a.cpp", {2, 4}), ("src/new.h", {1, 2})])
        self.assertEqual(added_lines("@@ -3,2 +3,0 @@\n@@ -9 +8 @@\n@@ -20,1 +19,3 @@\n"), {8, 19, 20, 21})

    def test_a_listed_equivalent_is_found_as_it_stands_or_said_to_be_lost(self):
        self.write("src/a.cpp", ["int a = 1;", "int b = 2;", "int b = 2;", "int c = 3;"])
        mutants = file_mutants(self.tree, "src/a.cpp")
        second_b = next(m for m in mutants if m["line"] == 3 and m["mutated"] == "int b = 3;")
        entries = [entry_of(second_b, "k", "why"),
                   dict(entry_of(second_b, "k", "why"), mutated="int b = 9;"),
                   dict(entry_of(second_b, "k", "why"), original="int q = 2;")]
        self.write("src/a.cpp", ["int z = 0;", "int a = 1;", "int b = 2;", "int b = 2;", "int c = 3;"])
        listed = Listed(self.tree, entries)
        self.assertEqual([why for _, why in listed.lost], ["not made", "gone"])
        now = {(m["line"], m["mutated"]): m for m in file_mutants(self.tree, "src/a.cpp")}
        self.assertIsNotNone(listed.entry_for(now[(4, "int b = 3;")]))
        self.assertIsNone(listed.entry_for(now[(3, "int b = 3;")]))


if __name__ == "__main__":
    unittest.main()
