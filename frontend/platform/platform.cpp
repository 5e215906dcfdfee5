/*
 * Wraps POSIX calls for files, folders, the environment and the clock, mostly turning their
 * results into a bool or a null pointer. Where a caller wants the reason for a failure it comes
 * from errno, so the code sets or preserves errno where a later call could change it. Opening a
 * file and listing a folder both check the kind of node after links are followed, so pipes and
 * devices are kept out of each.
 */
#include "frontend/platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cstdio>

plat_node plat_node_kind(const char* path, int* why) {
    struct stat st;
    if (why) *why = 0;
    if (!path || !path[0]) {
        if (why) *why = ENOENT;
        return plat_node::none;
    }
    if (stat(path, &st) != 0) {
        // A failed lookup has a non-zero reason even if errno were 0, so why tells it apart from
        // success.
        if (why) *why = errno ? errno : EIO;
        return plat_node::none;
    }
    if (S_ISDIR(st.st_mode)) return plat_node::folder;
    if (S_ISREG(st.st_mode)) return plat_node::file;
    return plat_node::other;
}

// Turns a C mode text into open() flags; false for a mode C would refuse.
static bool open_flags(const char* mode, int* flags) {
    int f;
    switch (mode[0]) {
    case 'r': f = O_RDONLY; break;
    case 'w': f = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': f = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return false;
    }
    for (const char* p = mode + 1; *p; p++) {
        // A plus swaps the access mode and keeps the creation flags: "w+" gives O_RDWR with
        // O_CREAT and O_TRUNC, while "r+" still creates nothing.
        if (*p == '+') f = (f & ~(O_RDONLY | O_WRONLY)) | O_RDWR;
        else if (*p == 'x' && mode[0] == 'w') f |= O_EXCL;
        else if (*p != 'b') return false;
    }
    *flags = f;
    return true;
}

FILE* plat_fopen(const char* path, const char* mode) {
    int flags = 0;
    if (!path || !path[0] || !mode || !open_flags(mode, &flags)) return nullptr;
    // Non-blocking so that a pipe cannot stall the open; the node kind is then
    // checked on the open descriptor, so nothing can swap it in between.
    int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        // A pipe without a reader refuses a write open itself (ENXIO).
        if (errno == ENXIO && plat_node_kind(path) == plat_node::other) errno = plat_error_not_regular;
        return nullptr;
    }
    struct stat st;
    int why = 0;
    if (fstat(fd, &st) != 0) why = errno;
    // The reason a user is shown: a folder is "Is a directory", a pipe or a
    // device "Not a regular file".
    else if (S_ISDIR(st.st_mode)) why = EISDIR;
    else if (!S_ISREG(st.st_mode)) why = plat_error_not_regular;
    // O_NONBLOCK was wanted for the open alone. It is removed from the flags read back, so that
    // others such as the O_APPEND of mode "a" stay set.
    int fl = why ? -1 : fcntl(fd, F_GETFL);
    if (!why && (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)) why = errno;
    FILE* f = why ? nullptr : fdopen(fd, mode);
    if (!f) {
        if (!why) why = errno;
        // No stream has taken over the descriptor here, so it must be closed by hand. errno is set
        // afterwards because close may overwrite it. On success the stream owns the descriptor and
        // fclose releases it.
        close(fd);
        errno = why;
    }
    return f;
}

bool plat_flush_to_disk(FILE* f) {
    // The order matters: fsync writes out only what the kernel already holds, so the stream's own
    // buffer has to reach it first.
    if (!f || fflush(f) != 0) return false;
    return fsync(fileno(f)) == 0;
}

bool plat_make_dir(const char* path) {
    if (mkdir(path, 0777) == 0) return true;
    // mkdir gives EEXIST for a file of that name too, so the node is checked. A link to a folder
    // passes, since stat follows it.
    return errno == EEXIST && plat_node_kind(path) == plat_node::folder;
}

bool plat_dir_writable(const char* path, char* why, size_t why_size) {
    if (why && why_size > 0) why[0] = '\0';
    // An empty path never reaches access, so errno is set here for the text below. Creating an
    // entry in a folder takes both write and search permission.
    if (!path || !path[0]) errno = ENOENT;
    else if (access(path, W_OK | X_OK) == 0) return true;
    if (why && why_size > 0) std::snprintf(why, why_size, "%s", std::strerror(errno));
    return false;
}

// rename does not copy: it fails when the two paths lie on different file systems.
bool plat_move_replace(const char* from, const char* to) { return rename(from, to) == 0; }

void plat_sync_parent(const char* path) {
    char dir[4096];
    int n = std::snprintf(dir, sizeof dir, "%s", path);
    if (n < 0 || size_t(n) >= sizeof dir) return;
    // Cuts the path down to its parent: "/a/b" becomes "/a", "/b" becomes "/", and a bare name
    // becomes ".".
    char* slash = std::strrchr(dir, '/');
    if (!slash) std::snprintf(dir, sizeof dir, ".");
    else slash[slash == dir ? 1 : 0] = '\0';
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

bool plat_remove(const char* path) { return unlink(path) == 0; }

bool plat_enumerate(const char* folder, void (*visit)(const char* name, bool is_dir, void* user),
                    void* user) {
    DIR* d = opendir(folder);
    if (!d) return false;  // errno holds the system's reason
    // Entries are looked up relative to the open folder, so no paths need joining. The descriptor
    // belongs to d and is closed by closedir.
    int dfd = dirfd(d);
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;  // ".", ".." and hidden entries
        struct stat st;
        if (fstatat(dfd, e->d_name, &st, 0) != 0) continue;  // e.g. a dangling link
        if (S_ISDIR(st.st_mode)) visit(e->d_name, true, user);
        else if (S_ISREG(st.st_mode)) visit(e->d_name, false, user);
    }
    closedir(d);
    return true;
}

const char* plat_getenv(const char* name) { return std::getenv(name); }

bool plat_current_dir(char* out, size_t size) {
    if (!out || size == 0) return false;
    // On Linux getcwd can succeed with a text that does not start at the root, when the folder is
    // not reachable from it; that counts as failure.
    if (!getcwd(out, size) || out[0] != '/') {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool plat_real_path(const char* path, char* out, size_t size) {
    if (!path || !out || size == 0) return false;
    out[0] = '\0';
    // Given null, realpath allocates a buffer of the length it needs, so the result is measured
    // before copying and never cut to size.
    char* real = realpath(path, nullptr);
    if (!real) return false;
    const bool fits = std::strlen(real) < size;
    if (fits) std::memcpy(out, real, std::strlen(real) + 1);
    std::free(real);
    return fits;
}

const char* plat_error_text(int error_number) {
    if (error_number == plat_error_not_regular) return "Not a regular file";
    return std::strerror(error_number);
}

unsigned long plat_process_id() { return (unsigned long)getpid(); }

void plat_local_time_hms(char* out, size_t size) {
    if (!out || size == 0) return;
    time_t now = time(nullptr);
    struct tm tm_local;
    // strftime returns 0 when the text does not fit and leaves the buffer undefined, so the
    // placeholder is written over it.
    if (!localtime_r(&now, &tm_local) || strftime(out, size, "%H:%M:%S", &tm_local) == 0)
        std::snprintf(out, size, "??:??:??");
}
