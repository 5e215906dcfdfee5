// The program over its state record: start-up, the main loop, the hotkeys,
// the composition of each output frame, the menu's hooks and shutdown.
#pragma once
#include "frontend/session/frontend_app.h"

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

// A quit while a game runs ends it first, autosaved when autosave_exit is on
// (exit_autosave_failed set when that failed).
void app_end_game_for_quit(frontend_app& app);

// Runs one hotkey (HOTKEY_*); the rewind hotkey does nothing here.
void app_run_hotkey(frontend_app& app, int hotkey);

// Composes and presents one output frame.
void present_frame(frontend_app& app);

// Points the menu hooks and the notice sink at the record; the menu's
// confirmation dialog then runs its actions on it.
void app_connect_hooks(frontend_app& app);
