// The frontend's operations over its state record: program start and the
// main loop, starting and ending games, the menu over the game, ROM loading
// and NVRAM files, and the composition of each output frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/frontend_app.h"

// The whole life of the program after the process entry; returns the exit code:
// app_start, then main_loop_pass until quit, then app_shutdown.
int frontend_main(const game_descriptor* game, int argc, char** argv);
// Program start on a zeroed record: command line, SDL, data folder, log,
// profile, settings, window, renderer, buffers, controllers, audio, ROM set,
// --state, the menu or the game. Returns -1 when the main loop is to run, or
// the exit code (the usage text was printed, or start-up failed and
// everything made so far was released).
int app_start(frontend_app& app, const game_descriptor* game, int argc, char** argv);
// One pass of the main loop: events, menu navigation, game frames or a rewind
// step, the picture, composition and presentation, the pass's sleep. Sets
// quit when the program is to end.
void main_loop_pass(frontend_app& app);
// Writes everything back and releases everything after the loop; returns the
// exit code.
int app_shutdown(frontend_app& app);

// Command line. False when an argument asks for the usage text.
void command_line_defaults(command_line* cli);
void command_line_parse(command_line* cli, int argc, char** argv);
// The usage text (program path, expected archive name).
void usage_print(const char* program, const char* rom_archive);

// The settings file as seen through the record.
settings_context app_settings_context(frontend_app& app);
bool app_write_settings(frontend_app& app);

// Game inputs: pulse counters zeroed, last word 0, every input marked as
// already pressed, 0 sent to the game when a ROM set is loaded.
void app_clear_game_inputs(frontend_app& app);
// After a state was taken by the machine outside game_start (slot, movie,
// --state): running, inputs cleared and latched, audio and pacing emptied,
// the picture fetched and uploaded.
void app_resume_after_load(frontend_app& app);
// The window size for the current scale and rotation, without the desktop limit.
void app_window_size(const frontend_app& app, int scale, int* w, int* h);
// Puts the window in the mode of the settings (fullscreen or a window of the
// size multiple) and measures the present anew.
void app_apply_window(frontend_app& app);
// Toggles fullscreen; writes the settings when asked.
void app_toggle_fullscreen(frontend_app& app, bool write_settings);
// Runs one hotkey (HOTKEY_*); the rewind hotkey does nothing here.
void app_run_hotkey(frontend_app& app, int hotkey);
// Reads the keyboard and the open controllers into app.devices.
void app_poll_devices(frontend_app& app);
// Performance-counter time in milliseconds.
uint64_t app_now_ms();

// Game start and end, the menu over the game.
void run_game_frame(frontend_app& app);
void game_start(frontend_app& app);
// Ends the running game; false when an autosave was asked for and failed.
bool game_end(frontend_app& app, bool autosave);
void menu_open(frontend_app& app, int page);
void menu_close(frontend_app& app);
// One main-loop pass of stepping back through the rewind ring.
void app_step_back(frontend_app& app);

// ROM archive search, loading and choice.
void rom_find(frontend_app& app);
bool rom_load(frontend_app& app, const char* path);
// Whether a path names a regular file; otherwise the reason, said plainly
// ("... was not found.", "... is a folder, not a ROM archive.", "... is not a
// regular file."), before any loader opens it.
bool rom_path_usable(const char* path, char* reason, size_t reason_size);
void rom_choose(frontend_app& app, const char* path);
// The NVRAM file of the loaded set: "<nvram>/<id>-<FINGERPRINT>.nv".
bool nvram_path(const frontend_app& app, char* out, size_t out_size);
// Writes the NVRAM file when it is missing or the image changed; false when
// that write failed.
bool nvram_save(frontend_app& app);

// Composes and presents one output frame.
void present_frame(frontend_app& app);
// The gadget list and the placement page of the remembered gadget.
void page_gadgets(frontend_app& app);
void page_gadget_placement(frontend_app& app);
// Points the menu hooks and the notice sink at the record.
void app_connect_hooks(frontend_app& app);
