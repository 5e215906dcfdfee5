// A stand-in for an SDL playback device with a clock of its own, driven by a
// simulated host time, through the audio output's audio_api. Once started, the
// device takes one buffer (`obtained.samples` frames) from the queue per buffer's
// worth of its own time, as a sound card does, and keeps what it played (silence
// where the queue ran dry) for the tests to measure. Its clock may run fast or slow
// against the host's, and each take may come a little late (its thread wakes
// late), or only once the output has queued its frame (a busy host runs the
// device's thread when the game's sleeps); it can be told to take a few buffers
// at once when it starts
// (as a sound server fills its own buffer), to start only a while after it is
// unpaused, with a buffer or two taken from the queue at once all the same (SDL's
// audio thread fills its backend's buffer before the server plays any of it), and
// to go away and come back. Time may pass while the output queues its sound, the
// device taking meanwhile unless the output holds its lock.
//
// Like SDL over a sound server, its audio subsystem can settle without the
// server (`needs_restart`: a device present only after the subsystem started
// is found once it is started again), and closing a device waits for its thread
// (`close_wait_s` of host time: a close made on the caller's thread holds it that
// long, one made in the background only keeps `closing` true meanwhile).
#pragma once
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "frontend/media/audio_output.h"

struct sim_audio_device {
    // What the device is and does.
    bool named_ok = true, default_ok = true;
    int freq = 48000, channels = 2;
    SDL_AudioFormat format = AUDIO_S16LSB;  // what the open reports
    double clock_error = 0;    // the device plays 1 + clock_error seconds of sound a host second
    double take_jitter_s = 0;  // each take comes up to this much late (its thread wakes late)
    double work_s = 0;         // host time each queueing takes (the frame's conversion before it),
                               // the device playing on meanwhile
    bool waits_for_host = false;  // takes fall due by the clock but happen only after a queueing
    int start_buffers = 1;     // buffers taken at once when playback starts
    double start_delay_s = 0;  // host time from unpausing to the first take
    int prefetch_buffers = 0;  // taken at once when unpaused, played first once started
    bool present = true;       // false: opens fail, and an open device has stopped
    bool needs_restart = false;  // opens find the device only if it was present at the last restart
    bool found_at_restart = true;
    double close_wait_s = 0;   // host time a close waits for the device's thread
    // What SDL's error says after a refused open, and after a restart of its
    // audio that failed ("" when it worked).
    std::string error_text = "no such device", restart_error_text;
    double restart_s = 0;      // host time a restart of the subsystem takes, in the background
    // Opens made in the background (sim_audio_background_api): each is made once
    // open_s of host time has passed after it was asked. A backend with one
    // device refuses an open while the last close is still under way.
    double open_s = 0;
    bool one_device = false;
    bool open_pending = false;
    double open_done_by_s = 0;
    std::string open_name;
    SDL_AudioSpec open_want = {};
    int open_allowed = 0, background_opens = 0;
    // The backend behind SDL's thread (a sound server): its length is one
    // buffer, or what the output asks of it where `holds_asked` (the server's
    // length set for the stream). Half of a PulseAudio server's length is its
    // sink's own latency, rendered a block at a time, and SDL's thread writes
    // it a buffer as soon as it has room for one, so the other half swings by
    // a buffer: it plays on while the thread is late by half its length less
    // half a buffer (as a null sink does; nothing for a length of one buffer),
    // and a take later than that leaves it dry for the rest, heard as a gap
    // (`gaps`, the device then going on from later). Off (`backend` false):
    // every take plays.
    bool backend = false, holds_asked = false;
    double asked_hold_s = 0;
    // A server that runs on a timer of its own: takes fall due by the clock but
    // happen only at its next tick (a tick every server_tick_s from
    // server_tick_phase_s), so they come off the clock's line by up to a tick.
    double server_tick_s = 0, server_tick_phase_s = 0;
    int late_every = 0;        // every this many takes, one comes late_s late (its thread was not run)
    double late_s = 0;
    double late_once_at_s = -1;  // and the first take due from this host time on, once
    // The sound server freezes over [freeze_from_s, freeze_to_s): nothing is
    // taken or played; when it thaws it takes at once what its backend holds,
    // then plays on. One that, as it thaws, first renders the time it was
    // frozen as silence (`freeze_silence_s` of it heard; a PulseAudio null sink
    // renders all of it at once) and only then the buffer SDL's thread gave it
    // last before it froze, which it had not read yet (`freeze_holds_last_take`):
    // that buffer, played before the freeze so far, is heard after the silence.
    double freeze_from_s = 0, freeze_to_s = 0;
    bool freeze_holds_last_take = false;
    double freeze_silence_s = 0.05;
    // In played frames: where the last take's buffer began; where the sound
    // stopped as the server froze, where the held buffer began after its silence
    // (the server's own edges), and where it thawed (after that buffer).
    size_t last_take_at = 0, froze_at = 0, held_buffer_at = 0, thawed_at = 0;
    bool thawed = false;

