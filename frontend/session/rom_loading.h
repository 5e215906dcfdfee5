// Finding, checking, loading and choosing the ROM archive.
#pragma once
#include <cstddef>

#include "frontend/session/frontend_app.h"

// When rom_path (given or remembered) names nothing (a path the system will
// not look at, or a file it will not open, is kept: its load says why), it becomes the
// remembered archive when that is another path and exists; otherwise the
// archive (the profile's name for it, else the descriptor's) is looked for
// beside the executable, in the data folder and its "roms", in the user's
// "Downloads" and "roms", and in the current folder, and the first found
// becomes rom_path. What is used instead is said ("ROM %s not found; using %s").
void rom_find(frontend_app& app, const char* remembered = nullptr);
// Unloads whatever was loaded and loads the archive (its NVRAM file restored).
// False, with the reason in status_message, when it cannot be loaded.
bool rom_load(frontend_app& app, const char* path);
// Whether a path names a regular file the user may read; otherwise the
// reason, said plainly ("... was not found." only for a path with nothing
// there, "... is a folder, not a ROM archive.", "... is not a regular
// file.", or "Cannot open "..." as a zip archive (Permission denied)."),
// before any loader opens it.
bool rom_path_usable(const char* path, char* reason, size_t reason_size);
// The user chose an archive: checked first (an error box says why not), asked
// about while a game runs, else loaded, remembered and the page closed.
void rom_choose(frontend_app& app, const char* path);
