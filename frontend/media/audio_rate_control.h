// The trim of the resampling ratio that keeps the device queue near its latency
// target while the game runs on the host's clock and the device plays on its own.
//
// What a listener hears is the trim less the device clock's own difference from
// the host's (a device that plays 0.1% fast needs the game's sound made 0.1% longer
// to keep its pitch), so the trim is the device's clock as closely as it is known
// (audio_clock_fit), and nothing else while the queue's level stays within a zone
// around the target; only a level outside it draws the trim, gently, back. A stall
// or a dropout moves the level by a step inside the zone, which costs the pitch
// nothing.
#pragma once
#include <cstdint>

#include "frontend/media/audio_clock_fit.h"

// The trim never goes further than this from the programmed pitch.
constexpr double audio_max_rate_change = 0.005;
// The device's clock is taken to be within this of its nominal rate.
constexpr double audio_clock_most = 0.0025;

struct audio_rate_control {
    // The last look: its host time and the frames taken by then. `broken`: the
    // queue ran dry since, so the count may have fallen behind the device.
    bool looked = false, broken = false;
    double look_s = 0;
    uint64_t look_taken = 0;
    audio_clock_fit clock;
    double device_clock = 0;  // the device's rate over its nominal one, less one, as far as known
    // The level in seconds, low-passed; `have_level` false: taken afresh.
    bool have_level = false;
    double level_s = 0;
    double trim = 0;
};

// One game frame's look at the device: the host time in seconds, the frames taken
// from the queue since the device was opened and the frames queued now, the
// device's buffer and nominal rate, the level wanted (in frames), and whether a
// level outside its zone is drawn back yet. Returns the trim: output frames made
// per frame, less one.
struct audio_rate_view {
    double host_s;
    uint64_t taken, queued;
    uint32_t buffer_frames;
    double device_rate;
    double target_frames;
    bool steer;
    // The takes say nothing of the clock now (the device is catching up after a
    // stall); and the trim toward the target while a start's lag is taken back.
    bool unsteady = false;
    double catch_up = 0;
};
double audio_rate_control_step(audio_rate_control& c, const audio_rate_view& v);
// Whether the level has come back to the target, so a catch-up is over.
bool audio_rate_control_caught_up(const audio_rate_control& c, const audio_rate_view& v);
// How far, in seconds, the level may sit above the target before the trim draws it
// back, for a device buffer of buffer_s seconds.
double audio_rate_control_band_s(double buffer_s);
// The queue was cut or refilled outside the device: the level is taken afresh;
// the device's clock stays.
void audio_rate_control_restart(audio_rate_control& c);
// The device was paused and plays again from host time now_s, `taken` frames
// taken: its count stood still meanwhile, so its next take begins a new stretch
// and came after now_s (a span no wider than the wait for it, where the last
// look was long before).
void audio_rate_control_resumed(audio_rate_control& c, double now_s, uint64_t taken);
// Another device, another clock: forgets everything.
void audio_rate_control_forget(audio_rate_control& c);
