// Whether presenting a frame waits for the display.
//
// With vsync on, presenting is expected to wait for the display. Whether it
// does is measured: headless drivers, software renderers and some compositors
// return at once, and a loop that trusted them would spin, converting,
// uploading and presenting the same picture over and over. For the first
// passes after the renderer's vsync changes nothing is believed; then the
// median pass time decides.
#pragma once
#include <cstdint>

// The passes whose median decides, after the first few (start-up, first uploads)
// that are not typical.
constexpr int32_t present_probe_passes = 12;

struct present_probe {
    int32_t passes;                          // passes seen so far, the first few included
    double times_ms[present_probe_passes];   // the measured ones' durations, present end to present end
    bool done;            // the measurement is over
    bool paces;           // presenting waits for the display
};

// Measures the present anew (after a change of vsync or of window mode, say).
void present_probe_restart(present_probe& p);
// Takes the duration of one pass (present end to present end, nothing slept)
// and decides after enough of them; refresh_hz is the display's rate (0 unknown).
void present_probe_add(present_probe& p, double pass_ms, int refresh_hz);
