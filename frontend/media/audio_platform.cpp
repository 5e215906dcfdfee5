// The platform's side of the audio output: the real SDL calls and the host's
// clock, and the environment through which the PulseAudio client library is
// told how much to hold.
#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/media/audio_background.h"
#include "frontend/media/audio_first_message.h"
#include "frontend/media/audio_output.h"

namespace {

double host_seconds() {
    const Uint64 f = SDL_GetPerformanceFrequency();
    return f ? double(SDL_GetPerformanceCounter()) / double(f) : double(SDL_GetTicks64()) / 1000.0;
}

// SDL's audio may not have started (no driver): then an open fails at once and
// is made on the caller's thread.
bool open_in_background(const char* name, const SDL_AudioSpec* desired, int allowed) {
    return audio_background_audio_up() && audio_background_open(name, desired, allowed);
}

void delay_ms(int ms) { SDL_Delay(Uint32(ms > 0 ? ms : 0)); }

// Whether the user set PULSE_LATENCY_MSEC: read at the start
// (audio_prepare_environment), before the program adds its own.
bool users_pulse_latency = false;
bool pulse_latency_is_users() { return users_pulse_latency; }

// SDL's PulseAudio backend asks the server to hold one device buffer; the client
// library takes the length from PULSE_LATENCY_MSEC instead where that is set. A
// user who set it has the say. Set before each open for SDL's pulseaudio driver
// only; for any other it is emptied (the client library passes over a value it
// cannot read): SDL's ALSA driver may reach a PulseAudio server all the same,
// through the ALSA library's PulseAudio plugin, whose client would take it too
// and hold a share the program does not count.
bool hold_in_pulse_server(double ms) {
    if (pulse_latency_is_users()) return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool pulse = driver && std::strcmp(driver, "pulseaudio") == 0 && ms >= 1;
    char value[32] = "";
    if (pulse) std::snprintf(value, sizeof value, "%ld", std::lround(ms));
    return setenv("PULSE_LATENCY_MSEC", value, 1) == 0 && pulse;
}

// The ALSA library prints each of its errors to standard error, a block of
// them at every start of SDL's audio without a sound card, so every couple of
// seconds while the output retries. Its own hook for them takes the first
// here instead, for one line in the log (audio_backend_message), and drops the
// rest. SDL loads the library itself; opening it here too, once, keeps it (and
// the hook) loaded across SDL's loads and unloads.
audio_first_message backend_message;

void alsa_error(const char* file, int line, const char* function, int err, const char* format, ...) {
    if (!backend_message.claim()) return;
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    std::snprintf(backend_message.text, sizeof backend_message.text, "%s (%s:%d %s, error %d)", text,
                  file ? file : "?", line, function ? function : "?", err);
    backend_message.publish();
}

void quiet_alsa() {
    using handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;  // no ALSA on this system: nothing to quiet
    auto set_handler = reinterpret_cast<int (*)(handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(alsa_error);
}

}  // namespace

const char* audio_backend_message() { return backend_message.take(); }

// A user's own length, where the PulseAudio client takes it.
double users_pulse_hold_ms() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!pulse_latency_is_users() || !driver || std::strcmp(driver, "pulseaudio") != 0) return 0;
    const char* v = std::getenv("PULSE_LATENCY_MSEC");
    char* end = nullptr;
    const long ms = v ? std::strtol(v, &end, 10) : 0;
    return end && end != v && *end == 0 && ms > 0 && ms < 100000 ? double(ms) : 0.0;
}

void audio_prepare_environment() {
    quiet_alsa();
    // Added while the process has one thread, so that the settings before each
    // open only replace the variable's value: adding it then could move the
    // environment under a getenv of one of SDL's threads. Empty until an open
    // through SDL's pulseaudio driver gives it its value (hold_in_pulse_server).
    users_pulse_latency = std::getenv("PULSE_LATENCY_MSEC") != nullptr;
    if (users_pulse_latency) return;
    setenv("PULSE_LATENCY_MSEC", "", 0);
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
        audio_background_audio_up, audio_background_quit_audio, delay_ms, users_pulse_hold_ms,
    };
    return api;
}
