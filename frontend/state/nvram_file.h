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
// (no nvram_get hook, no change) or the write succeeded (*written set, when
// given); false with the system's error number of the failure in
// *error_number (when given).
bool nvram_file_save(const game_descriptor* game, const char* nvram_dir, bool* unsaved,
                     int* error_number = nullptr, bool* written = nullptr);

// What became of the loaded set's NVRAM file when it was read.
struct nvram_restore {
    enum kind { none, restored, set_aside, left, unread } result;
    // none: no file (normal before the first write); restored: the game took
    // it; set_aside: it could not be used and was moved to "<name>.bad";
    // left: it could not be used nor moved, and stays; unread: what is there
    // could not be read and is no file to move (a folder), or could not be
    // reached.
    char reason[96];       // why it could not be used (not for none, restored)
    char kept_reason[96];  // left: why it could not be moved
};

// Gives the file of the loaded set, when one exists, to the game's nvram_set
// hook, logging whether it was taken. A file that the game refuses (of
// another size) or that cannot be read is moved aside as "<name>.bad", so
// that nothing written in this run goes over it; where it cannot be, it is
// left (and must not be written over).
nvram_restore nvram_file_restore(const game_descriptor* game, const char* nvram_dir);
