// Save-state slots: one autosave (slot 0) and ten numbered slots per game and
// ROM fingerprint, as FESTATE1 files in "<states>/<id>-<FINGERPRINT>/".
#pragma once
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>

#include "frontend/game/game_descriptor.h"
#include "frontend/platform/notice.h"

constexpr int slot_count = 11;  // 0 the autosave, 1-10 the numbered slots
constexpr size_t slot_error_size = 160;
constexpr size_t slot_load_error_size = 200;

// One slot as the menus list it.
struct slot_info {
    int32_t present;               // something exists at the slot's path
    int32_t usable;                // it passed every check
    int32_t not_a_file;            // what is there is no regular file (a folder, a pipe, a device)
    char error[slot_error_size];   // why not, when not usable
    int64_t saved_time;            // seconds since 1970 (UTC)
    uint32_t frames_played;
    int32_t thumb_width;
    int32_t thumb_height;
    SDL_Texture* thumbnail;  // RGB565, thumb_width x thumb_height, or null
};

// The slot's file name: "autosave.fest" for 0, "slot01.fest".."slot10.fest";
// null outside 0-10.
const char* slot_file_name(int slot);

// The slot's file path: the folder "%s-%08X" (game id, ROM fingerprint in
// upper-case hex, 0 without the hook) inside the states folder, which is
// created with its parents when missing, then the file name. False (out
// empty) for a slot outside 0-10 or a path that does not fit.
bool slot_path(const char* states_dir, const game_descriptor* game, int slot, char* out,
               size_t out_size);

// Re-reads all 11 slot files into the records. Whatever is at a slot's path
// makes it present; one that cannot be read (a folder, a pipe, a file the
// user may not read) is unusable, its error the system's reason. A file that passed the size
// checks gets a new thumbnail texture when a renderer is given; a slot whose
// file is gone or gives no thumbnail loses its texture. (The caller clears
// its slots_stale flag.)
void slots_refresh(slot_info* slots, SDL_Renderer* renderer, const char* states_dir,
                   const game_descriptor* game);

// Destroys every slot's thumbnail texture (at shutdown).
void slots_release(slot_info* slots);

// Saves the running game into a slot (0 the autosave) through the atomic
// write, so a failed save keeps the old file: toasts "Saved to slot %d", or
// only logs "autosaved to %s" for slot 0; on failure toasts why, and puts the
// system's error number of it in *error_number (when given; 0 on success).
// `picture` is the last fetched XRGB frame (or null), frame_count the frames
// played. The caller marks the slot list stale whatever the result.
bool slot_save(const char* states_dir, const game_descriptor* game, const uint32_t* picture,
               uint64_t frame_count, int slot, const fe_notify* notify, int* error_number = nullptr);

// Whether a save into the slot can be made now, as far as can be told before
// writing: the slot's folder is there (made when missing) and may be written,
// and nothing but a file is in the slot's place. When not, the system's
// reason ("Permission denied", "Read-only file system") goes into `why`.
bool slot_writable(const char* states_dir, const game_descriptor* game, int slot, char* why, size_t why_size);

// Loads a slot into the running machine: a missing file toasts "Slot %d is
// empty" or "No autosave yet"; one that cannot be read (a folder, a pipe), a
// container that fails its checks or that the
// machine refuses opens the "Cannot load state" error box and leaves the
// machine as it was. True when the machine took the state; the toast "Loaded
// slot %d" or "Continued from autosave" is then already sent, and the caller
// resumes the game (running, inputs cleared and latched, audio and pacing
// emptied, picture fetched).
bool slot_load(const char* states_dir, const game_descriptor* game, int slot,
               const fe_notify* notify);

// The error box text of a slot that cannot be loaded.
void slot_load_error_text(int slot, const char* reason, char* out, size_t out_size);
