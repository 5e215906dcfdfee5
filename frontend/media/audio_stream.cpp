// The stream of the game's sound into the device's queue: the record of what
// was queued (for the fades at a cut), the cuts, the conversion to the
// device's rate and format, the start's hold, queueing a frame, the fades of
// a flush and a pause.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "frontend/media/audio_output_internal.h"
#include "frontend/platform/log.h"

using namespace audio_internal;

namespace {

// What the device has taken since the last look, now that the queue holds
// `queued`: counted, and noted where it was not whole buffers.
void count_takes(audio_output& a, Uint32 queued) {
    const uint32_t fb = frame_bytes_of(a);
    if (!fb || queued >= a.unplayed) return;
    const uint64_t took = (a.unplayed - queued) / fb;
    a.taken += took;
    if (a.obtained.samples > 0 && took % uint64_t(a.obtained.samples)) a.took_short = true;
}

void history_push(audio_output& a, const int16_t* s, size_t frames) {
    const size_t ch = channels_of(a);
    const size_t cap = ch ? a.history.size() / ch : 0;
    if (!cap) return;
    for (size_t i = 0; i < frames; i++) {
        const size_t at = size_t((a.history_frames + i) % cap) * ch;
        for (size_t c = 0; c < ch; c++) a.history[at + c] = s[i * ch + c];
    }
    a.history_frames += frames;
}

// Appends frames [from, from + n) of everything queued to out, faded: a fade below
// 0 fades out over all n frames, one above 0 fades in over that many first frames.
// False (nothing appended) when the record no longer holds them all.
bool history_read(const audio_output& a, uint64_t from, uint64_t n, int64_t fade, std::vector<int16_t>& out) {
    const size_t ch = channels_of(a);
    const size_t cap = ch ? a.history.size() / ch : 0;
    if (!cap || from > a.history_frames || n > a.history_frames - from || a.history_frames - from > cap)
        return false;
    for (uint64_t i = 0; i < n; i++) {
        double g = 1.0;
        if (fade < 0) g = 1.0 - double(i + 1) / double(n);
        else if (fade > 0 && i < uint64_t(fade)) g = double(i + 1) / double(fade + 1);
        const size_t at = size_t((from + i) % cap) * ch;
        for (size_t c = 0; c < ch; c++) out.push_back(int16_t(std::lround(a.history[at + c] * g)));
    }
    return true;
}

// Makes the queue `bytes` long by the silence ahead of the game's sound waiting
// at its end (a.game_frames), the device locked meanwhile. False when the device
// has reached that sound, so there is no silence ahead of it to change.
bool silence_ahead(audio_output& a, uint32_t bytes) {
    const uint32_t fb = frame_bytes_of(a);
    const audio_api& api = api_of(a);
    if (!fb) return false;
    api.lock_device(a.device);
    const Uint32 queued = api.queued_size(a.device);
    count_takes(a, queued);
    a.unplayed = queued;
    const uint64_t pending = queued / fb, wanted = bytes / fb;
    std::vector<int16_t> kept;
    const bool ahead = pending > a.game_frames && wanted >= a.game_frames &&
                       history_read(a, a.history_frames - a.game_frames, a.game_frames, 0, kept);
    if (ahead) {
        api.clear_queued(a.device);
        a.unplayed = 0;
        queue_silence(a, uint32_t((wanted - a.game_frames) * fb));
        queue_samples(a, kept.data(), kept.size() / channels_of(a));
    }
    api.unlock_device(a.device);
    return ahead;
}
// The frame's samples, scaled by the gain, through the resampler at the ratio,
// into a.resampled; false when the converter fails.
bool resample_frame(audio_output& a, const int16_t* samples, int frames, int32_t gain, double ratio) {
    constexpr int block = 4096;
    a.resampled.clear();
    a.scaled.resize(2 * size_t(block));
    // The same arithmetic shift as the volume has always had, then to [-1, 1).
    for (int at = 0; at < frames; at += block) {
        const int n = frames - at < block ? frames - at : block;
        for (int i = 0; i < 2 * n; i++)
            a.scaled[size_t(i)] = float((int32_t(samples[2 * size_t(at) + size_t(i)]) * gain) >> 8) / 32768.0f;
        if (!audio_resample(a.resampler, a.scaled.data(), size_t(n), ratio, 2 * audio_max_rate_change,
                            a.resampled))
            return false;
    }
    return true;
}

int16_t to_i16(float v) {
    const float x = v * 32768.0f;
    if (!(x > -32768.0f)) return -32768;  // NaN too
    if (x >= 32767.0f) return 32767;
    return int16_t(std::lrint(x));
}

// a.resampled (stereo) in the device's channels, the fade-in applied.
void to_device_samples(audio_output& a) {
    const size_t ch = channels_of(a), frames = a.resampled.size() / 2;
    const uint32_t ramp = ramp_frames_of(a);
    a.device_samples.assign(frames * ch, 0);
    for (size_t i = 0; i < frames; i++) {
        float l = a.resampled[2 * i], r = a.resampled[2 * i + 1];
        if (a.ramp_in > 0 && ramp) {
            const float g = 1.0f - float(a.ramp_in) / float(ramp + 1);
            l *= g, r *= g;
            a.ramp_in--;
        }
        int16_t* d = a.device_samples.data() + i * ch;
        if (ch == 1) {
            d[0] = to_i16(0.5f * (l + r));
        } else {
            d[0] = to_i16(l);  // the rest of a surround layout stays silent
            d[1] = to_i16(r);
        }
    }
}


// The device has taken nothing for three buffers' time: it has stalled (a
// device that plays takes a buffer each buffer's time, whatever its lag).
bool took_nothing_since(const audio_output& a, double now) {
    return a.obtained.freq > 0 && now - a.last_take_s > 3.0 * a.obtained.samples / a.obtained.freq;
}

// SDL's thread has taken again (it took nothing since the look at
// look_before_s, when taken_before had been taken). By the device's clock
// (the rate control's line through its takes) that take fell due when the line
// passed the count it makes, and it came at least as much later than that as
// the line was past it at that look. Each take's lateness is measured against
// the last one's (a dry spell moves every later take against the line, until
// the fit catches up): where it is later by more than the backend covers
// (audio_backend_cover_ms) and the span between the two looks (what a look
// cannot tell), the backend surely ran dry: a break in the sound. A backend
// whose length is not known is taken to cover a buffer. Where the queue itself
// ran short (queue_broke), or ran dry or stalled before and no take has placed
// the line since, the count is behind the line by the silence SDL made up:
// that lateness is the queue's break, counted as such, and the next take's is
// measured afresh.
bool ran_dry_behind_the_queue(audio_output& a, double look_before_s, double now, uint64_t taken_before,
                              bool queue_broke) {
    const audio_clock_fit& fit = a.control.clock;
    const double period = audio_clock_fit_period(fit);
    if (!(period > 0) || a.unsteady || a.paused || a.catching_up || queue_broke || a.control.broken) {
        a.last_late_s = 0;
        return false;
    }
    const double buffer_s = double(a.obtained.samples) / a.obtained.freq;
    const double told_ms = a.open_held ? audio_backend_hold_ms(a.latency_ms) : a.users_hold_ms;
    const double cover_s = told_ms > 0 ? audio_backend_cover_ms(told_ms, buffer_s * 1000.0) / 1000.0 : buffer_s;
    const double due_count = double(taken_before) + double(a.obtained.samples);
    const double late_s = (audio_clock_fit_count_at(fit, look_before_s) - due_count) * period;
    const double later_s = late_s - std::max(0.0, a.last_late_s);
    a.last_late_s = late_s;
    if (!(later_s > cover_s + (now - look_before_s)) || later_s > audio_device_stall_s) return false;
    if (!a.told_dry)
        log_printf("audio: the device's backend ran dry for at least %.0f ms: SDL's audio thread came that late "
                   "(counted with the underruns; later ones are only counted)",
                   1000.0 * (later_s - cover_s - (now - look_before_s)));
    a.told_dry = true;
    return true;
}
}  // namespace

