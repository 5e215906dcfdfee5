#include "frontend/session/app_settings.h"

settings_context app_settings_context(frontend_app& app) {
    settings_context c{};
    c.settings = &app.settings;
    c.store = &app.store;
    c.game = app.game;
    c.bindings = app.bindings;
    c.rom_path = app.rom_stand_in ? app.remembered_rom : app.rom_path;
    c.rom_path_size = sizeof app.rom_path;
    c.browse_dir = app.browse_dir;
    c.browse_dir_size = sizeof app.browse_dir;
    c.current_slot = &app.current_slot;
    c.file_path = app.paths.settings_file;
    return c;
}

bool app_write_settings(frontend_app& app) { return settings_write(app_settings_context(app)); }
