/*
 * Checks the file helpers and the log against real files, mostly in a temporary folder that each
 * test makes for itself. Files are set up with put and read back with get, so a helper is judged
 * by what is on the disk and not by its own word. Refusals are judged by the return value and, in
 * many cases, by errno, which is zeroed just before the call so that an older error cannot pass
 * for the new one. Tests that change the file-size limit, a signal's action or the environment put
 * these back before they judge the result, since they belong to the whole process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/platform/files.h"
#include "frontend/platform/log.h"
#include "frontend/platform/paths.h"

#include "tests/frontend/support/leftover_temporary_files.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

TEST(ReadFile, ReadsWholeFilesWithATerminator) {
    temp_folder t;
    ASSERT_FALSE(t.path.empty());
    // The explicit length 3 keeps the zero byte inside "a\0b"; built from the literal alone, the
    // string would end at "a". It shows that the size, not the terminator, says where the contents
    // end.
    const std::string cases[] = {"", "x", std::string("a\0b", 3), std::string(100000, 'q')};
    for (const std::string& content : cases) {
        put(t / "f", content);
        // Starts at a value none of the cases has, so a size left unset shows up, even for the
        // empty file.
        size_t size = 99;
        unsigned char* buf = read_file((t / "f").c_str(), &size);
        ASSERT_NE(buf, nullptr);
        EXPECT_EQ(size, content.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), content);
        // The terminator lies one past the reported size: for "x" the size is 1 and buf[1] is 0.
        // The buffer is the caller's to release with std::free.
        EXPECT_EQ(buf[size], 0);
        std::free(buf);
    }
}

TEST(ReadFile, RefusesMissingFilesFoldersAndPipes) {
    temp_folder t;
    size_t size = 5;
    // Each with the system's reason in errno, for the notice that tells the user.
    errno = 0;
    EXPECT_EQ(read_file((t / "missing").c_str(), &size), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // The size was 5 before the call: a failed read must set it to 0, not leave the old value.
    EXPECT_EQ(size, 0u);
    errno = 0;
    EXPECT_EQ(read_file(t.path.c_str(), &size), nullptr);
    EXPECT_EQ(errno, EISDIR) << "a folder is \"Is a directory\", not some other error";
    // A pipe with no writer would block a plain open for ever.
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0600), 0);
    errno = 0;
    EXPECT_EQ(read_file((t / "pipe").c_str(), &size), nullptr);
    EXPECT_NE(errno, 0);
    // Opening a pipe to write blocks as well while nobody reads it, so this call has to refuse
    // rather than wait.
    EXPECT_EQ(fopen_utf8((t / "pipe").c_str(), "wb"), nullptr);
    EXPECT_EQ(read_file("", &size), nullptr);
    errno = 0;
    EXPECT_EQ(read_file(std::string(5000, 'x').c_str(), &size), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    uint64_t length = 0;
    put(t / "f", "12345");
    ASSERT_TRUE(file_size_of((t / "f").c_str(), &length));
    EXPECT_EQ(length, 5u);
    errno = 0;
    EXPECT_FALSE(file_size_of(t.path.c_str(), &length));
    EXPECT_EQ(errno, EISDIR);
    // A folder that cannot be listed gives its reason too.
    dir_entry* entries = nullptr;
    errno = 0;
    EXPECT_EQ(list_dir((t / "missing").c_str(), &entries), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(FopenUtf8, OpensUtf8NamesAndRefusesBadModes) {
    temp_folder t;
    // The name has two-byte UTF-8 letters, spaces and a backslash, which on POSIX is an ordinary
    // character of a name and no separator.
    std::string name = t / "\xc3\xa9t\xc3\xa9 \\ back.txt";
    FILE* f = fopen_utf8(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("hi", f);
    std::fclose(f);
    EXPECT_EQ(get(name), "hi");
    EXPECT_EQ(fopen_utf8(name.c_str(), "rbbbbbbbb"), nullptr);  // nine characters
    EXPECT_EQ(fopen_utf8(name.c_str(), "x"), nullptr);
    std::string too_long(fe_path_max, 'a');
    EXPECT_EQ(fopen_utf8(too_long.c_str(), "rb"), nullptr);
}

TEST(WriteFileAtomic, ReplacesTheTargetAndLeavesNoTemporary) {
    temp_folder t;
    std::string target = t / "settings.ini";
    put(target, "old contents");
    const std::string fresh = "new contents\n";
    char err[256];
    ASSERT_TRUE(write_file_atomic(target.c_str(), fresh.data(), fresh.size(), err, sizeof err)) << err;
    EXPECT_EQ(get(target), fresh);
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
    // A length of zero is a valid write: it empties the file that was there.
    ASSERT_TRUE(write_file_atomic(target.c_str(), "", 0));
    EXPECT_EQ(get(target), "");
    ASSERT_TRUE(write_file_atomic((t / "new.bin").c_str(), "abc", 3));
    EXPECT_EQ(get(t / "new.bin"), "abc");
}

TEST(WriteFileAtomic, AFailedWriteKeepsTheOldFile) {
    temp_folder t;
    std::string target = t / "state.fest";
    put(target, "old");
    // The file-size limit makes the write fail part way through.
    struct sigaction ign {}, old_action {};
    // Passing the limit raises SIGXFSZ, whose default action ends the process. Ignored, it lets
    // the write come back with an error instead.
    ign.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ign, &old_action);
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process can raise
    // the soft one again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 1 << 20 is 1,048,576 bytes against a limit of 4,096, so the data can never fit whole.
    std::string big(1 << 20, 'z');
    char err[256] = "";
    bool ok = write_file_atomic(target.c_str(), big.data(), big.size(), err, sizeof err);
    // Restored before any expectation runs, because the limit holds for whatever file the process
    // writes, the test's own output included.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    sigaction(SIGXFSZ, &old_action, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string(err), "");
    EXPECT_EQ(get(target), "old");
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
}

TEST(WriteFileAtomic, RefusesWhatItCannotDoSafely) {
    temp_folder t;
    char err[256];
    // A name longer than any folder holds: refused, never cut.
    std::string longpath = t.path + "/" + std::string(fe_path_max - t.path.size() - 4, 'a');
    // The slash and the name bring the path to fe_path_max - 3 characters: below fe_path_max
    // itself, yet it must still be refused.
    EXPECT_FALSE(write_file_atomic(longpath.c_str(), "x", 1, err, sizeof err));
    EXPECT_NE(std::string(err).find("too long"), std::string::npos);
    // The target is a folder: the move fails and the temporary goes.
    ASSERT_TRUE(make_dirs((t / "dir/inner").c_str()));
    EXPECT_FALSE(write_file_atomic((t / "dir").c_str(), "x", 1, err, sizeof err));
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
    // The folder given as the target must keep its contents.
    EXPECT_TRUE(dir_exists((t / "dir/inner").c_str()));
    // A folder that does not exist.
    EXPECT_FALSE(write_file_atomic((t / "none/x").c_str(), "x", 1, err, sizeof err));
    EXPECT_FALSE(write_file_atomic("", "x", 1));
}

TEST(FileKinds, TellFilesFromFolders) {
    temp_folder t;
    put(t / "a.zip", "z");
    EXPECT_TRUE(file_exists((t / "a.zip").c_str()));
    EXPECT_FALSE(dir_exists((t / "a.zip").c_str()));
    EXPECT_TRUE(dir_exists(t.path.c_str()));
    EXPECT_FALSE(file_exists(t.path.c_str()));
    EXPECT_FALSE(file_exists((t / "none").c_str()));
    EXPECT_FALSE(dir_exists((t / "none").c_str()));
}

TEST(MakeDirs, CreatesEveryMissingParent) {
    temp_folder t;
    // The order matters: the second path already exists once the first is made, and must succeed
    // all the same. The others try repeated and trailing slashes and a single level.
    const std::string paths[] = {t / "a/b/c/", t / "a/b/c", t / "a//d///", t / "x"};
    for (const std::string& p : paths) {
        EXPECT_TRUE(make_dirs(p.c_str())) << p;
        EXPECT_TRUE(dir_exists(p.c_str())) << p;
    }
    EXPECT_TRUE(dir_exists((t / "a/b").c_str()));
    EXPECT_TRUE(make_dirs("/"));
    put(t / "file", "f");
    // Something already at the path counts as success only if it is a folder; a plain file there,
    // or in place of a parent, is a failure.
    EXPECT_FALSE(make_dirs((t / "file").c_str()));
    EXPECT_FALSE(make_dirs((t / "file/sub").c_str()));
    EXPECT_FALSE(make_dirs(""));
}

TEST(ListDir, SortsFoldersFirstAndSkipsHiddenAndSpecialEntries) {
    temp_folder t;
    put(t / "c.zip", "");
    put(t / "a.zip", "");
    put(t / "B.zip", "");
    put(t / ".hidden", "");
    ASSERT_TRUE(make_dirs((t / "Roms").c_str()));
    ASSERT_TRUE(make_dirs((t / "backup").c_str()));
    ASSERT_TRUE(make_dirs((t / ".cache").c_str()));
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("nowhere", (t / "dangling").c_str()), 0);
    ASSERT_EQ(symlink((t / "Roms").c_str(), (t / "link").c_str()), 0);
    dir_entry* entries = nullptr;
    int n = list_dir(t.path.c_str(), &entries);
    // Ten entries were made; the two hidden ones, the pipe and the dangling link drop out, leaving
    // six. The link to Roms is followed and listed as a folder.
    ASSERT_EQ(n, 6);
    const char* names[] = {"backup", "link", "Roms", "a.zip", "B.zip", "c.zip"};
    const int dirs[] = {1, 1, 1, 0, 0, 0};
    for (int i = 0; i < n; i++) {
        EXPECT_STREQ(entries[i].name, names[i]) << i;
        EXPECT_EQ(entries[i].is_dir, dirs[i]) << i;
    }
    std::free(entries);
    EXPECT_EQ(list_dir((t / "none").c_str(), &entries), -1);
    // The pointer still held the freed list, so a failed call must clear it.
    EXPECT_EQ(entries, nullptr);
}

TEST(ListDir, GrowsPastItsFirstRoom) {
    temp_folder t;
    // Counting from 1000 gives all names the same number of digits, so name order is also number
    // order, f1000 to f1149.
    for (int i = 0; i < 150; i++) put(t / ("f" + std::to_string(1000 + i)), "");
    dir_entry* entries = nullptr;
    ASSERT_EQ(list_dir(t.path.c_str(), &entries), 150);
    EXPECT_STREQ(entries[0].name, "f1000");
    EXPECT_STREQ(entries[149].name, "f1149");
    std::free(entries);
}

TEST(ListDrives, GivesTheRootAndTheHomeFolder) {
    temp_folder t;
    const char* old = std::getenv("HOME");
    // Copied, because the pointer getenv gives may not outlive the setenv and unsetenv calls
    // below.
    std::string saved = old ? old : "";
    const char* up = std::getenv("USERPROFILE");
    std::string saved_up = up ? up : "";
    unsetenv("USERPROFILE");
    setenv("HOME", t.path.c_str(), 1);
    dir_entry* entries = nullptr;
    int n = list_drives(&entries);
    // Put back before the ASSERT_EQ, which would leave the test at once and keep the changed
    // environment for later tests.
    if (old) setenv("HOME", saved.c_str(), 1);
    else unsetenv("HOME");
    if (up) setenv("USERPROFILE", saved_up.c_str(), 1);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(entries[0].name, "/");
    EXPECT_STREQ(entries[1].name, t.path.c_str());
    EXPECT_EQ(entries[0].is_dir, 1);
    EXPECT_EQ(entries[1].is_dir, 1);
    std::free(entries);
}

TEST(DirEntryCompare, FoldersFirstThenNamesWithoutCase) {
    dir_entry folder{"Roms", 1}, a{"a.zip", 0}, b{"B.zip", 0}, c{"c.zip", 0};
    EXPECT_LT(dir_entry_compare(&folder, &a), 0);
    EXPECT_GT(dir_entry_compare(&a, &folder), 0);
    EXPECT_LT(dir_entry_compare(&b, &c), 0);
    // By byte value 'B' (66) would come before 'a' (97); a.zip goes first only when case is
    // ignored.
    EXPECT_LT(dir_entry_compare(&a, &b), 0);
    EXPECT_EQ(dir_entry_compare(&a, &a), 0);
}

TEST(Log, TruncatesAtOpenAndStampsEveryLine) {
    temp_folder t;
    std::string path = t / "frontend.log";
    put(path, "stale line\n");
    ASSERT_NE(log_open(path.c_str()), nullptr);
    log_printf("started %s %d", "Vashmere", 7);
    log_printf("%s", std::string(5000, 'L').c_str());
    std::string text = get(path);  // readable at once: every line is flushed
    log_close();
    log_printf("after close");
    EXPECT_EQ(text.find("stale"), std::string::npos);
    ASSERT_GE(text.size(), 11u);
    EXPECT_EQ(text[0], '[');
    EXPECT_EQ(text[3], ':');
    EXPECT_EQ(text[6], ':');
    // The stamp takes 11 characters, "[", eight for the time and "] ", so the message starts at
    // index 11.
    EXPECT_EQ(text.substr(9, 2), "] ");
    EXPECT_EQ(text.substr(11, 18), "started Vashmere 7");
    size_t second = text.find('\n') + 1;
    // A long message is cut to the 2,047 bytes of its buffer, still one line.
    EXPECT_EQ(text.size() - second, 11u + 2047u + 1u);
    EXPECT_EQ(text.back(), '\n');
    // The line logged after the close must not have reached the file.
    EXPECT_EQ(get(path), text);
    EXPECT_EQ(log_open((t / "none/x.log").c_str()), nullptr);
    log_printf("to standard error only");
}

}  // namespace
