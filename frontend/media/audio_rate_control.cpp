#include "frontend/media/audio_rate_control.h"

#include <cmath>

namespace {

double clamp_trim(double d) {
    return d > audio_max_rate_change ? audio_max_rate_change : d < -audio_max_rate_change ? -audio_max_rate_change : d;
}

// Looks that only place the play position before its rate is learnt from it.
constexpr int finding_observations = 20;
// How much of a step outside its bounds the position takes (the device's takes
// come a little early or late as its thread is woken, and a sound server takes in
// bursts), and how fast its rate learns from those steps (per second).
constexpr double position_pull = 0.3;
constexpr double clock_gain = 0.15;
// The level controller: proportional (per second) and integral (per second squared)
// gains on the level's distance from the target, and the level's filter.
constexpr double level_gain = 0.3;
constexpr double integral_gain = 0.02;
constexpr double level_filter_s = 0.5;
constexpr double level_slack_s = 0.012;

}  // namespace

double audio_rate_control_band_s(double buffer_s) { return 0.5 * buffer_s + level_slack_s; }

void audio_rate_control_restart(audio_rate_control& c) {
    c.tracking = false;
    c.have_level = false;
}

void audio_rate_control_forget(audio_rate_control& c) { c = audio_rate_control{}; }

double audio_rate_control_step(audio_rate_control& c, const audio_rate_view& v) {
    if (!std::isfinite(v.host_s) || !(v.device_rate > 0) || !(v.dt_s > 0) || v.dt_s > 1.0) return c.trim;
    const double taken = double(v.taken), buffer = double(v.buffer_frames);
    if (!c.tracking || v.host_s < c.play_t || v.host_s - c.play_t > 1.0) {
        // Somewhere in the buffer being played: the middle until the looks tell.
        c.tracking = true;
        c.observations = 0;
        c.play_x = taken - 0.5 * buffer;
        c.play_t = v.host_s;
    }
    c.play_x += v.device_rate * (1.0 + c.device_clock) * (v.host_s - c.play_t);
    c.play_t = v.host_s;
    double step = 0;
    if (c.play_x > taken) step = taken - c.play_x;
    else if (c.play_x < taken - buffer) step = taken - buffer - c.play_x;
    const bool finding = c.observations < finding_observations;
    if (finding) {
        c.observations++;
        c.play_x += step;
    } else {
        c.play_x += position_pull * step;
        c.device_clock = clamp_trim(c.device_clock + clock_gain * step / v.device_rate);
    }
    // Queued frames plus what is left of the buffer being played; on average half
    // a buffer more than the queue alone, which the target is taken to mean.
    const double level = (double(v.queued) + taken - c.play_x - 0.5 * buffer) / v.device_rate;
    const double target = v.target_frames / v.device_rate, half_buffer = 0.5 * buffer / v.device_rate;
    if (!c.have_level || finding) {
        c.have_level = true;
        c.level_s = level;
        c.setpoint_s = level < target - half_buffer ? target - half_buffer
                       : level > target + half_buffer ? target + half_buffer
                                                      : level;
    }
    const double a = level_filter_s > v.dt_s ? v.dt_s / level_filter_s : 1.0;
    c.level_s += (level - c.level_s) * a;
    // Within half a buffer and a little more of the level kept, the level is left
    // alone: a device or host stall moves it by a step that the pitch should not
    // chase; past that, it is drawn back.
    const double slack = audio_rate_control_band_s(buffer / v.device_rate);
    const double off = c.level_s - c.setpoint_s;
    const double error = off > slack ? off - slack : off < -slack ? off + slack : 0.0;
    // The integral stops at the bound, so a long stall does not wind it up, and
    // learns nothing while the position is being found.
    if (!finding) c.integral = clamp_trim(c.integral - integral_gain * error * v.dt_s);
    c.trim = clamp_trim(c.device_clock + c.integral - level_gain * error);
    return c.trim;
}
