// The game's non-volatile memory kept between runs: one file per game and ROM
// set, "<id>-<FINGERPRINT>.nv" in the data folder's "nvram".
#pragma once
#include <cstddef>

#include "frontend/game/game_descriptor.h"

// The file of the loaded set (fingerprint 0 without the hook, id "game"
// without an id). False (out empty) when the path does not fit.
bool nvram_file_path(const game_descriptor* game, const char* nvram_dir, char* out, size_t out_size);

// Writes the game's image when the file is missing or the image changed
// (*unsaved set, or the game's nvram_dirty hook). Taking the image clears the
// game's own mark, so *unsaved stays set after a failed write and the next
// call tries again. A failed write logs "NVRAM save failed: %s" once, not
// again while the writes go on failing. True when nothing was to be written
// (no nvram_get hook, no change) or the write succeeded; false with the
// system's error number of the failure in *error_number (when given).
bool nvram_file_save(const game_descriptor* game, const char* nvram_dir, bool* unsaved,
                     int* error_number = nullptr);

// Gives the file of the loaded set, when one exists, to the game's nvram_set
// hook, logging whether it was taken.
void nvram_file_restore(const game_descriptor* game, const char* nvram_dir);
