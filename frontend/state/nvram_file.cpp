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

bool nvram_file_save(const game_descriptor* game, const char* nvram_dir, bool* unsaved, int* error_number) {
    int ignored = 0;
    int& failure = error_number ? *error_number : ignored;
    failure = 0;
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

void nvram_file_restore(const game_descriptor* game, const char* nvram_dir) {
    char nv[fe_path_max];
    if (!game->nvram_set || !nvram_file_path(game, nvram_dir, nv, sizeof nv)) return;
    size_t size = 0;
    errno = 0;
    if (unsigned char* data = read_file(nv, &size)) {
        if (game->nvram_set(data, size)) log_printf("NVRAM restored from %s", nv);
        else log_printf("NVRAM file %s ignored (unexpected size %zu)", nv, size);
        std::free(data);
        return;
    }
    // No file yet is normal; one that is there and may not be read is said.
    const int why = errno ? errno : EIO;
    if (!error_means_missing(why))
        log_printf("NVRAM file %s could not be read (%s); the EEPROM starts erased", nv, plat_error_text(why));
}
