// The trim of the resampling ratio that keeps the device queue at its latency
// target while the game runs on the host's clock and the device plays on its own.
//
// The device takes its sound from the queue a whole buffer at a time, so the queue's
// size, seen once a game frame, is a sawtooth as tall as one buffer whose samples
// beat slowly against the frames: filtering it down to the trim's precision would
// make the loop far too slow. So the device's play position is followed instead: a
// line on the host's clock kept between what the device has taken and that less
// one buffer (it can have played no more than it took, and takes again only once a
// buffer is done), its slope the device's clock against the host's. The queue
// level is what was sent less that position: a smooth quantity, with no sawtooth.
// A proportional-integral controller on it, lightly filtered and idle within a
// small band (a stall moves the level by a step the pitch should not chase), trims
// the ratio by the device clock's difference plus what keeps the level where it was
// once the position was found (the target, give or take half a buffer: where in its buffer
// the device was when the queue was primed is chance, and pulling the level to the
// exact target would bend the pitch for seconds for nothing a listener hears); the
// integral takes the rest of the clocks' steady difference, so in the steady state
// the level holds and the trim stays still.
#pragma once
#include <cstdint>

// The trim never goes further than this from the programmed pitch.
constexpr double audio_max_rate_change = 0.005;

struct audio_rate_control {
    // The device's play position, in device frames since the tracking began, at
    // host time play_t, and the device clock's rate over its nominal one, less one.
    bool tracking = false;
    int observations = 0;  // since the tracking began; the first only find the position
    double play_x = 0, play_t = 0, device_clock = 0;
    // The controller: filtered level in seconds, the level it keeps, integral, trim.
    bool have_level = false;
    double level_s = 0, setpoint_s = 0, integral = 0, trim = 0;
};

// One game frame's look at the device: the host time in seconds, the device frames
// taken from the queue since the tracking began and the frames still queued, the
// device's buffer and nominal rate, the level wanted (in frames) and the frame's
// length in seconds. Returns the trim: output frames made per frame, less one.
struct audio_rate_view {
    double host_s;
    uint64_t taken, queued;
    uint32_t buffer_frames;
    double device_rate;
    double target_frames;
    double dt_s;
};
double audio_rate_control_step(audio_rate_control& c, const audio_rate_view& v);
// How far, in seconds, the level may sit from where it was found before the trim
// draws it back, for a device buffer of buffer_s seconds.
double audio_rate_control_band_s(double buffer_s);
// The queue was cut or refilled outside the device: follow the position anew
// (the caller counts `taken` from 0 again); what was learnt stays.
void audio_rate_control_restart(audio_rate_control& c);
// Another device, another clock: forgets everything.
void audio_rate_control_forget(audio_rate_control& c);
