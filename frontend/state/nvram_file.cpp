#include "frontend/state/nvram_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frontend/platform/files.h"
#include "frontend/platform/log.h"
#include "frontend/platform/paths.h"
#include "frontend/platform/platform.h"

bool nvram_file_path(const game_descriptor* game, const char* nvram_dir, char* out, size_t out_size) {
    char name[160];
    uint32_t fp = game->rom_fingerprint ? game->rom_fingerprint() : 0;
    std::snprintf(name, sizeof name, "%s-%08X.nv", game->id ? game->id : "game", unsigned(fp));
    return path_join(out, out_size, nvram_dir, name);
}

bool nvram_file_save(const game_descriptor* game, const char* nvram_dir, bool* unsaved, int* error_number,
                     bool* written) {
    int ignored = 0;
    int& failure = error_number ? *error_number : ignored;
    failure = 0;
    if (written) *written = false;
    if (!game->nvram_get) return true;
    char path[fe_path_max];
    if (!nvram_file_path(game, nvram_dir, path, sizeof path)) {
        failure = ENAMETOOLONG;
        return false;
    }
    bool changed = *unsaved || (game->nvram_dirty && game->nvram_dirty());
    if (file_exists(path) && !changed) return true;
    constexpr size_t capacity = 65536;
    uint8_t* image = static_cast<uint8_t*>(std::malloc(capacity));
    if (!image) {
        *unsaved = true;
        failure = ENOMEM;
        return false;
    }
    bool ok = true;
    // Taking the image clears the board's own dirty mark, so a failed write
    // keeps ours set and the next interval tries again.
    size_t size = game->nvram_get(image, capacity);
    if (size > 0 && size <= capacity) {
        errno = 0;
        // A missing nvram folder is made here; when that fails, its reason
        // (a folder that may not be written) is the one said, not the
        // missing folder's.
        if (make_parent_dirs(path) && write_file_atomic(path, image, size)) {
            *unsaved = false;
            if (written) *written = true;
        } else {
            failure = errno ? errno : EIO;
            // Said once, with the system's reason: the next intervals try
            // again without repeating it (a read-only folder would fill the
            // log every two seconds).
            if (!*unsaved) log_printf("NVRAM save failed: %s: %s", path, plat_error_text(failure));
            *unsaved = true;
            ok = false;
        }
    }
    std::free(image);
    return ok;
}

// A file that cannot be used, moved beside itself as "<name>.bad" (an older
// copy of that name replaced), so that the game's first write does not go
// over it. Otherwise it stays, and the result says why it could not be moved.
static nvram_restore set_aside(const char* nv, nvram_restore r) {
    char bad[fe_path_max];
    errno = 0;
    const bool named = std::snprintf(bad, sizeof bad, "%s.bad", nv) < int(sizeof bad);
    if (named && plat_move_replace(nv, bad)) {
        log_printf("NVRAM file %s kept as %s", nv, bad);
        r.result = nvram_restore::set_aside;
        return r;
    }
    const int why = named ? (errno ? errno : EIO) : ENAMETOOLONG;
    std::snprintf(r.kept_reason, sizeof r.kept_reason, "%s", plat_error_text(why));
    log_printf("NVRAM file %s could not be kept aside as %s.bad (%s): it is left as it is, and not written over in "
               "this run",
               nv, path_basename(nv), r.kept_reason);
    r.result = nvram_restore::left;
    return r;
}

nvram_restore nvram_file_restore(const game_descriptor* game, const char* nvram_dir) {
    nvram_restore r{};
    char nv[fe_path_max];
    if (!game->nvram_set || !nvram_file_path(game, nvram_dir, nv, sizeof nv)) return r;
    size_t size = 0;
    errno = 0;
    if (unsigned char* data = read_file(nv, &size)) {
        const bool taken = game->nvram_set(data, size);
        std::free(data);
        if (taken) {
            log_printf("NVRAM restored from %s", nv);
            r.result = nvram_restore::restored;
            return r;
        }
        log_printf("NVRAM file %s ignored (unexpected size %zu)", nv, size);
        std::snprintf(r.reason, sizeof r.reason, "unexpected size %zu", size);
        return set_aside(nv, r);
    }
    // No file yet is normal; one that is there and may not be read is said.
    const int why = errno ? errno : EIO;
    if (error_means_missing(why)) return r;
    log_printf("NVRAM file %s could not be read (%s); the EEPROM starts erased", nv, plat_error_text(why));
    std::snprintf(r.reason, sizeof r.reason, "%s", plat_error_text(why));
    // What is no file (a folder), or cannot even be looked at, is no write's
    // to replace: the writes fail and say so.
    if (plat_node_kind(nv) != plat_node::file) {
        r.result = nvram_restore::unread;
        return r;
    }
    return set_aside(nv, r);
}