    // What the output asked for.
    std::vector<std::string> opened;  // names tried, "" for the default
    SDL_AudioSpec desired = {};
    SDL_AudioSpec obtained = {};
    int allowed = -1;
    int open_devices = 0, opens = 0, pauses = 0, resumes = 0, clears = 0, restarts = 0;
    int blocking_closes = 0;
    int calls = 0;

    // State.
    SDL_AudioDeviceID id = 0;
    bool paused = true, stopped = false, started = false;
    bool locked = false;  // by the output: the device's thread waits meanwhile
    bool host_idle = false;  // the output has just queued: a thread that waits for the host runs
    double host_s = 0, next_take_s = 0;
    double due_s = 0;  // when the next take falls due by the device's clock
    double closed_by_s = 0, restarted_by_s = 0;  // when the background work is done
    uint32_t jitter_rng = 777;
    std::deque<int16_t> queue;
    std::deque<int16_t> held;     // taken from the queue, not played yet
    std::vector<int16_t> played;  // interleaved, every frame the device played
    int dry_buffers = 0;          // buffers that found the queue short, once started
    // Gaps SDL's thread made up with silence once started: a buffer that found
    // the queue short after one that did not, or that took some sound after one
    // that ran out (an empty buffer after a short one goes on with its silence).
    int breaks = 0;
    bool last_short = false;
    int gaps = 0;                 // times the backend ran dry
    double gap_s = 0;             // and for how long in all
    int takes = 0;
    uint32_t max_queued_bytes = 0;

    uint32_t frame_bytes() const { return uint32_t(channels) * 2; }
    double period_s() const { return double(obtained.samples) / (double(freq) * (1.0 + clock_error)); }
    uint32_t queued_bytes() const { return uint32_t(queue.size() * 2); }
    double backend_hold_s() const { return holds_asked && asked_hold_s > 0 ? asked_hold_s : period_s(); }

