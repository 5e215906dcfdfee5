// A folder that cannot be written to, as on a read-only mount: for the rest of
// the calling process (a test's child process), the folder is mounted again
// read-only in a mount namespace of the process's own, entered as root or,
// for any user, inside a user namespace. Where namespaces are refused, a user
// who is not root gets the folder's write permission taken away instead.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

// Makes an existing folder read-only for this process; false when that cannot be had.
inline bool make(const std::string& folder) {
    if (own_mount_namespace()) {
        return mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    // Root ignores permissions: only the mount makes a folder read-only for it.
    return geteuid() != 0 && chmod(folder.c_str(), 0555) == 0;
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
    // The permission taken away in the child stays: give it back.
    chmod(folder.c_str(), 0755);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace read_only_folder
