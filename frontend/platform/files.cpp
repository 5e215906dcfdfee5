#include "frontend/platform/files.h"

#include <strings.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/platform/log.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/platform.h"
#include "frontend/platform/text.h"

FILE* fopen_utf8(const char* path, const char* mode) {
    if (!path || !mode || std::strlen(mode) > 8) {
        errno = EINVAL;
        return nullptr;
    }
    if (std::strlen(path) >= fe_path_max) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    return plat_fopen(path, mode);
}

unsigned char* read_file(const char* path, size_t* size) {
    if (size) *size = 0;
    FILE* f = fopen_utf8(path, "rb");
    if (!f) return nullptr;
    unsigned char* buf = nullptr;
    long end = -1;
    int why = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    if (end < 0 || uint64_t(end) >= SIZE_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
        why = errno ? errno : EIO;
    } else {
        size_t n = size_t(end);
        buf = static_cast<unsigned char*>(std::malloc(n + 1));
        if (!buf) {
            why = ENOMEM;
        } else if (std::fread(buf, 1, n, f) != n) {
            // A read error gives its reason; a file that shrank while read has none.
            why = std::ferror(f) && errno ? errno : EIO;
            std::free(buf);
            buf = nullptr;
        } else {
            buf[n] = 0;
            if (size) *size = n;
        }
    }
    std::fclose(f);
    if (!buf) errno = why;
    return buf;
}

bool file_size_of(const char* path, uint64_t* size) {
    FILE* f = fopen_utf8(path, "rb");
    if (!f) return false;
    long end = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    const int why = errno;
    std::fclose(f);
    if (end < 0) {
        errno = why ? why : EIO;
        return false;
    }
    *size = uint64_t(end);
    return true;
}

static void set_error(char* err, size_t err_size, const char* text, const char* path) {
    if (err && err_size > 0) std::snprintf(err, err_size, text, path);
}

constexpr size_t max_entry = 255;  // the longest name of a folder entry

// A temporary name of this write's own beside the path: "<name>.<process
// id>-<serial>.tmp", so that two copies of the program, or two writes of
// one, never write into (or rename into place) each other's half-written
// file. A name too long for the folder's entries loses the end of its
// "<name>" part (never inside a character). False when the path does not fit.
static bool temp_name_for(const char* path, unsigned long serial, char* out, size_t out_size) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%lu-%lu.tmp", plat_process_id(), serial);
    const char* base = path_basename(path);
    const size_t folder_len = size_t(base - path);
    size_t keep = std::strlen(base);
    const size_t suffix_len = std::strlen(suffix);
    if (keep + suffix_len > max_entry) {
        keep = max_entry - suffix_len;
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) keep--;
    }
    const int n = std::snprintf(out, out_size, "%.*s%.*s%s", int(folder_len), path, int(keep), base, suffix);
    return n >= 0 && size_t(n) < out_size;
}

// Creates the write's temporary file; a name some other write holds is
// passed over for the next serial.
static FILE* create_temp(const char* path, char* tmp, size_t tmp_size) {
    static std::atomic<unsigned long> serial{0};
    for (int attempt = 0; attempt < 64; attempt++) {
        if (!temp_name_for(path, ++serial, tmp, tmp_size)) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        errno = 0;
        if (FILE* f = fopen_utf8(tmp, "wbx")) return f;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;  // errno stays EEXIST
}

static void (*before_move)(const char*, void*) = nullptr;
static void* before_move_user = nullptr;

void write_file_atomic_before_move(void (*hook)(const char*, void*), void* user) {
    before_move = hook;
    before_move_user = user;
}

bool write_file_atomic(const char* path, const void* data, size_t size, char* err,
                       size_t err_size) {
    if (err && err_size > 0) err[0] = '\0';
    if (!path || !path[0]) {
        set_error(err, err_size, "no file name given%s", "");
        errno = ENOENT;
        return false;
    }
    if (size > 0 && !data) {
        set_error(err, err_size, "nothing to write to %s", path);
        errno = EINVAL;
        return false;
    }
    // What is there and is no regular file (a pipe, a device, a folder) is
    // not the program's to replace: the move would put a file in its place.
    const plat_node there = plat_node_kind(path);
    if (there == plat_node::folder || there == plat_node::other) {
        set_error(err, err_size, there == plat_node::folder ? "%s is a folder" : "%s is not a regular file", path);
        errno = there == plat_node::folder ? EISDIR : plat_error_not_regular;
        return false;
    }
    // A name no folder can hold, or a temporary path that does not fit (a cut
    // one could name the target itself, or another file).
    char tmp[fe_path_max];
    if (std::strlen(path_basename(path)) > max_entry || !temp_name_for(path, 0, tmp, sizeof tmp)) {
        set_error(err, err_size, "the path is too long: %.200s", path);
        errno = ENAMETOOLONG;
        return false;
    }
    FILE* f = create_temp(path, tmp, sizeof tmp);
    if (!f) {
        // A serial longer than the one tried above may not fit, and then tmp
        // holds a cut name: the path is named instead.
        if (errno == ENAMETOOLONG) set_error(err, err_size, "the path is too long: %.200s", path);
        else set_error(err, err_size, "cannot create %s", tmp);
        return false;
    }
    bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size) && plat_flush_to_disk(f);
    int why = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        why = errno;
    }
    if (!ok) {
        // The caller tells the user the system's reason: the clean-up must not change it.
        plat_remove(tmp);
        errno = why;
        set_error(err, err_size, "cannot write %s", tmp);
        return false;
    }
    if (before_move) before_move(tmp, before_move_user);
    if (!plat_move_replace(tmp, path)) {
        const int why_move = errno;
        plat_remove(tmp);
        errno = why_move;
        set_error(err, err_size, "cannot replace %s", path);
        return false;
    }
    plat_sync_parent(path);
    return true;
}