    // One buffer from the queue (silence where it is short) behind what is held.
    void fetch_buffer() {
        const size_t n = size_t(obtained.samples) * size_t(channels);
        if (queue.size() < n && started) dry_buffers++;
        // Whole ranges: the tests play minutes of sound through here.
        const size_t from_queue = std::min(n, queue.size());
        const bool short_take = from_queue < n;
        if (short_take && started && !(last_short && from_queue == 0)) breaks++;
        last_short = short_take;
        held.insert(held.end(), queue.begin(), queue.begin() + std::ptrdiff_t(from_queue));
        queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(from_queue));
        held.insert(held.end(), n - from_queue, int16_t(0));
    }
    void take_buffer() {
        last_take_at = played.size() / size_t(channels);
        fetch_buffer();
        const size_t n = size_t(obtained.samples) * size_t(channels);
        played.insert(played.end(), held.begin(), held.begin() + std::ptrdiff_t(n));
        held.erase(held.begin(), held.begin() + std::ptrdiff_t(n));
    }
    void thaw() {
        froze_at = held_buffer_at = played.size() / size_t(channels);
        if (freeze_holds_last_take && takes > 0) {
            froze_at = last_take_at;
            const auto from = played.begin() + std::ptrdiff_t(last_take_at * size_t(channels));
            const std::vector<int16_t> piece(from, played.end());
            played.erase(from, played.end());
            played.insert(played.end(), size_t(freeze_silence_s * device_rate()) * size_t(channels), int16_t(0));
            held_buffer_at = played.size() / size_t(channels);
            played.insert(played.end(), piece.begin(), piece.end());
        }
        thawed_at = played.size() / size_t(channels);
        thawed = true;
    }
    // Moves the host time on, the device playing meanwhile.
    void advance_to(double t) {
        if (id && !paused && !stopped && !locked && (!waits_for_host || host_idle)) {
            while (next_take_s <= t) {
                if (next_take_s >= freeze_from_s && next_take_s < freeze_to_s) {
                    if (t < freeze_to_s) break;
                    thaw();
                    const int burst = int(std::ceil(backend_hold_s() / period_s() - 1e-9));
                    for (int k = 1; k < burst; k++) take_buffer();
                    due_s = next_take_s = freeze_to_s;
                }
                if (!started) {
                    for (int k = 1; k < start_buffers; k++) take_buffer();
                    started = true;
                }
                // Late by more than the backend holds: it ran dry meanwhile.
                const double dry_s = backend ? next_take_s - due_s - 0.5 * (backend_hold_s() - period_s()) : 0;
                if (dry_s > 0) {
                    gaps++;
                    gap_s += dry_s;
                    played.insert(played.end(), size_t(dry_s * device_rate()) * size_t(channels), int16_t(0));
                    due_s += dry_s;
                }
                take_buffer();
                takes++;
                due_s += period_s();
                jitter_rng = jitter_rng * 1664525u + 1013904223u;
                next_take_s = due_s + take_jitter_s * double(jitter_rng >> 8) / double(1u << 24);
                if (late_every > 0 && takes % late_every == 0) next_take_s += late_s;
                if (late_once_at_s >= 0 && next_take_s >= late_once_at_s) {
                    next_take_s += late_s;
                    late_once_at_s = -1;
                }
                if (server_tick_s > 0)
                    next_take_s = server_tick_phase_s +
                                  std::ceil((next_take_s - server_tick_phase_s) / server_tick_s) * server_tick_s;
            }
        }
        host_s = t;
        if (!present && id) stopped = true;
    }
    // The left channel of what was played, from device frame `from`.
    std::vector<int16_t> left(size_t from = 0) const {
        std::vector<int16_t> v;
        for (size_t i = from * size_t(channels); i < played.size(); i += size_t(channels)) v.push_back(played[i]);
        return v;
    }
    double device_rate() const { return double(freq) * (1.0 + clock_error); }
};

inline sim_audio_device* g_sim_audio = nullptr;

