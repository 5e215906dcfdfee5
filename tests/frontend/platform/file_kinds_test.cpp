// What the file helpers do where a path names something other than a regular
// file (a pipe, a device, a folder), and the atomic write's temporary files:
// one of its own for every write, so two copies of the program writing the
// same file never rename each other's half-written file into place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/platform/files.h"
#include "frontend/platform/platform.h"
#include "tests/frontend/support/leftover_temporary_files.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A pipe, and a link to a device: what a user may leave where a file is
// looked for. Neither may be opened as a file (a read would block or never end).
struct odd_nodes {
    temp_folder t{"fe_kinds"};
    std::string fifo = t / "pipe", zero = t / "zero", folder = t / "folder";
    odd_nodes() {
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        fs::create_symlink("/dev/zero", zero);
        fs::create_directories(folder + "/inside");
    }
};

}  // namespace

TEST(FileKinds, APipeOrADeviceIsNotARegularFileWhetherReadOrWritten) {
    odd_nodes n;
    EXPECT_STREQ(plat_error_text(plat_error_not_regular), "Not a regular file");
    for (const std::string& path : {n.fifo, n.zero}) {
        size_t size = 7;
        errno = 0;
        EXPECT_EQ(read_file(path.c_str(), &size), nullptr) << path;
        EXPECT_EQ(errno, plat_error_not_regular) << path << ": " << plat_error_text(errno);
        EXPECT_EQ(size, 0u);
        uint64_t bytes = 0;
        errno = 0;
        EXPECT_FALSE(file_size_of(path.c_str(), &bytes)) << path;
        EXPECT_EQ(errno, plat_error_not_regular) << path;
        // Opened to write too (a pipe with no reader refuses that itself).
        errno = 0;
        FILE* f = fopen_utf8(path.c_str(), "wb");
        EXPECT_EQ(f, nullptr) << path;
        if (f) std::fclose(f);
        EXPECT_EQ(errno, plat_error_not_regular) << path;
    }
    errno = 0;
    EXPECT_EQ(read_file(n.folder.c_str(), nullptr), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

TEST(WriteFileAtomic, WhatIsNoRegularFileIsNotReplaced) {
    odd_nodes n;
    struct row {
        std::string path;
        int error;
        const char* reason;
    } rows[] = {
        {n.fifo, plat_error_not_regular, "is not a regular file"},
        {n.zero, plat_error_not_regular, "is not a regular file"},
        {n.folder, EISDIR, "is a folder"},
    };
    for (const row& r : rows) {
        char err[256] = "";
        errno = 0;
        EXPECT_FALSE(write_file_atomic(r.path.c_str(), "new", 3, err, sizeof err)) << r.path;
        EXPECT_EQ(errno, r.error) << r.path;
        EXPECT_EQ(std::string(err), r.path + " " + r.reason);
    }
    struct stat st;
    ASSERT_EQ(lstat(n.fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still there";
    ASSERT_EQ(lstat(n.zero.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is still there";
    EXPECT_TRUE(fs::is_directory(n.folder + "/inside"));
    EXPECT_EQ(leftover_temporary_files(n.t.path), std::vector<std::string>{});
}

// A file at the name every write used to share ("<path>.tmp": another copy
// of the program's half-written file, say) is neither written into nor moved
// into place.
TEST(WriteFileAtomic, AnotherWritesTemporaryFileIsLeftAlone) {
    temp_folder t;
    const std::string target = t / "settings.ini";
    put(target, "old");
    put(target + ".tmp", "half of another");
    ASSERT_TRUE(write_file_atomic(target.c_str(), "new", 3));
    EXPECT_EQ(get(target), "new");
    EXPECT_EQ(get(target + ".tmp"), "half of another");
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{"settings.ini.tmp"});
}

// Two copies of the program writing one file over and over: every write
// works, and what each finds in the file right after its write is a whole
// file of one of them, never a mix or a part. (With one temporary name for
// both, one would move the other's file into place half-written, or find its
// own temporary file gone.)
TEST(WriteFileAtomic, TwoProcessesWritingOneFileNeverMixTheirWrites) {
    temp_folder t;
    const std::string target = t / "settings.ini";
    constexpr size_t size = 256 * 1024;
    constexpr int writes = 150;
    std::fflush(nullptr);
    pid_t pids[2];
    for (int p = 0; p < 2; p++) {
        pids[p] = fork();
        ASSERT_GE(pids[p], 0);
        if (pids[p] != 0) continue;
        const std::string mine(size, p ? 'B' : 'A');
        int bad = 0;
        for (int i = 0; i < writes; i++) {
            if (!write_file_atomic(target.c_str(), mine.data(), mine.size())) bad++;
            const std::string now = get(target);
            if (now.size() != size || now.find_first_not_of(now[0]) != std::string::npos) bad++;
        }
        _exit(bad == 0 ? 0 : 1);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed or a file was found mixed";
    }
    const std::string last = get(target);
    EXPECT_EQ(last.size(), size);
    EXPECT_EQ(last.find_first_not_of(last[0]), std::string::npos);
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
}

// The same two copies, one write each, made to overlap: the first is held just
// before it moves its temporary file into place while the second writes whole.
// Each write works and finds its own whole file in place, and the first, moved
// last, is what stays.
TEST(WriteFileAtomic, AWriteHeldBeforeItsMoveWhileAnotherRunsWholeStaysApart) {
    temp_folder t;
    const std::string target = t / "settings.ini";
    constexpr size_t size = 64 * 1024;
    int held[2], go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    // One copy's write: 0 when it worked and found its own whole file in place.
    const auto write_once = [&](char fill) {
        const std::string mine(size, fill);
        if (!write_file_atomic(target.c_str(), mine.data(), mine.size())) return 1;
        const std::string now = get(target);
        return now == mine ? 0 : 2;
    };
    struct gate {
        int held, go;
    } g{held[1], go[0]};
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        write_file_atomic_before_move(
            [](const char*, void* user) {
                const gate* gt = static_cast<const gate*>(user);
                char c = 'h';
                if (write(gt->held, &c, 1) != 1 || read(gt->go, &c, 1) != 1) _exit(3);
            },
            &g);
        _exit(write_once('A'));
    }
    char c = 0;
    ASSERT_EQ(read(held[0], &c, 1), 1) << "the first write reached its move";
    const pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) _exit(write_once('B'));
    int status = 0;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the second write, made whole while the first was held, failed or found another file in place";
    ASSERT_EQ(write(go[1], "g", 1), 1);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the held write failed or found another file in place once let go";
    for (int fd : {held[0], held[1], go[0], go[1]}) close(fd);
    EXPECT_EQ(get(target), std::string(size, 'A')) << "the write moved into place last stays, whole";
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
}

// A name as long as a folder entry may be still gets a temporary file beside
// it (its own name shortened), and nothing is left behind.
TEST(WriteFileAtomic, ANameAsLongAsAFolderHoldsIsWrittenToo) {
    temp_folder t;
    const std::string target = t / (std::string(250, 'n') + ".fest");
    ASSERT_EQ(fs::path(target).filename().string().size(), 255u);
    ASSERT_TRUE(write_file_atomic(target.c_str(), "abc", 3));
    EXPECT_EQ(get(target), "abc");
    EXPECT_EQ(leftover_temporary_files(t.path), std::vector<std::string>{});
}
