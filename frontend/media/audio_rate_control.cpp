#include "frontend/media/audio_rate_control.h"

#include <algorithm>
#include <cmath>

namespace {

// The level: its low-pass, the slack beyond the buffer of the zone around the
// target, and the trim per second of level outside the zone.
constexpr double level_filter_s = 1.0;
constexpr double level_slack_s = 0.012;
constexpr double level_gain = 0.015;
constexpr double take_margin_s = 0.005;
// Looks further apart than this: the host stalled (game frames come three times
// as often).
constexpr double host_stall_s = 0.05;

double clamp_trim(double d) { return std::clamp(d, -audio_max_rate_change, audio_max_rate_change); }

}  // namespace

double audio_rate_control_band_s(double buffer_s) { return 0.5 * buffer_s + level_slack_s; }

void audio_rate_control_restart(audio_rate_control& c) { c.have_level = false; }

bool audio_rate_control_caught_up(const audio_rate_control& c, const audio_rate_view& v) {
    return c.have_level && v.device_rate > 0 && c.level_s <= v.target_frames / v.device_rate;
}

void audio_rate_control_resumed(audio_rate_control& c, double now_s, uint64_t taken) {
    if (!c.looked) return;
    c.broken = true;
    c.look_s = now_s;
    c.look_taken = taken;
}

void audio_rate_control_forget(audio_rate_control& c) { c = audio_rate_control{}; }

double audio_rate_control_step(audio_rate_control& c, const audio_rate_view& v) {
    if (!std::isfinite(v.host_s) || !(v.device_rate > 0) || v.buffer_frames == 0) return c.trim;
    const double buffer = double(v.buffer_frames), buffer_s = buffer / v.device_rate;
    double since_s = 0;
    if (!c.looked || v.host_s < c.look_s || v.taken < c.look_taken) {
        c.looked = true;
        c.broken = true;
    } else {
        since_s = v.host_s - c.look_s;
        // The host stalled: whatever the device did meanwhile (ran dry, or went on
        // from further on once SDL's thread could feed it again) is a new stretch.
        if (since_s > host_stall_s || v.unsteady) c.broken = true;
        const uint64_t took = v.taken - c.look_taken;
        if (took % v.buffer_frames != 0) {
            c.broken = true;  // part of a buffer: the queue ran dry and SDL made up the rest
        } else if (took && !v.unsteady) {
            // The last of the takes since the last look, within a buffer's time of now.
            audio_clock_fit_add(c.clock, double(v.taken), std::max(c.look_s, v.host_s - buffer_s), v.host_s,
                                c.broken, v.device_rate);
            c.broken = false;
        }
        // An empty queue: what the device takes next may be silence SDL makes up.
        if (v.queued == 0) c.broken = true;
    }
    c.look_s = v.host_s;
    c.look_taken = v.taken;
    // No sound card's or server's clock is this far off; a fit that says so has
    // been misled by takes that broke again and again (a queue that keeps
    // running dry, at the lowest latency on a busy host), and the trim must
    // not sit at its limit for it.
    c.device_clock = std::clamp(audio_clock_fit_clock(c.clock, v.device_rate), -audio_clock_most, audio_clock_most);

    // The queue as it is on average over the play of a buffer: the frames queued
    // and what is left of the buffer being played (the device began it as the line
    // passed its count), less half a buffer. That is never more than the buffer:
    // a line that says more is not yet this stretch's (the first looks after a
    // stall, before a take has placed the new stretch, find the old line seconds
    // past the count), and its level would hold the trim at its limit for
    // seconds after every stall.
    double level = double(v.queued);
    if (audio_clock_fit_period(c.clock) > 0) {
        const double played = audio_clock_fit_count_at(c.clock, v.host_s) - double(v.taken);
        level += 0.5 * buffer - std::clamp(played, 0.0, buffer);
    }
    level /= v.device_rate;
    if (!c.have_level) {
        c.have_level = true;
        c.level_s = level;
    }
    c.level_s += (level - c.level_s) * std::min(1.0, since_s / level_filter_s);
    // The zone: half a buffer and a little above the target (where a late start's
    // lag is cut), a buffer and a little below it (what a backend may hold more)
    // but at most half the target, so the queue never runs near empty.
    double steer = 0;
    if (v.steer) {
        const double target = v.target_frames / v.device_rate;
        const double high = target + audio_rate_control_band_s(buffer_s);
        // Never so low that the queue, as it swings by a buffer about its level,
        // is short of a buffer when SDL's thread takes one.
        const double above_half_buffer = std::max(0.0, target - 0.5 * buffer_s - take_margin_s);
        const double low = target - std::min({buffer_s + level_slack_s, 0.5 * target, above_half_buffer});
        if (v.catch_up > 0 && c.level_s > target) steer = -v.catch_up;
        else if (c.level_s > high) steer = -level_gain * (c.level_s - high);
        else if (c.level_s < low) steer = level_gain * (low - c.level_s);
    }
    c.trim = clamp_trim(c.device_clock + steer);
    return c.trim;
}
