// The pacing of the main loop: how many game frames one pass runs and how
// long the pass sleeps afterwards.
//
// With vsync on, presenting is expected to wait for the display, and the
// loop does not sleep while a game runs. Whether it does wait is measured:
// headless drivers, software renderers and some compositors return at once,
// and a loop that trusts them spins, converting, uploading and presenting the
// same picture over and over. For the first passes after the renderer's vsync
// changes the loop neither sleeps nor believes the present; then the median
// pass time decides. A present that does not wait is paced like vsync off.
#pragma once
#include <cstdint>

struct frontend_app;

struct present_probe {
    int32_t passes;      // passes measured so far
    double times_ms[16];  // their durations, present end to present end
    bool done;           // the measurement is over
    bool paces;          // presenting waits for the display
};

// Sets the renderer's vsync from the setting and measures the present anew.
void app_set_vsync(frontend_app& app);
// Measures the present anew (after a change of window mode, say).
void present_probe_restart(present_probe& p);
// Takes the duration of one pass (present end to present end, nothing slept)
// and decides after enough of them; refresh_hz is the display's rate (0 unknown).
void present_probe_add(present_probe& p, double pass_ms, int refresh_hz);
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
