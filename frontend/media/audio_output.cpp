#include "frontend/media/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/media/audio_background.h"
#include "frontend/platform/log.h"

namespace {

double host_seconds() {
    const Uint64 f = SDL_GetPerformanceFrequency();
    return f ? double(SDL_GetPerformanceCounter()) / double(f) : double(SDL_GetTicks64()) / 1000.0;
}

// SDL's audio may not have started (no driver): then an open fails at once and
// is made on the caller's thread.
bool open_in_background(const char* name, const SDL_AudioSpec* desired, int allowed) {
    return SDL_WasInit(SDL_INIT_AUDIO) && audio_background_open(name, desired, allowed);
}

bool pulse_latency_is_users() {
    static const bool users_own = std::getenv("PULSE_LATENCY_MSEC") != nullptr;
    return users_own;
}

// SDL's PulseAudio backend asks the server to hold one device buffer; the client
// library takes the length from PULSE_LATENCY_MSEC instead where that is set. A
// user who set it has the say.
bool hold_in_pulse_server(double ms) {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (pulse_latency_is_users() || !driver || std::strcmp(driver, "pulseaudio") != 0 || !(ms >= 1)) return false;
    char value[32];
    std::snprintf(value, sizeof value, "%ld", std::lround(ms));
    return setenv("PULSE_LATENCY_MSEC", value, 1) == 0;
}

}  // namespace

void audio_prepare_environment() {
    // Added while the process has one thread, so that the later settings before
    // each open only replace the variable's value: adding it then could move the
    // environment under a getenv of one of SDL's threads. Every open through
    // PulseAudio sets its own value first.
    if (pulse_latency_is_users()) return;
    char value[32];
    std::snprintf(value, sizeof value, "%ld", std::lround(audio_backend_hold_ms(64)));
    setenv("PULSE_LATENCY_MSEC", value, 0);
}

const audio_api& sdl_audio_api() {
    static const audio_api api = {
        SDL_OpenAudioDevice,    SDL_CloseAudioDevice, SDL_PauseAudioDevice,  SDL_QueueAudio,
        SDL_GetQueuedAudioSize, SDL_ClearQueuedAudio, SDL_GetAudioDeviceStatus, SDL_LockAudioDevice,
        SDL_UnlockAudioDevice,  host_seconds,         SDL_GetError,
        audio_background_close, audio_background_restart, audio_background_restarting,
        audio_background_closing, audio_background_error,
        open_in_background,     audio_background_open_done, audio_background_wait_open,
        audio_background_wait,  hold_in_pulse_server,
    };
    return api;
}

int audio_buffer_samples(int latency_ms) {
    if (latency_ms < 24) return 256;
    int d = 256;
    for (;;) {
        if (d * 2000 / audio_output_rate >= latency_ms / 4) return 2 * d;
        d *= 2;
        if (d > 4095) return d;
    }
}

int audio_gain(int volume, int mute) {
    if (mute) return 0;
    if (volume < 0) volume = 0;
    if (volume > 100) volume = 100;  // keeps every scaled sample inside 16 bits
    return volume * 256 / 100;
}

uint32_t audio_queue_limit(uint32_t bytes_per_second, int latency_ms) {
    if (bytes_per_second < 1000) return 0;
    return (bytes_per_second / 1000) * uint32_t(latency_ms + 20) * 2;
}

uint32_t audio_queue_target(uint32_t bytes_per_second, uint32_t device_frame_bytes, int latency_ms) {
    return audio_queue_target_of(bytes_per_second, device_frame_bytes, latency_ms);
}

uint32_t audio_queue_target_of(uint32_t bytes_per_second, uint32_t device_frame_bytes, double ms) {
    if (bytes_per_second < 1000 || device_frame_bytes == 0 || !(ms > 0)) return 0;
    const uint32_t bytes = uint32_t(double(bytes_per_second / 1000) * ms);
    return bytes - bytes % device_frame_bytes;
}

