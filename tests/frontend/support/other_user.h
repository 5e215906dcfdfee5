// Paths the program may not use, for root as for any user: a mode of 000
// stops no read of root's, so a test's child run as root becomes another user,
// who owns everything of a folder tree but the paths kept from it. As any
// other user the kept paths' permissions are taken away instead (and given
// back by the parent with restore()).
//
// The other user reaches nothing outside the tree: the test's build folder
// (and the ROM sets built there) lies in a clone that may well be private
// (0700, as mktemp -d makes it, or under root's home). What the child reads
// is therefore copied into the tree first (give()), whose folder under /tmp
// any user may enter.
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

// How a kept path refuses the program.
enum class refusal {
    not_entered,  // a folder that may not be entered (nor listed)
    not_read,     // a file that may not be read; a folder that may be entered but not listed
    not_written,  // a folder (or file) that may be read but not written
};

struct kept_path {
    std::string path;
    refusal how;
};

// Its mode: as root the path stays root's with this mode, which refuses the
// other user; as its owner the owner's own permissions are taken.
inline mode_t mode_for(const kept_path& k, bool as_root) {
    const bool folder = std::filesystem::is_directory(k.path);
    switch (k.how) {
    case refusal::not_entered: return as_root ? 0700 : 0;
    case refusal::not_read: return folder ? (as_root ? 0711 : 0300) : (as_root ? 0600 : 0);
    case refusal::not_written: return folder ? (as_root ? 0755 : 0555) : (as_root ? 0644 : 0444);
    }
    return 0;
}

// A copy of a file the child needs, in the tree (the folder `root`), as `name`.
inline std::string give(const std::string& root, const std::string& file, const std::string& name) {
    const std::string to = root + "/" + name;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
    std::filesystem::copy_file(file, to, std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << file << " -> " << to << ": " << ec.message();
    return to;
}

// In the test process, before the child starts: the tree is the other user's
// but for `kept`, which stays root's and refuses it (or, not as root, loses
// its owner's permissions). The tree's own folder is made reachable.
inline void prepare(const std::string& root, const std::vector<kept_path>& kept) {
    const bool as_root = geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(chown(root.c_str(), id, id), 0);
        ASSERT_EQ(chmod(root.c_str(), 0755), 0);
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            const bool is_kept = std::any_of(kept.begin(), kept.end(),
                                             [&](const kept_path& k) { return k.path == e.path().string(); });
            if (!is_kept) {
                ASSERT_EQ(lchown(e.path().c_str(), id, id), 0) << e.path();
            }
        }
    }
    // Deepest first: a folder that is refused is changed after what it holds.
    std::vector<kept_path> order = kept;
    std::sort(order.begin(), order.end(), [](const kept_path& a, const kept_path& b) { return a.path > b.path; });
    for (const kept_path& k : order) ASSERT_EQ(chmod(k.path.c_str(), mode_for(k, as_root)), 0) << k.path;
}

// The files and folders kept as they were before (a folder not entered, a file not read).
inline void prepare(const std::string& root, const std::vector<std::string>& kept) {
    std::vector<kept_path> k;
    for (const std::string& p : kept)
        k.push_back({p, std::filesystem::is_directory(p) ? refusal::not_entered : refusal::not_read});
    prepare(root, k);
}

// In the child: as root, become the other user for the rest of the process.
inline void become() {
    if (geteuid() != 0) return;
    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setgid(id), 0);
    ASSERT_EQ(setuid(id), 0);
}

// In the test process, after the child: the kept paths can be used (and removed) again.
inline void restore(const std::vector<kept_path>& kept) {
    if (geteuid() == 0) return;
    // Shallowest first: what a refused folder holds is reached once it is given back.
    std::vector<kept_path> order = kept;
    std::sort(order.begin(), order.end(), [](const kept_path& a, const kept_path& b) { return a.path < b.path; });
    for (const kept_path& k : order) {
        struct stat st;
        if (stat(k.path.c_str(), &st) == 0) chmod(k.path.c_str(), S_ISDIR(st.st_mode) ? 0755 : 0644);
    }
}

inline void restore(const std::vector<std::string>& kept) {
    if (geteuid() == 0) return;
    for (const std::string& k : kept) chmod(k.c_str(), std::filesystem::is_directory(k) ? 0700 : 0600);
}

}  // namespace other_user
