// A folder that cannot be written to, as on a read-only mount: for the rest of
// the calling process (a test's child process), the folder is mounted again
// read-only in a mount namespace of the process's own, entered as root or,
// for any user, inside a user namespace. Where namespaces are refused, a user
// who is not root gets the write permission of the folder and of everything
// in it taken away instead; that stays on the real folder after the child
// ends, so the test process gives it back with restore() before its clean-up.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace read_only_folder {

inline bool write_proc(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

// Enters a mount namespace of this process alone; false when refused.
inline bool own_mount_namespace() {
    if (unshare(CLONE_NEWNS) != 0) {
        // Not allowed to make one directly: as root of a user namespace.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        if (!write_proc("/proc/self/setgroups", "deny") ||
            !write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Nothing mounted here may reach the system's own mounts.
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Takes the write permission of the folder and of everything in it away (or,
// with `writable`, gives the owner's back); false when one of them refuses.
inline bool set_writable(const std::string& folder, bool writable) {
    auto change = [writable](const std::filesystem::path& p) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) return false;
        if (S_ISLNK(st.st_mode)) return true;  // a link has no permissions of its own
        const mode_t mode = writable ? (st.st_mode | S_IWUSR) : (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
        return chmod(p.c_str(), mode & 07777) == 0;
    };
    // A folder's own permissions do not stop a change of its entries' (that
    // needs only the search permission, which stays).
    bool ok = change(folder);
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        ok &= change(it->path());
    return ok && !ec;
}

// Makes an existing folder, and what it holds, read-only for this process;
// false when that cannot be had.
inline bool make(const std::string& folder) {
    if (own_mount_namespace()) {
        return mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    // Root ignores permissions: only the mount makes a folder read-only for it.
    return geteuid() != 0 && set_writable(folder, false);
}

// In the test process, after the child that called make(): the owner may
// write in the folder again, so the test's clean-up can remove it. True when
// this process can write in the folder afterwards.
inline bool restore(const std::string& folder) {
    if (geteuid() != 0) set_writable(folder, true);
    return access(folder.c_str(), W_OK) == 0;
}

// Whether make() works on this machine, tried on a folder in a child process.
inline bool possible(const std::string& folder) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const bool ok = make(folder) && access(folder.c_str(), W_OK) != 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    restore(folder);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace read_only_folder
