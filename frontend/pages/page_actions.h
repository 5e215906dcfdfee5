// What the pages ask of the main program. The table starts out holding the
// main program's own operations (game_start, menu_close, rom_choose,
// app_resume_after_load and a rewind restart); pages_set_actions replaces it,
// and a null entry makes its item do nothing, so the pages can be driven alone.
#pragma once
#include "frontend/session/frontend_app.h"

struct page_actions {
    void (*game_start)(frontend_app& app);   // power on and run the loaded set
    void (*menu_close)(frontend_app& app);   // leave the menu, back to the game
    void (*rom_choose)(frontend_app& app, const char* path);
    // After a slot or a movie gave the machine a new state: running, inputs
    // cleared and latched, audio and pacing emptied, picture fetched.
    void (*resume_after_load)(frontend_app& app);
    // Frees the rewind history and, when the rewind setting is on, starts an
    // empty one with the rewind_mb budget.
    void (*rewind_restart)(frontend_app& app);
};

void pages_set_actions(const page_actions& actions);
const page_actions& pages_actions();
