// A file the program may not read, for root as for any user: a mode of 000
// stops no read of root's, so a test's child run as root becomes another user,
// who owns everything of a folder tree but the files kept from it. As any other
// user the kept files' permissions are taken away instead (and given back by
// the parent with restore()).
#pragma once
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace other_user {

constexpr uid_t id = 54321;

// In the test process, before the child starts: the tree is the other user's
// but for `kept`, which stays root's and private (or, not as root, loses its permissions).
inline void prepare(const std::string& root, const std::vector<std::string>& kept) {
    if (geteuid() != 0) {
        for (const std::string& k : kept) ASSERT_EQ(chmod(k.c_str(), 0), 0) << k;
        return;
    }
    ASSERT_EQ(chown(root.c_str(), id, id), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (std::find(kept.begin(), kept.end(), e.path().string()) != kept.end()) continue;
        ASSERT_EQ(lchown(e.path().c_str(), id, id), 0) << e.path();
    }
    for (const std::string& k : kept) ASSERT_EQ(chmod(k.c_str(), std::filesystem::is_directory(k) ? 0700 : 0600), 0);
}

// In the child: as root, become the other user for the rest of the process.
inline void become() {
    if (geteuid() != 0) return;
    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setgid(id), 0);
    ASSERT_EQ(setuid(id), 0);
}

// In the test process, after the child: the kept files can be read again.
inline void restore(const std::vector<std::string>& kept) {
    if (geteuid() == 0) return;
    for (const std::string& k : kept) chmod(k.c_str(), std::filesystem::is_directory(k) ? 0700 : 0600);
}

}  // namespace other_user