namespace sim_audio_calls {

inline SDL_AudioDeviceID open(const char* name, int, const SDL_AudioSpec* want, SDL_AudioSpec* got, int allowed) {
    sim_audio_device& d = *g_sim_audio;
    d.calls++;
    d.opened.push_back(name ? name : "");
    d.desired = *want;
    d.allowed = allowed;
    if (!d.present || (d.needs_restart && !d.found_at_restart) || (name ? !d.named_ok : !d.default_ok)) return 0;
    if (d.one_device && (d.id != 0 || d.host_s < d.closed_by_s)) return 0;
    *got = *want;
    got->freq = d.freq;
    got->channels = Uint8(d.channels);
    got->format = d.format;
    d.obtained = *got;
    d.open_devices++;
    d.opens++;
    d.id = SDL_AudioDeviceID(10 + d.opens);
    d.paused = true;
    d.stopped = d.started = d.locked = false;
    d.queue.clear();
    d.held.clear();
    return d.id;
}
inline void forget(sim_audio_device& d, SDL_AudioDeviceID dev) {
    if (dev != d.id) return;
    d.open_devices--;
    d.id = 0;
    d.queue.clear();
    d.held.clear();
}
// The caller waits for the device's thread.
inline void close(SDL_AudioDeviceID dev) {
    sim_audio_device& d = *g_sim_audio;
    d.calls++;
    d.blocking_closes++;
    forget(d, dev);
    if (d.close_wait_s > 0) d.advance_to(d.host_s + d.close_wait_s);
}
// The device stops at once; its thread is waited for in the background.
inline void close_later(SDL_AudioDeviceID dev) {
    sim_audio_device& d = *g_sim_audio;
    d.calls++;
    forget(d, dev);
    d.closed_by_s = std::max(d.closed_by_s, d.host_s + d.close_wait_s);
}
inline void restart() {
    sim_audio_device& d = *g_sim_audio;
    d.restarts++;
    d.restarted_by_s = d.host_s + d.restart_s;
    d.found_at_restart = d.present;
}
inline bool restarting() { return g_sim_audio->host_s < g_sim_audio->restarted_by_s; }
inline bool closing() { return g_sim_audio->host_s < g_sim_audio->closed_by_s; }
inline const char* restart_error() { return g_sim_audio->restart_error_text.c_str(); }
inline void pause(SDL_AudioDeviceID dev, int on) {
    sim_audio_device& d = *g_sim_audio;
    d.calls++;
    if (dev != d.id) return;
    (on ? d.pauses : d.resumes)++;
    if (d.paused && !on) {
        d.next_take_s = d.due_s = d.host_s + d.start_delay_s;
        const size_t buffer = size_t(d.obtained.samples) * size_t(d.channels);
        while (d.held.size() < size_t(d.prefetch_buffers) * buffer) d.fetch_buffer();
    }
    d.paused = on != 0;
}
inline int queue(SDL_AudioDeviceID dev, const void* data, Uint32 len) {
    sim_audio_device& d = *g_sim_audio;
    d.calls++;
    if (dev != d.id || d.stopped) return -1;
    if (d.work_s > 0) d.advance_to(d.host_s + d.work_s);
    std::vector<int16_t> s(len / 2);
    std::memcpy(s.data(), data, s.size() * 2);
    d.queue.insert(d.queue.end(), s.begin(), s.end());
    if (d.waits_for_host) {
        d.host_idle = true;
        d.advance_to(d.host_s);
        d.host_idle = false;
    }
    if (d.queued_bytes() > d.max_queued_bytes) d.max_queued_bytes = d.queued_bytes();
    return 0;
}
inline Uint32 queued(SDL_AudioDeviceID dev) {
    sim_audio_device& d = *g_sim_audio;
    d.calls++;
    return dev == d.id ? d.queued_bytes() : 0;
}
inline void clear(SDL_AudioDeviceID dev) {
    sim_audio_device& d = *g_sim_audio;
    d.calls++;
    if (dev != d.id) return;
    d.clears++;
    d.queue.clear();
}
inline SDL_AudioStatus status(SDL_AudioDeviceID dev) {
    sim_audio_device& d = *g_sim_audio;
    if (dev != d.id || d.stopped) return SDL_AUDIO_STOPPED;
    return d.paused ? SDL_AUDIO_PAUSED : SDL_AUDIO_PLAYING;
}
inline void lock(SDL_AudioDeviceID dev) {
    if (dev == g_sim_audio->id) g_sim_audio->locked = true;
}
inline void unlock(SDL_AudioDeviceID dev) {
    if (dev == g_sim_audio->id) g_sim_audio->locked = false;
}
inline double seconds() { return g_sim_audio->host_s; }
inline bool hold(double ms) {
    sim_audio_device& d = *g_sim_audio;
    if (!d.holds_asked) return false;
    d.asked_hold_s = ms / 1000.0;
    return true;
}
inline const char* error() { return g_sim_audio->error_text.c_str(); }
inline void delay(int ms) { g_sim_audio->advance_to(g_sim_audio->host_s + ms / 1000.0); }

// The background open: asked, then made (with SDL's fallback to the default)
// once its time has passed and the output asks for its result.
inline bool open_later(const char* name, const SDL_AudioSpec* want, int allowed) {
    sim_audio_device& d = *g_sim_audio;
    if (d.open_pending) return false;
    d.open_pending = true;
    d.background_opens++;
    d.open_name = name ? name : "";
    d.open_want = *want;
    d.open_allowed = allowed;
    d.open_done_by_s = d.host_s + d.open_s;
    return true;
}
inline bool open_done(audio_open_result* r) {
    sim_audio_device& d = *g_sim_audio;
    if (!d.open_pending || d.host_s < d.open_done_by_s) return false;
    d.open_pending = false;
    audio_open_result got;
    audio_open_named_or_default(open, error, d.open_name.c_str(), &d.open_want, d.open_allowed, got);
    if (r) *r = got;
    else if (got.device) forget(d, got.device);
    return true;
}
// The main thread waits that long at most: the host's time passes meanwhile.
inline bool wait_open(int max_ms) {
    sim_audio_device& d = *g_sim_audio;
    if (d.open_pending) d.advance_to(std::max(d.host_s, std::min(d.open_done_by_s, d.host_s + max_ms / 1000.0)));
    return !d.open_pending || d.host_s >= d.open_done_by_s;
}
inline bool wait_background(int max_ms) {
    sim_audio_device& d = *g_sim_audio;
    const double all_by = std::max({d.closed_by_s, d.restarted_by_s, d.open_pending ? d.open_done_by_s : 0.0});
    d.advance_to(std::max(d.host_s, std::min(all_by, d.host_s + max_ms / 1000.0)));
    return d.host_s >= all_by;
}

}  // namespace sim_audio_calls

