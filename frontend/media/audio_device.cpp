// The device's life: opening it (on this thread, or in the background where
// the calls can wait on a sound server), adopting what an open gave, the
// retries while none is open and the restarts of SDL's audio before them, the
// Audio page's reopens, and the shutdown.
#include <cstdio>
#include <cstring>

#include "frontend/media/audio_background.h"
#include "frontend/media/audio_output_internal.h"
#include "frontend/platform/log.h"

using namespace audio_internal;

namespace {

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
void tell_refusals(audio_output& a, const char* name, const audio_open_result& r, bool quiet, bool closing) {
    if (quiet) return;
    if (r.named_refused) {
        log_printf("audio device '%s' unavailable (%s); using default", name, r.named_error);
        notify_toast(a.notify, "Audio device '%s' unavailable; using the default", name);
    }
    // Where SDL's audio never started, that is the reason, not the open's.
    if (!r.device && !closing)
        notify_toast(a.notify, "Audio disabled: %s", a.init_error[0] ? a.init_error : r.error);
}

bool adopt_device(audio_output& a, int latency_ms, const char* name, const audio_open_result& r, bool quiet);
bool hold_in_backend(audio_output& a, int latency_ms);

// Opens the chosen device, or the default when that is refused, on this thread.
bool open_device(audio_output& a, const fe_settings& s, bool quiet, bool closing) {
    close_device(a);
    const SDL_AudioSpec want = wanted_spec(s.latency_ms);
    a.open_held = hold_in_backend(a, s.latency_ms);
    audio_open_result r;
    audio_open_named_or_default(api_of(a).open_device, api_of(a).get_error, s.device, &want, allowed_changes, r);
    tell_refusals(a, s.device, r, quiet, closing);
    return r.device && adopt_device(a, s.latency_ms, r.named_refused ? "" : s.device, r, quiet);
}

// Asks the backend to hold the setting's share (audio_backend_hold_ms) for the
// next open; false when it holds what SDL asks of it (a buffer).
bool hold_in_backend(audio_output& a, int latency_ms) {
    const audio_api& api = api_of(a);
    a.users_hold_ms = api.users_hold_ms ? api.users_hold_ms() : 0.0;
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
    a.gone = false;
    a.latency_ms = latency_ms;
    a.queue_ms = audio_queue_target_ms(latency_ms, a.open_held);
    stream_start(a);
    log_printf("audio: %d Hz, %d ch, buffer %d samples, target latency %d ms", got.freq, got.channels,
               got.samples, latency_ms);
    if (a.open_held)
        log_printf("audio: the backend holds %.0f ms, the queue %.0f ms", audio_backend_hold_ms(latency_ms), a.queue_ms);
    a.pause_pending = false;
    api_of(a).pause_device(a.device, a.paused ? 1 : 0);
    return true;
}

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
    tell_refusals(a, a.open_request, r, quiet, a.open_closing);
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
    // A retry is quiet while it fails. A chosen device refused while the last
    // close still goes on is told all the same: that close stops nothing but
    // the default of a backend that has one device (then the open is made again
    // once the close is done, and told then).
    const bool closing = closing_now(a);
    const bool quiet = kind == audio_output::open_kind::retry;
    if (!api.open_later) return opened(a, kind, open_device(a, s, quiet, closing), closing);
    const SDL_AudioSpec want = wanted_spec(s.latency_ms);
    a.open_held = hold_in_backend(a, s.latency_ms);
    if (!api.open_later(s.device[0] ? s.device : nullptr, &want, allowed_changes)) {
        // No thread to open on: on this one.
        return opened(a, kind, open_device(a, s, quiet, closing), closing);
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
    if (restarting_now(a)) return;
    if (const char* said = audio_backend_message())
        log_printf("audio: the ALSA library said: %s (its later messages are not shown)", said);
    if (!a.start_pending) return;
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

namespace audio_internal {

// One line in the log (the toast's) per loss; the first retry only reopens (a
// device plugged in again needs no more), a failed one starts SDL's audio again.
void lose_device(audio_output& a) {
    notify_toast(a.notify, "Audio device lost: %s", shown_name(a));
    a.gone = true;
    close_device(a);
    retry_later(a, false);
}

}  // namespace audio_internal


bool audio_open(audio_output& a, const fe_settings& s, double game_rate, const fe_notify* notify) {
    a.notify = notify;
    a.game_rate = game_rate;
    a.paused = false;  // an open always leaves the device playing
    return open_now(a, s);
}

bool audio_opening(const audio_output& a) { return a.opening; }

bool audio_devices_listable(audio_output& a) {
    const audio_api& api = api_of(a);
    return !restarting_now(a) && !a.opening && (!api.audio_up || api.audio_up());
}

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

bool audio_restarting(audio_output& a) { return restarting_now(a); }

void audio_device_removed(audio_output& a, SDL_AudioDeviceID which) {
    if (a.device && which == a.device) lose_device(a);
}

void audio_poll(audio_output& a, const fe_settings& s) {
    take_start_result(a);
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
    const double from = now_s(a);
    play_out_fade(a, audio_pause_fade_s);
    log_queue_average(a);
    close_device(a);
    a.wanted = a.lost = a.reopen_pending = a.open_after_restart = false;
    audio_resampler_close(a.resampler);
    if (!api.wait_background) return true;
    const auto left_ms = [&] {
        const int left = wait_ms - int(1000.0 * (now_s(a) - from));
        return left > 0 ? left : 0;
    };
    if (a.opening && api.wait_open) api.wait_open(left_ms());
    audio_open_result r;
    if (a.opening && api.open_done && api.open_done(&r)) {
        a.opening = false;
        close_device_id(a, r.device);
    }
    if (!api.wait_background(left_ms()) || a.opening) return false;
    if (api.quit_audio) api.quit_audio();
    return true;
}