namespace audio_internal {

bool queue_samples(audio_output& a, const int16_t* s, size_t frames) {
    if (!frames) return true;
    const Uint32 bytes = Uint32(frames * frame_bytes_of(a));
    if (api_of(a).queue_audio(a.device, s, bytes) != 0) return false;
    history_push(a, s, frames);
    a.unplayed += bytes;
    return true;
}

bool queue_silence(audio_output& a, uint32_t bytes) {
    const uint32_t fb = frame_bytes_of(a);
    if (!fb) return true;
    a.device_samples.assign(size_t(bytes / fb) * channels_of(a), 0);
    return queue_samples(a, a.device_samples.data(), bytes / fb);
}

// Empties the queue but for the first few milliseconds of what the device was to
// play next, faded to silence, and, when keep_frames is not 0, the newest of those
// frames, faded in: the device goes on from where it is without a step. The device
// is locked meanwhile, so it takes nothing between the count and the clear.
bool cut_queue(audio_output& a, uint32_t keep_frames) {
    const uint32_t fb = frame_bytes_of(a);
    if (!a.device || !fb) return true;
    const audio_api& api = api_of(a);
    api.lock_device(a.device);
    const Uint32 queued = api.queued_size(a.device);
    count_takes(a, queued);  // the device's count goes on
    const uint64_t pending = queued / fb;
    api.clear_queued(a.device);
    a.unplayed = 0;
    std::vector<int16_t>& out = a.device_samples;
    out.clear();
    const uint64_t ramp = ramp_frames_of(a);
    history_read(a, a.history_frames - pending, pending < ramp ? pending : ramp, -1, out);
    if (keep_frames > pending) keep_frames = uint32_t(pending);
    if (keep_frames) history_read(a, a.history_frames - keep_frames, keep_frames, int64_t(ramp), out);
    const bool ok = queue_samples(a, out.data(), out.size() / channels_of(a));
    audio_rate_control_restart(a.control);
    api.unlock_device(a.device);
    return ok;
}

Uint32 look_at_device(audio_output& a) {
    const Uint32 queued = api_of(a).queued_size(a.device);
    count_takes(a, queued);
    a.unplayed = queued;
    if (!a.started && a.taken > uint64_t(audio_start_buffers) * a.obtained.samples) {
        a.started = true;
        a.started_s = now_s(a);
        a.start_low = queued;
    }
    return queued;
}

void stream_start(audio_output& a) {
    const uint32_t fb = frame_bytes_of(a), bps = bytes_per_second_of(a);
    const uint32_t limit = audio_queue_limit(bps, a.latency_ms);
    const uint32_t target = target_of(a);
    // Room for the queue at its limit, what a late start can add to it, and a
    // device buffer more.
    const size_t record = size_t((limit > 2 * target ? limit : 2 * target) / fb) +
                          size_t(audio_start_wait_s * a.obtained.freq) + size_t(a.obtained.samples) + 1;
    a.history.assign(record * channels_of(a), 0);
    a.history_frames = 0;
    audio_rate_control_forget(a.control);  // another device, another clock
    a.lost = false;
    a.restart_next = a.open_after_restart = false;
    a.started = a.settled = a.hold = a.released = false;
    a.catching_up = a.stall_cut = a.unsteady = false;
    a.in_break = a.took_short = a.stall_silent = false;
    a.game_frames = 0;
    a.taken = a.last_taken = a.taken_at_stall = a.taken_at_look = 0;
    a.last_take_s = now_s(a);
    a.waited_from_s = now_s(a);
    a.ramp_in = int(ramp_frames_of(a));
    a.prime = true;
    // Playback starts with the target's worth of silence already queued, so the
    // device's start takes none of the game's first sound.
    a.unplayed = 0;
    queue_silence(a, target);
}

void play_out_fade(audio_output& a, double max_s) {
    const audio_api& api = api_of(a);
    if (!a.device || a.paused || !a.started || !api.delay_ms) return;
    cut_queue(a, 0);
    // Silence behind the fade as long as the backend holds and a buffer more:
    // once the device has taken all of it, the fade has been played.
    const double hold_ms = a.open_held ? audio_backend_hold_ms(a.latency_ms) : 0.0;
    const uint64_t behind = uint64_t(hold_ms * a.obtained.freq / 1000.0) + uint64_t(a.obtained.samples);
    queue_silence(a, uint32_t(behind * frame_bytes_of(a)));
    const double by_s = now_s(a) + max_s;
    while (look_at_device(a) > 0 && now_s(a) < by_s) api.delay_ms(2);
}

void log_queue_average(audio_output& a) {
    if (a.device && a.queue_looks)
        log_printf("audio: the queue held %.1f ms on average", a.queue_ms_sum / double(a.queue_looks));
}

}  // namespace audio_internal

