// A file-size limit for this process while the guard lives (RLIMIT_FSIZE,
// with SIGXFSZ ignored), so a write past it fails part way with "File too
// large": how the tests make a write fail where the old file must stay.
// It holds for every file the process writes meanwhile, so keep it short.
#pragma once
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

struct file_size_limit {
    struct sigaction old_action {};
    struct rlimit old_limit {};
    explicit file_size_limit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old_action);
        getrlimit(RLIMIT_FSIZE, &old_limit);
        struct rlimit small = old_limit;
        small.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old_limit);
        sigaction(SIGXFSZ, &old_action, nullptr);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
};