double audio_backend_hold_ms(int latency_ms) {
    const double buffer_ms = 1000.0 * audio_buffer_samples(latency_ms) / audio_output_rate;
    const double most = latency_ms + 0.5 * buffer_ms - audio_queue_headroom_ms;
    return std::max(buffer_ms, std::min(audio_backend_buffers * buffer_ms, most));
}

double audio_queue_target_ms(int latency_ms, bool backend_holds) {
    if (!backend_holds) return latency_ms;
    const double buffer_ms = 1000.0 * audio_buffer_samples(latency_ms) / audio_output_rate;
    return latency_ms + buffer_ms - audio_backend_hold_ms(latency_ms);
}

namespace {

// A record zeroed by its owner has no api yet: that means the real SDL calls.
const audio_api& api_of(audio_output& a) {
    if (!a.api) a.api = &sdl_audio_api();
    return *a.api;
}

double now_s(audio_output& a) { return api_of(a).host_seconds ? api_of(a).host_seconds() : 0.0; }

// The device's shape: channels, bytes per frame and per second (signed 16-bit only:
// the open allows no other format).
uint32_t channels_of(const audio_output& a) { return a.obtained.channels > 0 ? a.obtained.channels : 0; }
uint32_t frame_bytes_of(const audio_output& a) { return channels_of(a) * 2; }
uint32_t bytes_per_second_of(const audio_output& a) {
    return frame_bytes_of(a) * uint32_t(a.obtained.freq > 0 ? a.obtained.freq : 0);
}
uint32_t ramp_frames_of(const audio_output& a) {
    return uint32_t(a.obtained.freq > 0 ? a.obtained.freq : 0) * audio_ramp_ms / 1000;
}

uint32_t target_of(const audio_output& a) {
    return audio_queue_target_of(bytes_per_second_of(a), frame_bytes_of(a), a.queue_ms);
}

const char* shown_name(const audio_output& a) { return a.open_name[0] ? a.open_name : "System default"; }

// The device's thread may take seconds to stop (audio_background.h): the close
// goes on without the caller.
void close_device_id(audio_output& a, SDL_AudioDeviceID device) {
    const audio_api& api = api_of(a);
    if (device) (api.close_later ? api.close_later : api.close_device)(device);
}
void close_device(audio_output& a) {
    close_device_id(a, a.device);
    a.device = 0;
}

bool restarting_now(audio_output& a) { return api_of(a).restarting && api_of(a).restarting(); }
bool closing_now(audio_output& a) { return api_of(a).closing && api_of(a).closing(); }

// No device open while sound is wanted: tried again in audio_retry_s.
void retry_later(audio_output& a, bool restart_first) {
    a.lost = true;
    a.failed = true;
    a.restart_next = restart_first;
    a.next_retry_s = now_s(a) + audio_retry_s;
}

// ---- the record of what was queued ------------------------------------------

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
    if (queued < a.unplayed) a.taken += (a.unplayed - queued) / fb;  // the device's count goes on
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

// One line in the log (the toast's) per loss; the first retry only reopens (a
// device plugged in again needs no more), a failed one starts SDL's audio again.
void lose_device(audio_output& a, const char*) {
    notify_toast(a.notify, "Audio device lost: %s", shown_name(a));
    close_device(a);
    retry_later(a, false);
}

SDL_AudioSpec wanted_spec(int latency_ms) {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = audio_output_rate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = Uint16(audio_buffer_samples(latency_ms));
    want.callback = nullptr;  // queue mode
    return want;
}
constexpr int allowed_changes = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;

// Tells what an open refused; quiet leaves the refusals to the log (a retry every
// couple of seconds tells the user nothing new).
void tell_refusals(audio_output& a, const char* name, const audio_open_result& r, bool quiet) {
    if (quiet) return;
    if (r.named_refused) {
        log_printf("audio device '%s' unavailable (%s); using default", name, r.named_error);
        notify_toast(a.notify, "Audio device '%s' unavailable; using the default", name);
    }
    // Where SDL's audio never started, that is the reason, not the open's.
    if (!r.device) notify_toast(a.notify, "Audio disabled: %s", a.init_error[0] ? a.init_error : r.error);
}

bool adopt_device(audio_output& a, int latency_ms, const char* name, const audio_open_result& r, bool quiet);
bool hold_in_backend(audio_output& a, int latency_ms);

// Opens the chosen device, or the default when that is refused, on this thread.
bool open_device(audio_output& a, const fe_settings& s, bool quiet) {
    close_device(a);
    const SDL_AudioSpec want = wanted_spec(s.latency_ms);
    a.open_held = hold_in_backend(a, s.latency_ms);
    audio_open_result r;
    audio_open_named_or_default(api_of(a).open_device, api_of(a).get_error, s.device, &want, allowed_changes, r);
    tell_refusals(a, s.device, r, quiet);
    return r.device && adopt_device(a, s.latency_ms, r.named_refused ? "" : s.device, r, quiet);
}

// Asks the backend to hold the setting's share (audio_backend_hold_ms) for the
// next open; false when it holds what SDL asks of it (a buffer).
bool hold_in_backend(audio_output& a, int latency_ms) {
    const audio_api& api = api_of(a);
    return api.hold_in_backend && api.hold_in_backend(audio_backend_hold_ms(latency_ms));
}

// The device an open gave: its format checked, the converter and the record of
// what is queued made ready, the queue primed and playback started (or left
// paused under a menu).
bool adopt_device(audio_output& a, int latency_ms, const char* name, const audio_open_result& r, bool quiet) {
    a.device = r.device;
    const SDL_AudioSpec& got = r.obtained;
    std::snprintf(a.open_name, sizeof a.open_name, "%s", name ? name : "");
    a.init_error[0] = 0;
    const char* why = nullptr;
    if (got.format != AUDIO_S16LSB || got.channels == 0 || got.freq <= 0) {
        why = "the device's format is not usable";
    } else if (!audio_resampler_open(a.resampler, &why)) {
        if (!why) why = "no resampler";
    }
    if (why) {
        // Without the converter nothing can reach the device: give it up rather
        // than keep a device that only ever plays silence.
        if (!quiet) notify_toast(a.notify, "Audio disabled: %s", why);
        close_device(a);
        return false;
    }
    a.obtained = got;
    a.latency_ms = latency_ms;
    a.queue_ms = audio_queue_target_ms(latency_ms, a.open_held);
    const uint32_t fb = frame_bytes_of(a), bps = bytes_per_second_of(a);
    const uint32_t limit = audio_queue_limit(bps, latency_ms);
    const uint32_t target = target_of(a);
    // Room for the queue at its limit, what a late start can add to it, and a
    // device buffer more.
    const size_t record = size_t((limit > 2 * target ? limit : 2 * target) / fb) +
                          size_t(audio_start_wait_s * got.freq) + size_t(got.samples) + 1;
    a.history.assign(record * channels_of(a), 0);
    a.history_frames = 0;
    audio_rate_control_forget(a.control);  // another device, another clock
    a.lost = false;
    a.restart_next = a.open_after_restart = false;
    a.started = a.settled = a.hold = a.released = false;
    a.catching_up = a.stall_cut = a.unsteady = false;
    a.game_frames = 0;
    a.taken = a.last_taken = a.taken_at_stall = 0;
    a.last_take_s = now_s(a);
    a.waited_from_s = now_s(a);
    a.ramp_in = int(ramp_frames_of(a));
    a.prime = true;
    log_printf("audio: %d Hz, %d ch, buffer %d samples, target latency %d ms", got.freq, got.channels,
               got.samples, latency_ms);
    if (a.open_held)
        log_printf("audio: the backend holds %.0f ms, the queue %.0f ms", audio_backend_hold_ms(latency_ms), a.queue_ms);
    // Playback starts with the target's worth of silence already queued, so the
    // device's start takes none of the game's first sound.
    a.unplayed = 0;
    queue_silence(a, target);
    a.pause_pending = false;
    api_of(a).pause_device(a.device, a.paused ? 1 : 0);
    return true;
}

// What the device has taken since the last look, and whether it has started:
// the queue's size now.
Uint32 look_at_device(audio_output& a) {
    const uint32_t fb = frame_bytes_of(a);
    const Uint32 queued = api_of(a).queued_size(a.device);
    if (queued < a.unplayed && fb) a.taken += (a.unplayed - queued) / fb;
    a.unplayed = queued;
    if (!a.started && a.taken > uint64_t(audio_start_buffers) * a.obtained.samples) {
        a.started = true;
        a.started_s = now_s(a);
        a.start_low = queued;
    }
    return queued;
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
    if (queued < a.unplayed) a.taken += (a.unplayed - queued) / fb;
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

}  // namespace

namespace {

// What an open's result means to the user, and what follows a failure. An open
// asked for (at start, by the Audio page) tells what failed and that the sound is
// back after a failure, and a failure is retried; a retry is quiet while it fails
// and told once it works, and the device holds the game's sound back until it
// plays (the game went on meanwhile). A backend with one device refuses a new
// open while the old one's close is still under way: then the open is made again
// once the close is done.
bool opened(audio_output& a, audio_output::open_kind kind, bool ok, bool closing) {
    if (kind == audio_output::open_kind::retry) {
        if (!ok) {
            a.restart_next = true;
            return false;
        }
        a.hold = true;
        a.failed = false;
        notify_toast(a.notify, "Audio restored: %s", shown_name(a));
        return true;
    }
    if (!ok) {
        if (closing) {
            a.reopen_pending = a.reopen_after_close = true;
            a.last_change_s = -1e9;
            return false;
        }
        retry_later(a, true);
        return false;
    }
    if (a.failed) notify_toast(a.notify, "Audio restored: %s", shown_name(a));
    a.failed = false;
    return true;
}

// An open in the background has come back. Meanwhile another open may have been
// asked for (a later change on the Audio page): the device is kept when it is
// what that asks for, else closed, and the open asked for follows; either way it
// is opened once and none is lost.
void finish_open(audio_output& a, const fe_settings& s, const audio_open_result& r) {
    a.opening = false;
    if (!a.wanted) {
        if (r.device) close_device_id(a, r.device);
        return;
    }
    const bool same = a.open_latency == s.latency_ms && std::strcmp(a.open_request, s.device) == 0;
    if (a.reopen_pending && !(same && r.device)) {
        if (r.device) close_device_id(a, r.device);
        return;
    }
    if (a.reopen_pending) a.reopen_pending = a.reopen_after_close = false;
    const bool quiet = a.open_quiet;
    tell_refusals(a, a.open_request, r, quiet);
    const bool ok = r.device && adopt_device(a, a.open_latency, r.named_refused ? "" : a.open_request, r, quiet);
    opened(a, a.open_which, ok, a.open_closing);
}

// Takes the result of an open under way once it is there; true when none is
// under way any more.
bool collect_open(audio_output& a, const fe_settings& s) {
    if (!a.opening) return true;
    const audio_api& api = api_of(a);
    audio_open_result r;
    if (!api.open_done || !api.open_done(&r)) return false;
    finish_open(a, s, r);
    return true;
}

// Opens the chosen device (the default when it is refused). Where the calls can
// wait on a sound server the open is made in the background, waited for only a
// moment (a server that answers does within it), and taken up by audio_poll
// once it is done.
bool start_open(audio_output& a, const fe_settings& s, audio_output::open_kind kind) {
    const audio_api& api = api_of(a);
    close_device(a);
    const bool closing = closing_now(a);
    const bool quiet = kind == audio_output::open_kind::retry || closing;
    if (!api.open_later) return opened(a, kind, open_device(a, s, quiet), closing);
    const SDL_AudioSpec want = wanted_spec(s.latency_ms);
    a.open_held = hold_in_backend(a, s.latency_ms);
    if (!api.open_later(s.device[0] ? s.device : nullptr, &want, allowed_changes)) {
        // No thread to open on: on this one.
        return opened(a, kind, open_device(a, s, quiet), closing);
    }
    a.opening = true;
    a.open_which = kind;
    a.open_quiet = quiet;
    a.open_closing = closing;
    a.open_latency = s.latency_ms;
    std::snprintf(a.open_request, sizeof a.open_request, "%s", s.device);
    a.open_started_s = now_s(a);
    if (kind == audio_output::open_kind::asked && api.wait_open) api.wait_open(audio_open_wait_ms);
    collect_open(a, s);
    return a.device != 0;
}

// Once the start of SDL's audio in the background is over, why it failed (if it
// did) is what the first open tells.
void take_start_result(audio_output& a) {
    if (!a.start_pending || restarting_now(a)) return;
    a.start_pending = false;
    const audio_api& api = api_of(a);
    const char* why = api.restart_error ? api.restart_error() : "";
    if (why && why[0]) audio_set_init_error(a, why);
}

// Opens the device now, or once the open under way is done.
bool open_now(audio_output& a, const fe_settings& s) {
    a.wanted = true;
    a.reopen_pending = a.reopen_after_close = false;
    take_start_result(a);
    if (restarting_now(a) || a.opening) {
        // SDL's audio is being started again, or a device is being opened: the
        // open waits for it.
        close_device(a);
        a.reopen_pending = true;
        a.last_change_s = -1e9;
        return false;
    }
    return start_open(a, s, audio_output::open_kind::asked);
}

void retry_open(audio_output& a, const fe_settings& s) { start_open(a, s, audio_output::open_kind::retry); }

}  // namespace

bool audio_open(audio_output& a, const fe_settings& s, double game_rate, const fe_notify* notify) {
    a.notify = notify;
    a.game_rate = game_rate;
    a.paused = false;  // an open always leaves the device playing
    return open_now(a, s);
}

bool audio_opening(const audio_output& a) { return a.opening; }

void audio_set_init_error(audio_output& a, const char* why) {
    std::snprintf(a.init_error, sizeof a.init_error, "%s", why && why[0] ? why : "SDL's audio did not start");
}

void audio_start(audio_output& a) {
    const audio_api& api = api_of(a);
    if (!api.restart_audio || !api.restarting) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) audio_set_init_error(a, SDL_GetError());
        return;
    }
    // A quit before the start (the restart's first step) finds nothing to quit.
    api.restart_audio();
    a.start_pending = true;
    take_start_result(a);
}