bool audio_holds_game(audio_output& a) {
    // The device asked for is still being opened: the game's first sound waits
    // for it as it would for its start.
    if (a.opening)
        return a.open_which == audio_output::open_kind::asked && a.wanted && !a.paused &&
               now_s(a) - a.open_started_s < audio_start_hold_s;
    if (!a.device || a.paused || a.hold || a.lost || a.released) return false;
    // The game's first frame runs at once: the program's first frame is its
    // slowest (the picture's first upload), and is better over before the device
    // plays. Its sound waits in the queue behind the primed silence.
    if (!a.game_frames) return false;
    const Uint32 queued = look_at_device(a);
    const double now = now_s(a);
    const uint32_t fb = frame_bytes_of(a);
    const uint32_t target = target_of(a);
    // Released once the device has reached the game's sound (it must not be held
    // up then), or has had long enough.
    if (!fb || queued / fb <= a.game_frames || now - a.waited_from_s >= audio_start_hold_s) {
        a.released = true;
        return false;
    }
    // Once it has played a while, the game goes on with the queue at its target.
    if (a.started && now - a.started_s >= audio_start_fill_s) {
        silence_ahead(a, target);
        a.released = true;
        return false;
    }
    // Meanwhile the queue is kept primed ahead of the game's first sound, with
    // room for a server that takes several buffers at once as it fills.
    const uint32_t deep = target + audio_start_fill_buffers * uint32_t(a.obtained.samples) * fb;
    if (queued < deep - uint32_t(a.obtained.samples) * fb) silence_ahead(a, deep);
    return true;
}