bool file_exists(const char* path) {
    plat_node k = plat_node_kind(path);
    return k == plat_node::file || k == plat_node::other;
}

bool dir_exists(const char* path) { return plat_node_kind(path) == plat_node::folder; }

bool error_means_missing(int why) { return why == ENOENT || why == ENOTDIR; }

bool path_missing(const char* path, int* why) {
    int reason = 0;
    const bool none = plat_node_kind(path, &reason) == plat_node::none;
    if (why) *why = none ? reason : 0;
    return none && error_means_missing(reason);
}

bool search_place_holds(const char* candidate, const char* search) {
    int why = 0;
    switch (plat_node_kind(candidate, &why)) {
    case plat_node::file:
    case plat_node::other: return true;
    case plat_node::folder: why = EISDIR; break;  // the name is taken, by no archive
    case plat_node::none:
        if (error_means_missing(why)) return false;
        break;
    }
    log_printf("%s search passed over %s: %s", search, candidate, plat_error_text(why));
    return false;
}

bool make_dirs(const char* path, char* failed, size_t failed_size) {
    if (failed && failed_size > 0) failed[0] = '\0';
    if (!path || !path[0]) {
        errno = ENOENT;
        return false;
    }
    char buf[fe_path_max];
    if (!str_copy(buf, sizeof buf, path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    size_t len = std::strlen(buf);
    while (len > 1 && buf[len - 1] == '/') buf[--len] = '\0';
    auto refused = [&](const char* step) {
        // Something there that is no folder: "File exists" would not say what is wrong.
        const int why = errno == EEXIST ? ENOTDIR : errno ? errno : EIO;
        if (failed && failed_size > 0) str_copy(failed, failed_size, step);
        errno = why;
        return false;
    };
    // Every parent in turn. The first that cannot be had is the reason: the
    // folders below it would only add "No such file or directory".
    for (size_t i = 1; i < len; i++) {
        if (buf[i] != '/') continue;
        buf[i] = '\0';
        errno = 0;
        if (!dir_exists(buf) && !plat_make_dir(buf)) return refused(buf);
        buf[i] = '/';
    }
    if (dir_exists(buf)) return true;
    errno = 0;
    if (plat_make_dir(buf)) return true;
    return refused(buf);
}

bool make_parent_dirs(const char* path) {
    char dir[fe_path_max];
    if (path_dirname(path, dir, sizeof dir) == 0 || dir_exists(dir)) return true;
    return make_dirs(dir);
}

int dir_entry_compare(const dir_entry* a, const dir_entry* b) {
    if (a->is_dir != b->is_dir) return a->is_dir ? -1 : 1;
    int c = strcasecmp(a->name, b->name);
    if (c != 0) return c;
    return std::strcmp(a->name, b->name);  // a fixed order for names equal but for case
}

namespace {
struct listing {
    dir_entry* items = nullptr;
    int count = 0;
    int capacity = 0;
    bool full = false;  // the array could not grow: the listing stops there
};

bool listing_add(listing* l, const char* name, bool is_dir) {
    if (l->full) return false;
    if (l->count == l->capacity) {
        int cap = l->capacity ? l->capacity * 2 : 64;
        void* p = l->capacity >= (1 << 24) ? nullptr  // far beyond any real folder
                                           : std::realloc(l->items, size_t(cap) * sizeof(dir_entry));
        if (!p) {
            l->full = true;
            return false;
        }
        l->items = static_cast<dir_entry*>(p);
        l->capacity = cap;
    }
    dir_entry* e = &l->items[l->count++];
    std::memset(e, 0, sizeof *e);
    str_copy(e->name, sizeof e->name, name);
    e->is_dir = is_dir ? 1 : 0;
    return true;
}

void visit_entry(const char* name, bool is_dir, void* user) {
    listing_add(static_cast<listing*>(user), name, is_dir);
}

int compare_entries(const void* a, const void* b) {
    return dir_entry_compare(static_cast<const dir_entry*>(a), static_cast<const dir_entry*>(b));
}
}  // namespace

int list_dir(const char* folder, dir_entry** entries) {
    if (entries) *entries = nullptr;
    if (!folder || !folder[0] || !entries || std::strlen(folder) >= fe_path_max) {
        errno = folder && folder[0] ? ENAMETOOLONG : ENOENT;
        return -1;
    }
    listing l;
    if (!plat_enumerate(folder, visit_entry, &l)) {
        const int why = errno;  // the caller tells the user why
        std::free(l.items);
        errno = why;
        return -1;
    }
    if (l.count > 1) std::qsort(l.items, size_t(l.count), sizeof(dir_entry), compare_entries);
    *entries = l.items;
    return l.count;
}

int list_drives(dir_entry** entries) {
    if (!entries) return -1;
    *entries = nullptr;
    listing l;
    if (!listing_add(&l, "/", true)) return -1;
    char home[fe_path_max];
    if (user_profile_dir(home, sizeof home) && std::strcmp(home, "/") != 0 && dir_exists(home))
        listing_add(&l, home, true);
    *entries = l.items;
    return l.count;
}