void audio_request_reopen(audio_output& a, const fe_settings& s) {
    const double now = now_s(a);
    const bool in_burst = now - a.last_change_s < audio_change_settle_s;
    a.last_change_s = now;
    a.wanted = true;
    if (in_burst || restarting_now(a)) {
        a.reopen_pending = true;
        return;
    }
    open_now(a, s);
}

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
bool audio_restarting(audio_output& a) { return restarting_now(a); }

void audio_queue_frame(audio_output& a, const int16_t* samples, int frames, double rate, const fe_settings& s,
                       uint64_t frame_count) {
    if (!a.device || !samples || frames <= 0) return;
    const audio_api& api = api_of(a);
    if (api.device_status(a.device) == SDL_AUDIO_STOPPED) {
        lose_device(a, api.get_error());
        return;
    }
    if (!(std::isfinite(rate) && rate >= 1.0 && rate < 1e7)) rate = a.game_rate;
    if (!(std::isfinite(rate) && rate >= 1.0 && rate < 1e7)) return;
    a.frame_rate = rate;
    const uint32_t fb = frame_bytes_of(a), bps = bytes_per_second_of(a);
    const uint32_t target = target_of(a);
    const uint32_t limit = audio_queue_limit(bps, a.latency_ms);
    Uint32 queued = look_at_device(a);
    const double now = now_s(a);
    if (a.started && queued == 0 && frame_count > 120) a.underruns++;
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
        if (!a.stall_cut) a.drops++;
        a.stall_cut = true;
        a.taken_at_stall = a.taken;
        cut_queue(a, target / fb);
        queued = api.queued_size(a.device);
    }
    // Takes that resume after the device took nothing for a while (a sound server
    // that froze, then refills what it holds at once) say nothing of its clock:
    // for a moment they are left out, and the level is taken afresh after them.
    if (a.started && a.taken > a.last_taken) {
        if (now - a.last_take_s > audio_device_stall_s) {
            a.unsteady_until_s = now + audio_resume_settle_s;
            a.unsteady = true;
            // A server that froze takes at once, as it thaws, what it holds, and
            // so the queue is short by that: what is left of the newest sound
            // fades out and the queue starts again from its target, so the
            // device does not run dry over and over while the trim makes it up.
            if (a.stall_cut) {
                a.stall_cut = false;
                audio_flush(a);
                a.prime = false;
                queued = api.queued_size(a.device);
                a.unplayed = queued;
            }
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
        lose_device(a, api.get_error());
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
    // A device that was paused starts again: it is waited for as at an open.
    if (a.paused && !a.pause_pending) a.waited_from_s = now_s(a);
    a.paused = a.pause_pending = false;
    if (a.device) api_of(a).pause_device(a.device, 0);
}

void audio_device_removed(audio_output& a, SDL_AudioDeviceID which) {
    if (a.device && which == a.device) lose_device(a, "the device was removed");
}

void audio_poll(audio_output& a, const fe_settings& s) {
    if (!collect_open(a, s)) return;
    if (a.pause_pending && a.device) {
        look_at_device(a);
        if (a.taken >= a.pause_after_taken || now_s(a) >= a.pause_by_s) {
            a.pause_pending = false;
            api_of(a).pause_device(a.device, 1);
        }
    }
    if (!a.wanted || restarting_now(a)) return;
    const double now = now_s(a);
    if (a.reopen_pending) {
        if (now - a.last_change_s >= audio_change_settle_s && !(a.reopen_after_close && closing_now(a))) open_now(a, s);
        return;
    }
    if (a.device) return;
    if (a.open_after_restart) {
        a.open_after_restart = false;
        retry_open(a, s);
        return;
    }
    if (now < a.next_retry_s) return;
    const audio_api& api = api_of(a);
    if (a.restart_next && api.restart_audio) {
        // The subsystem may have settled on a backend that cannot reach the
        // device (a sound server that was down when it started): start it again,
        // once every close has let go of it, and try when it is up.
        if (closing_now(a)) return;
        a.next_retry_s = now + audio_retry_s;
        a.init_error[0] = 0;  // what a failed start said is history now
        api.restart_audio();
        if (restarting_now(a)) {
            a.open_after_restart = true;
            return;
        }
    }
    a.next_retry_s = now + audio_retry_s;
    retry_open(a, s);
}

bool audio_close(audio_output& a, int wait_ms) {
    // Nothing here waits on the sound server but the bounded wait at the end:
    // SDL is shut down right after, and must find nothing of the output's under
    // way; what still is after the wait is left to the end of the process.
    const audio_api& api = api_of(a);
    close_device(a);
    a.wanted = a.lost = a.reopen_pending = a.open_after_restart = false;
    audio_resampler_close(a.resampler);
    if (!api.wait_background) return true;
    const double from = now_s(a);
    if (a.opening && api.wait_open) api.wait_open(wait_ms);
    audio_open_result r;
    if (a.opening && api.open_done && api.open_done(&r)) {
        a.opening = false;
        close_device_id(a, r.device);
    }
    const int left = wait_ms - int(1000.0 * (now_s(a) - from));
    return api.wait_background(left > 0 ? left : 0) && !a.opening;
}
