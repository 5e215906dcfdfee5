/*
 * Joins the state record to the settings file and turns the outcome of reading or writing it into
 * toasts. A write gathers pointers into the record and hands them to settings_write, and only a
 * failure is shown. The report on a read chooses between a file left alone, lines lost and
 * silence.
 */
#include "frontend/session/app_settings.h"

#include <cstdio>

#include "frontend/platform/notice.h"
#include "frontend/ui/toast.h"

settings_context app_settings_context(frontend_app& app) {
    // The context borrows from app instead of owning anything, so it must not outlive the record.
    settings_context c{};
    c.settings = &app.settings;
    c.store = &app.store;
    c.game = app.game;
    c.bindings = app.bindings;
    c.rom_path = app.rom_stand_in ? app.remembered_rom : app.rom_path;
    // The size also holds for remembered_rom, since both arrays are fe_path_max long.
    c.rom_path_size = sizeof app.rom_path;
    c.browse_dir = app.browse_dir;
    c.browse_dir_size = sizeof app.browse_dir;
    c.current_slot = &app.current_slot;
    c.file_path = app.paths.settings_file;
    return c;
}

bool app_write_settings(frontend_app& app) {
    char why[128];
    // The reason in why is used only after a failed write.
    if (settings_write(app_settings_context(app), why, sizeof why)) return true;
    // Logged already, with the full path; the toast says the same in its line.
    char text[sizeof app.menu.toast.text];
    failure_notice_text("Settings not saved to", app.paths.settings_file, why, "", sizeof text - 1, text,
                        sizeof text);
    toast_post(app.menu.toast, text);
    return false;
}

void app_tell_settings_read(frontend_app& app, const settings_damage& damage) {
    char text[sizeof app.menu.toast.text];
    // Tested before the line count, so a file left alone gives one toast even if lines were lost
    // too.
    if (damage.left_alone) {
        // The log has the full line; the screen gets the path, the reason and
        // what follows from it.
        failure_notice_text("Settings not read from", app.paths.settings_file, damage.reason,
                            damage.kept ? ". Defaults used; the file is left as it is (copy: settings.ini.bad)."
                                        : ". Defaults used; the file is left as it is.",
                            sizeof text - 1, text, sizeof text);
    } else if (damage.lost_lines > 0) {
        // Both wordings take the same single %d, so a change to either must keep that argument.
        std::snprintf(text, sizeof text,
                      damage.kept ? "settings.ini: %d lines could not be read; the file was kept as settings.ini.bad"
                                  : "settings.ini: %d lines could not be read and no copy could be kept, so the file is left "
                                    "as it is: changes are not saved",
                      damage.lost_lines);
    } else {
        // Nothing was damaged, and text is still unset here, so it must not reach the toast.
        return;
    }
    toast_post(app.menu.toast, text);
}