void audio_queue_frame(audio_output& a, const int16_t* samples, int frames, double rate, const fe_settings& s,
                       uint64_t frame_count) {
    if (!a.device || !samples || frames <= 0) return;
    const audio_api& api = api_of(a);
    if (api.device_status(a.device) == SDL_AUDIO_STOPPED) {
        lose_device(a);
        return;
    }
    if (!(std::isfinite(rate) && rate >= 1.0 && rate < 1e7)) rate = a.game_rate;
    if (!(std::isfinite(rate) && rate >= 1.0 && rate < 1e7)) return;
    a.frame_rate = rate;
    const uint32_t fb = frame_bytes_of(a), bps = bytes_per_second_of(a);
    const uint32_t target = target_of(a);
    const uint32_t limit = audio_queue_limit(bps, a.latency_ms);
    const double look_before_s = a.last_look_s;
    const uint64_t taken_before = a.taken;
    const bool was_started = a.started;
    Uint32 queued = look_at_device(a);
    const double now = now_s(a);
    a.last_look_s = now;
    // A break in the sound: a short take since the last look (the device went
    // on with silence after what the queue held: each is a gap of its own), a
    // take so late that the backend ran dry, or the queue found empty (the
    // device pads its next take unless this frame comes first). An empty
    // queue is the break the last look found only while the device has taken
    // nothing since: once it has taken anything (this frame's sound, a
    // flush's fade and silence), that played, and the queue ran out again.
    // Where the device takes again after a stall, the break is the stall's:
    // its drop.
    const bool late_dry = was_started && a.taken > taken_before && frame_count > 120 &&
                          ran_dry_behind_the_queue(a, look_before_s, now, taken_before, a.in_break || a.took_short);
    const bool stall_ends = a.stall_cut && a.stall_silent && a.taken > a.taken_at_stall &&
                            now - a.last_take_s > audio_device_stall_s;
    const bool same_break = a.in_break && a.taken == a.taken_at_look;
    const bool broke = (was_started && (a.took_short || late_dry)) || (a.started && queued == 0 && !same_break);
    if (broke && frame_count > 120 && !stall_ends) a.underruns++;
    a.in_break = a.started && (queued == 0 || a.took_short);
    a.took_short = false;
    a.taken_at_look = a.taken;
    if (a.started && bps) {
        a.queue_ms_sum += 1000.0 * double(queued) / double(bps);
        a.queue_looks++;
    }
    const bool stalled_start = !a.started && now - a.waited_from_s >= audio_start_wait_s;
    if (a.hold) {
        if (!a.started && !stalled_start) {
            // Kept primed, so the device has the target's worth when it plays.
            if (queued < target) queue_silence(a, target - queued);
            return;
        }
        a.hold = false;
        audio_resampler_reset(a.resampler);
        a.ramp_in = int(ramp_frames_of(a));
    }
    if (a.prime) {
        a.prime = false;
        if (queued < target) queue_silence(a, target - queued);
        queued = api.queued_size(a.device);
    } else if (a.started && !a.settled) {
        if (queued < a.start_low) a.start_low = queued;
        if (now - a.started_s >= audio_settle_s) {
            // The first second of play is over: a queue that never came down near
            // the target holds the lag of a late start. A lag the trim can take
            // back within a few tens of seconds is taken back so (nothing of the
            // sound is lost); only a longer one (the device did not start in time)
            // is cut, once. The controller starts from here.
            a.settled = true;
            const double band = audio_rate_control_band_s(double(a.obtained.samples) / a.obtained.freq);
            if (target && a.start_low > target + uint32_t(band * bps)) {
                const double excess_s = double(a.start_low - target) / bps - band;
                if (excess_s <= audio_start_absorb_s) {
                    a.catching_up = true;
                } else {
                    a.drops++;
                    cut_queue(a, target / fb);
                    queued = api.queued_size(a.device);
                }
            }
        }
    } else if (limit && queued > limit && (a.settled || stalled_start)) {
        // The device stalled: drop the oldest sound down to the target. However
        // long it stays stalled (the queue is cut again as it fills), that is
        // one drop.
        // Where it took nothing for a while, what it held gives way to silence:
        // a server that thaws takes at once what it holds, and that is to be
        // silence, not a piece of the sound before the silence of the restart.
        // Silence after the fade of what comes next all the same: the server
        // may still hold, unplayed, the last buffer SDL's thread gave it before
        // it froze, and play it after the silence it renders for that time (a
        // PulseAudio null sink does), and that piece must not end in a step.
        // One that plays on with a lag (its backend ran dry) keeps the newest.
        if (!a.stall_cut) a.drops++;
        a.stall_cut = true;
        a.taken_at_stall = a.taken;
        const bool took_nothing = took_nothing_since(a, now);
        a.stall_silent = took_nothing;
        cut_queue(a, took_nothing ? 0 : target / fb);
        queued = api.queued_size(a.device);
        if (took_nothing && queued < target) queue_silence(a, target - queued);
        queued = api.queued_size(a.device);
    }
    if (a.stall_cut && a.taken == a.taken_at_stall && took_nothing_since(a, now)) {
        // Still stalled: the game's sound would only be cut again.
        if (queued < target) queue_silence(a, target - queued);
        return;
    }
    // Takes that resume after the device took nothing for a while (a sound server
    // that froze, then refills what it holds at once) say nothing of its clock:
    // for a moment they are left out, and the level is taken afresh after them.
    if (a.started && a.taken > a.last_taken) {
        const bool long_stall = now - a.last_take_s > audio_device_stall_s;
        if (long_stall) {
            a.unsteady_until_s = now + audio_resume_settle_s;
            a.unsteady = true;
        }
        // A server that froze takes at once, as it thaws, what it holds, and so
        // the queue is short by that: what is left of the newest sound fades
        // out and the queue starts again from its target, so the device does
        // not run dry over and over while the trim makes it up, and the game's
        // sound comes back faded in. So too after a shorter stall (or a thread
        // that came late) whose queue gave way to silence.
        if (a.stall_cut && (long_stall || a.stall_silent)) {
            a.stall_cut = false;
            audio_flush(a);
            a.prime = false;
            queued = api.queued_size(a.device);
            a.unplayed = queued;
        }
        a.last_taken = a.taken;
        a.last_take_s = now;
    }
    if (a.stall_cut && a.taken > a.taken_at_stall) a.stall_cut = false;
    const bool unsteady = a.unsteady && now < a.unsteady_until_s;
    if (a.unsteady && !unsteady) {
        a.unsteady = false;
        audio_rate_control_restart(a.control);
    }
    // The device's clock is followed from its first takes as it plays; its level
    // is left alone through its first second of play.
    double trim = 0;
    if (target && a.started) {
        audio_rate_view view = {now, a.taken, queued / fb, uint32_t(a.obtained.samples),
                                double(a.obtained.freq), double(target / fb), a.settled && !unsteady};
        view.unsteady = unsteady;
        view.catch_up = a.catching_up ? audio_catch_up_trim : 0.0;
        trim = audio_rate_control_step(a.control, view);
        if (a.catching_up && audio_rate_control_caught_up(a.control, view)) a.catching_up = false;
    }
    const double speed = std::isfinite(a.speed) && a.speed > 0.5 && a.speed < 2.0 ? a.speed : 1.0;
    const double ratio = double(a.obtained.freq) / (rate * speed) * (1.0 + trim);
    if (!resample_frame(a, samples, frames, audio_gain(s.volume, s.mute), ratio)) {
        log_printf("audio: the resampler failed; the frame is dropped");
        audio_resampler_reset(a.resampler);
        return;
    }
    to_device_samples(a);
    const size_t made = a.device_samples.size() / channels_of(a);
    if (!queue_samples(a, a.device_samples.data(), made)) {
        lose_device(a);
        return;
    }
    if (!a.released) a.game_frames += made;
}

