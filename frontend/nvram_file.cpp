// The board's non-volatile memory kept in a file per game and ROM set.
#include <cstdio>
#include <cstdlib>

#include "frontend/app.h"
#include "frontend/files.h"
#include "frontend/log.h"
#include "frontend/paths.h"

bool nvram_path(const frontend_app& app, char* out, size_t out_size) {
    char name[160];
    uint32_t fp = app.game->rom_fingerprint ? app.game->rom_fingerprint() : 0;
    std::snprintf(name, sizeof name, "%s-%08X.nv", app.game->id ? app.game->id : "game", unsigned(fp));
    return path_join(out, out_size, app.paths.nvram_dir, name);
}

bool nvram_save(frontend_app& app) {
    if (!app.game->nvram_get || !app.rom_ready) return true;
    char path[fe_path_max];
    if (!nvram_path(app, path, sizeof path)) return false;
    bool changed = app.nvram_dirty || (app.game->nvram_dirty && app.game->nvram_dirty());
    if (file_exists(path) && !changed) return true;
    constexpr size_t capacity = 65536;
    uint8_t* image = static_cast<uint8_t*>(std::malloc(capacity));
    if (!image) {
        app.nvram_dirty = true;
        return false;
    }
    bool ok = true;
    // Taking the image clears the board's own dirty mark, so a failed write
    // keeps ours set and the next interval tries again.
    size_t size = app.game->nvram_get(image, capacity);
    if (size > 0 && size <= capacity) {
        if (write_file_atomic(path, image, size)) {
            app.nvram_dirty = false;
        } else {
            app.nvram_dirty = true;
            log_printf("NVRAM save failed: %s", path);
            ok = false;
        }
    }
    std::free(image);
    return ok;
}