inline const audio_api sim_audio_api = {
    sim_audio_calls::open,   sim_audio_calls::close,  sim_audio_calls::pause,  sim_audio_calls::queue,
    sim_audio_calls::queued, sim_audio_calls::clear,  sim_audio_calls::status, sim_audio_calls::lock,
    sim_audio_calls::unlock, sim_audio_calls::seconds,  sim_audio_calls::error,
    sim_audio_calls::close_later, sim_audio_calls::restart, sim_audio_calls::restarting,
    sim_audio_calls::closing, sim_audio_calls::restart_error,
    nullptr, nullptr, nullptr, nullptr, sim_audio_calls::hold, nullptr, nullptr, sim_audio_calls::delay, nullptr,
};

// The same with the opens made in the background, as the real calls make them.
inline const audio_api sim_audio_background_api = {
    sim_audio_calls::open,   sim_audio_calls::close,  sim_audio_calls::pause,  sim_audio_calls::queue,
    sim_audio_calls::queued, sim_audio_calls::clear,  sim_audio_calls::status, sim_audio_calls::lock,
    sim_audio_calls::unlock, sim_audio_calls::seconds,  sim_audio_calls::error,
    sim_audio_calls::close_later, sim_audio_calls::restart, sim_audio_calls::restarting,
    sim_audio_calls::closing, sim_audio_calls::restart_error,
    sim_audio_calls::open_later, sim_audio_calls::open_done, sim_audio_calls::wait_open,
    sim_audio_calls::wait_background, sim_audio_calls::hold, nullptr, nullptr, sim_audio_calls::delay, nullptr,
};

// The game's side: a sine of `hz` at a peak of `amplitude`, made at a rate that may
// change between frames, its phase running on across every change, each frame
// holding the pairs that fall due in it (as the board's sample clock counts them).
struct sim_sine_game {
    double hz = 435.95, amplitude = 8000, fps = 58.97;
    double rate = 29761;
    double phase = 0;       // in periods
    double time_due = 0;    // samples of the current rate owed to the next frame
    std::vector<int16_t> frame;

    // The next frame's pairs (count returned); silent when `on` is false.
    int next(bool on = true) {
        time_due += rate / fps;
        const int n = int(time_due);
        time_due -= n;
        frame.resize(2 * size_t(n));
        for (int i = 0; i < n; i++) {
            const double v = on ? amplitude * std::sin(2.0 * 3.14159265358979323846 * phase) : 0.0;
            frame[2 * size_t(i)] = frame[2 * size_t(i) + 1] = int16_t(std::lround(v));
            phase += hz / rate;
            phase -= std::floor(phase);
        }
        return n;
    }
};