void audio_flush(audio_output& a) {
    if (!a.device) return;
    cut_queue(a, 0);
    // Silence up to the target after the fade, so the device does not run dry
    // before the next sound comes (and that sound has the latency's headroom).
    const uint32_t target = target_of(a);
    const Uint32 queued = api_of(a).queued_size(a.device);
    if (queued < target) queue_silence(a, target - queued);
    audio_resampler_reset(a.resampler);
    a.ramp_in = int(ramp_frames_of(a));
    a.prime = true;
}

void audio_pause(audio_output& a) {
    if (a.paused) return;
    a.paused = true;
    if (!a.device) return;
    // The fade a flush has just queued is played first: the device is paused
    // (audio_poll) once it has taken that and a buffer more, or after a moment.
    look_at_device(a);
    a.pause_pending = true;
    a.pause_after_taken = a.taken + ramp_frames_of(a) + uint64_t(a.obtained.samples);
    a.pause_by_s = now_s(a) + audio_pause_fade_s;
}

void audio_resume(audio_output& a) {
    // A device that was paused starts again: it is waited for as at an open,
    // and, as at an open, it has the target's worth of silence queued: the
    // pause left what the fade did not take, which its first take may empty
    // before the game's next frame comes.
    if (a.paused && !a.pause_pending) {
        a.waited_from_s = now_s(a);
        if (a.device) {
            const uint32_t target = target_of(a);
            const Uint32 queued = look_at_device(a);
            if (queued < target) queue_silence(a, target - queued);
            audio_rate_control_resumed(a.control, now_s(a), a.taken);
        }
    }
    a.last_take_s = now_s(a);  // a paused device takes nothing: no stall, nothing late
    a.paused = a.pause_pending = false;
    if (a.device) api_of(a).pause_device(a.device, 0);
}
