// The settings file of the state record: the one way the program and its
// pages write settings.ini.
#pragma once
#include "frontend/session/frontend_app.h"

// Everything settings.ini holds, as members of the record.
settings_context app_settings_context(frontend_app& app);
// Writes settings.ini from the record; false when it cannot be written, said
// in the log and in a toast with the system's reason.
bool app_write_settings(frontend_app& app);
// The start's one toast about what the read of settings.ini found: a file
// left as it was (with the reason), or the count of lines it lost; nothing
// when it read whole or was not there.
void app_tell_settings_read(frontend_app& app, const settings_damage& damage);
