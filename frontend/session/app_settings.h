// The settings file of the state record: the one way the program and its
// pages write settings.ini.
#pragma once
#include "frontend/session/frontend_app.h"

// Everything settings.ini holds, as members of the record.
settings_context app_settings_context(frontend_app& app);
// Writes settings.ini from the record; false (logged) when it cannot be written.
bool app_write_settings(frontend_app& app);
