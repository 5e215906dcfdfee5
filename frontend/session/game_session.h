// A game on the state record: its start and end, one game frame, a step back
// through the rewind ring, a state loaded from outside, the menu over it, its
// inputs and its NVRAM file.
#pragma once
#include <cstdint>

#include "frontend/session/frontend_app.h"

// Game inputs: pulse counters zeroed, last word 0, every input marked as
// already pressed, 0 sent to the game when a ROM set is loaded.
void app_clear_game_inputs(frontend_app& app);
// After a state was taken by the machine outside game_start (slot, movie,
// --state): running, inputs cleared and latched, audio and pacing emptied,
// the picture fetched and uploaded.
void app_resume_after_load(frontend_app& app);
// Reads the keyboard and the open controllers into app.devices.
void app_poll_devices(frontend_app& app);
// Performance-counter time in milliseconds.
uint64_t app_now_ms();

// One game frame: the input word (bound inputs or the playing movie), the
// frame, its sound, the rewind snapshot and the NVRAM interval.
void run_game_frame(frontend_app& app);
void game_start(frontend_app& app);
// Ends the running game; false when an autosave was asked for and failed.
bool game_end(frontend_app& app, bool autosave);
// One main-loop pass of stepping back through the rewind ring.
void app_step_back(frontend_app& app);
// The rewind hotkey in a game pass that keeps no rewind ring: the game runs
// on as ever, and a new press says why nothing went back and where rewind is
// turned on.
void app_rewind_unavailable(frontend_app& app, bool held);

// The menu over the game (or over nothing): the page alone on the stack, the
// game's inputs held back, the sound paused; and back to the game.
void menu_open(frontend_app& app, int page);
void menu_close(frontend_app& app);

// Re-reads the slot list with its thumbnails and marks it current (slots_stale cleared).
void app_refresh_slots(frontend_app& app);

// Writes the NVRAM file of the loaded set when it is missing or the image
// changed; true without a loaded set, false when the write failed. The first
// of a run of failed writes is said in a toast with its reason, which
// nvram_failure keeps until a write works.
bool nvram_save(frontend_app& app);
