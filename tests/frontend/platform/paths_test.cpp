/*
 * Checks how paths are joined, split, made absolute and shortened for display, how the user's
 * folders are found from the environment, and how two small text helpers trim and copy. Tables of
 * input and wanted output go through functions that write into a caller's buffer, and both the
 * text and the returned status or length are compared. A path that does not fit is refused with
 * the buffer emptied, while str_copy keeps the part that fits. Tests that set environment
 * variables first create an env_guard for each. The absolute-path tests also depend on the current
 * folder and on real folders and links on disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/platform/paths.h"
#include "frontend/platform/text.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

// A slash is added only when the folder does not already end in one, so an empty folder yields a
// path at the root, and slashes inside the name are kept.
TEST(PathJoin, JoinsWithOneSeparator) {
    struct row { const char* folder; const char* name; const char* want; };
    const row rows[] = {
        {"/games/", "x.zip", "/games/x.zip"},
        {"/games", "x.zip", "/games/x.zip"},
        {"", "x.zip", "/x.zip"},
        {"/", "x.zip", "/x.zip"},
        {"rel", "a/b", "rel/a/b"},
        {"C:\\games\\", "x.zip", "C:\\games\\/x.zip"},  // a backslash is a name character here
    };
    for (const row& r : rows) {
        char out[fe_path_max];
        ASSERT_TRUE(path_join(out, sizeof out, r.folder, r.name)) << r.folder;
        EXPECT_STREQ(out, r.want) << r.folder << " + " << r.name;
    }
}

TEST(PathJoin, RefusesAResultThatDoesNotFitAndLeavesNoCutPath) {
    char out[12];
    EXPECT_TRUE(path_join(out, sizeof out, "/abc", "defghi"));  // 11 bytes + NUL
    EXPECT_STREQ(out, "/abc/defghi");
    // One letter more makes 12 bytes, which leaves no room for the terminator. The buffer still
    // holds the earlier result here, so the empty string below shows that a refusal clears it.
    EXPECT_FALSE(path_join(out, sizeof out, "/abc", "defghij"));
    EXPECT_STREQ(out, "");
    std::string longname(fe_path_max, 'n');
    char big[fe_path_max];
    EXPECT_FALSE(path_join(big, sizeof big, "/tmp", longname.c_str()));
    EXPECT_STREQ(big, "");
}

// A trailing slash leaves nothing after it, so "/a/b/" gives an empty name and not "b". A
// backslash does not separate.
TEST(PathBasename, TakesThePartAfterTheLastSlash) {
    EXPECT_STREQ(path_basename("/a/b/c.zip"), "c.zip");
    EXPECT_STREQ(path_basename("c.zip"), "c.zip");
    EXPECT_STREQ(path_basename("/a/b/"), "");
    EXPECT_STREQ(path_basename("a\\b.zip"), "a\\b.zip");
}

// The result is the folder without its final slash, except that the root keeps its own. With no
// slash at all it is empty, which still counts as success with length 0; only a result that does
// not fit returns -1.
TEST(PathDirname, CutsAtTheLastSeparator) {
    struct row { const char* path; const char* want; };
    const row rows[] = {
        {"/x", "/"}, {"/", "/"}, {"x.zip", ""}, {"/a/b/", "/a/b"},
        {"/a/b/c.zip", "/a/b"}, {"a/b", "a"}, {"", ""}, {"dir\\x", ""},
    };
    for (const row& r : rows) {
        char out[fe_path_max];
        int n = path_dirname(r.path, out, sizeof out);
        EXPECT_STREQ(out, r.want) << r.path;
        EXPECT_EQ(n, int(std::string(r.want).size())) << r.path;
    }
    char small[4];
    // "/abcdef" needs 8 bytes with its terminator and the buffer has 4.
    EXPECT_EQ(path_dirname("/abcdef/g", small, sizeof small), -1);
    EXPECT_STREQ(small, "");
}

TEST(PathSeparator, IsSlash) { EXPECT_STREQ(path_separator(), "/"); }

// Saves and restores one environment variable around a test.
struct env_guard {
    std::string name, old;
    // Tells a variable that was unset from one set to an empty string; old is empty in both cases,
    // and the destructor must unset the first but set the second again.
    bool had;
    explicit env_guard(const char* n) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        // The value is copied because the pointer from getenv may no longer hold it once the test
        // calls setenv.
        if (had) old = v;
    }
    ~env_guard() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

TEST(UserProfileDir, PrefersUserProfileThenHome) {
    // The guards come before the first setenv so that they hold the values from outside the test,
    // and they restore them even when an ASSERT returns early.
    env_guard g1("USERPROFILE"), g2("HOME");
    char out[fe_path_max];
    setenv("USERPROFILE", "/profile/dir", 1);
    setenv("HOME", "/home/dir", 1);
    ASSERT_TRUE(user_profile_dir(out, sizeof out));
    EXPECT_STREQ(out, "/profile/dir");
    unsetenv("USERPROFILE");
    ASSERT_TRUE(user_profile_dir(out, sizeof out));
    EXPECT_STREQ(out, "/home/dir");
    unsetenv("HOME");
    EXPECT_FALSE(user_profile_dir(out, sizeof out));
    setenv("HOME", "/a/long/home", 1);
    char small[5];
    EXPECT_FALSE(user_profile_dir(small, sizeof small));
    EXPECT_STREQ(small, "");
}

TEST(UserProfileDir, AnEmptyOrRelativeValueCountsAsUnset) {
    env_guard g1("USERPROFILE"), g2("HOME");
    char out[fe_path_max];
    // Each bad value is tried first in USERPROFILE, where HOME takes over, and then in both
    // variables, where no folder is left to return.
    for (const char* bad : {"", "relative/home", "."}) {
        setenv("USERPROFILE", bad, 1);
        setenv("HOME", "/home/dir", 1);
        ASSERT_TRUE(user_profile_dir(out, sizeof out)) << bad;
        EXPECT_STREQ(out, "/home/dir") << bad;
        setenv("HOME", bad, 1);
        EXPECT_FALSE(user_profile_dir(out, sizeof out)) << bad;
    }
}

TEST(UserDataDir, XdgDataHomeWhenAbsoluteElseHomeLocalShare) {
    env_guard g1("XDG_DATA_HOME"), g2("HOME");
    struct row {
        const char* xdg;  // null: unset
        const char* home;
        const char* want;  // null: none
    } rows[] = {
        {"/xdg", "/home/u", "/xdg/Org/App"},
        {"/xdg/", "/home/u", "/xdg/Org/App"},
        {nullptr, "/home/u", "/home/u/.local/share/Org/App"},
        {"", "/home/u", "/home/u/.local/share/Org/App"},            // set but empty: unset
        {"data", "/home/u", "/home/u/.local/share/Org/App"},        // relative: unset
        {"", "", nullptr},
        {nullptr, "home", nullptr},
    };
    for (const row& r : rows) {
        if (r.xdg) setenv("XDG_DATA_HOME", r.xdg, 1);
        else unsetenv("XDG_DATA_HOME");
        // HOME is set in every row, so the case with no home is tested with an empty or a relative
        // value, not with an unset variable.
        setenv("HOME", r.home, 1);
        char out[fe_path_max];
        const bool ok = user_data_dir("Org", "App", out, sizeof out);
        EXPECT_EQ(ok, r.want != nullptr) << (r.xdg ? r.xdg : "(unset)") << " " << r.home;
        if (r.want) {
            EXPECT_STREQ(out, r.want);
        } else {
            EXPECT_STREQ(out, "");
        }
    }
}

TEST(PathMakeAbsolute, TakesRelativePathsFromTheCurrentFolderAndResolvesDotSteps) {
    char cwd[fe_path_max];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // When the tests run from the root, the current folder already ends in its slash, so the rows
    // below add the name without a second one.
    const std::string here = cwd;
    struct row {
        const char* path;
        std::string want;
    } rows[] = {
        {"/a/b/c.zip", "/a/b/c.zip"},
        {"/a/./b//c.zip", "/a/b/c.zip"},
        {"/a/b/../c.zip", "/a/c.zip"},
        {"/../x", "/x"},
        {"c.zip", here == "/" ? "/c.zip" : here + "/c.zip"},
        {"./sub/../c.zip", here == "/" ? "/c.zip" : here + "/c.zip"},
    };
    for (const row& r : rows) {
        char out[fe_path_max];
        ASSERT_TRUE(path_make_absolute(r.path, out, sizeof out)) << r.path;
        EXPECT_EQ(std::string(out), r.want) << r.path;
    }
    // Filled beforehand so that the check for an empty string proves the failed call wrote to the
    // buffer.
    char out[fe_path_max] = "x";
    EXPECT_FALSE(path_make_absolute("", out, sizeof out));
    EXPECT_STREQ(out, "");
    // The output may be the path itself.
    std::snprintf(out, sizeof out, "%s", "/a/./b.zip");
    // Input and output share one buffer, so the function must not overwrite any part of the path
    // it has yet to read.
    ASSERT_TRUE(path_make_absolute(out, out, sizeof out));
    EXPECT_STREQ(out, "/a/b.zip");
    char small[6];
    EXPECT_FALSE(path_make_absolute("/abcdef", small, sizeof small));
    EXPECT_STREQ(small, "");
}

// The root has no parent: every step above it stays at it, and what is left
// of a path whose steps all went back up is the root, never an empty path
// (which would name no folder at all, or the current one).
TEST(PathMakeAbsolute, TheRootAndEveryStepAboveItIsTheRoot) {
    // (A host whose /games is a link elsewhere goes up from the link's target.)
    struct stat st;
    // A /games that does not exist counts as plain too, since a missing step is resolved by its
    // name alone.
    const bool games_plain = lstat("/games", &st) != 0 || !S_ISLNK(st.st_mode);
    for (const char* path : {"/", "//", "/.", "/./", "/..", "/../..", "/games/..", "/games/../..", "/games/./../"}) {
        if (!games_plain && std::string(path).find("games") != std::string::npos) continue;
        char out[fe_path_max] = "x";
        ASSERT_TRUE(path_make_absolute(path, out, sizeof out)) << path;
        EXPECT_STREQ(out, "/") << path;
    }
}

// A ".." goes up as the system goes up: from a symbolic link to the parent of
// its target. Steps with no ".." after them keep the names given.
TEST(PathMakeAbsolute, GoesUpThroughSymbolicLinksAsTheSystemDoes) {
    // Removed with the folder, also when an assertion below ends the test early.
    temp_folder base("fe_links");
    // With an empty base the folders below would be made directly under the root of the file
    // system.
    ASSERT_FALSE(base.path.empty());
    char real_base[fe_path_max];
    // The temporary folder may itself be reached through a link. Rows that go up through an
    // existing folder therefore expect the resolved base, and the others expect the base as it was
    // given.
    ASSERT_NE(realpath(base.path.c_str(), real_base), nullptr);
    const std::string b = base.path, rb = real_base;
    ASSERT_EQ(mkdir((b + "/target").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((b + "/target/inner").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((b + "/holder").c_str(), 0700), 0);
    ASSERT_EQ(symlink((b + "/target/inner").c_str(), (b + "/holder/lnk").c_str()), 0);
    struct row {
        std::string path, want;
    } rows[] = {
        {b + "/holder/lnk/../x.zip", rb + "/target/x.zip"},
        {b + "/holder/lnk/./../../x.zip", rb + "/x.zip"},
        {b + "/holder/lnk/x.zip", b + "/holder/lnk/x.zip"},     // no "..": the link's name stays
        {b + "/holder/../holder/x.zip", rb + "/holder/x.zip"},  // a plain folder: the same folder
        {b + "/holder/missing/../x.zip", b + "/holder/x.zip"},  // a step that is not there: by its name
    };
    // In the first row lnk leads to target/inner, so ".." arrives at target; dropping the step by
    // its name would have given holder/x.zip. The second row goes up once more and reaches the
    // base itself.
    for (const row& r : rows) {
        char out[fe_path_max];
        ASSERT_TRUE(path_make_absolute(r.path.c_str(), out, sizeof out)) << r.path;
        EXPECT_EQ(std::string(out), r.want) << r.path;
    }
}

TEST(PathElideMiddle, KeepsTheStartAndTheFileName) {
    char out[64];
    path_elide_middle("/short/path.zip", 40, out, sizeof out);
    EXPECT_STREQ(out, "/short/path.zip");
    // This path is 14 + 100 + 19 = 133 bytes, and the limit of 40 counts the dots as well. The
    // last 19 bytes, the final folder and the file name, must survive whole.
    const std::string p = "/home/someone/" + std::string(100, 'x') + "/states/slot01.fest";
    path_elide_middle(p.c_str(), 40, out, sizeof out);
    const std::string e = out;
    EXPECT_EQ(e.size(), 40u);
    EXPECT_EQ(e.rfind("/home/", 0), 0u) << e;
    EXPECT_NE(e.find("..."), std::string::npos) << e;
    EXPECT_EQ(e.substr(e.size() - 19), "/states/slot01.fest") << e;
    // Never inside a character: the cut steps over a two-byte one.
    const std::string u = std::string(30, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9" + std::string(30, 'b');
    path_elide_middle(u.c_str(), 20, out, sizeof out);
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the byte before it must be 0x80
    // or above. An ASCII letter or a dot there would mean that the cut had removed the character's
    // first byte.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(out); *c; c++)
        if ((*c & 0xC0) == 0x80) {
            EXPECT_GE(c[-1], 0x80) << out;
        }
}

// The end loses carriage returns and newlines as well as spaces and tabs, so a text of nothing
// else becomes empty.
TEST(StrTrim, TrimsBothEnds) {
    struct row { const char* in; const char* want; };
    const row rows[] = {
        {"  \tkey = v \r\n", "key = v"}, {"", ""}, {" \t\r\n", ""},
        {"\nlead", "\nlead"},  // only spaces and tabs go from the front
        {"x", "x"}, {"a b", "a b"},
    };
    for (const row& r : rows) {
        char buf[64];
        // str_trim changes its argument in place, so each literal is first copied into a writable
        // buffer.
        std::snprintf(buf, sizeof buf, "%s", r.in);
        size_t n = str_trim(buf);
        EXPECT_STREQ(buf, r.want) << '"' << r.in << '"';
        EXPECT_EQ(n, std::string(r.want).size());
    }
}

// Three letters and the terminator fill the 4 bytes exactly. A fourth letter is dropped and
// reported by the false result, but the start stays in the buffer, unlike a path that path_join
// refuses.
TEST(StrCopy, CutsAndReports) {
    char buf[4];
    EXPECT_TRUE(str_copy(buf, sizeof buf, "abc"));
    EXPECT_STREQ(buf, "abc");
    EXPECT_FALSE(str_copy(buf, sizeof buf, "abcd"));
    EXPECT_STREQ(buf, "abc");
}

}  // namespace
