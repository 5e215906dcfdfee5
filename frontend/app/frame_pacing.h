// The pacing of the main loop: how many game frames one pass runs and how
// long the pass sleeps afterwards.
//
// With vsync on and a present that is measured to wait for the display
// (present_probe.h), the loop does not sleep while a game runs; a present
// that does not wait is paced like vsync off.
#pragma once
#include <cstdint>

#include "frontend/session/frontend_app.h"

// Whether the present of the renderer is known to wait for the display.
bool app_present_paces(const frontend_app& app);

// Runs the game frames of one pass by the pacing rule (one per pass with a
// usable display sync, else from the millisecond accumulator, at most four);
// returns how many ran.
int app_run_frames(frontend_app& app, double elapsed_ms);
// Whether --frames has been reached.
bool app_frames_limit_reached(const frontend_app& app);
// Milliseconds the pass sleeps (0 none): 8 in a menu or without a game;
// with a game, nothing while the present waits for the display, else until
// the next frame is due.
uint32_t app_pass_sleep_ms(const frontend_app& app);
// After a pass: feeds the measurement while it runs.
void app_pacing_after_present(frontend_app& app, double since_last_present_ms);
