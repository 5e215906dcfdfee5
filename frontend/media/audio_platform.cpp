// The platform's side of the audio output: the real SDL calls and the host's
// clock, and the environment through which the PulseAudio client library is
// told how much to hold.
#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/media/audio_background.h"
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

// The ALSA library prints each of its errors to standard error, a block of
// them at every start of SDL's audio without a sound card, so every couple of
// seconds while the output retries. Its own hook for them takes the first
// here instead, for one line in the log (audio_backend_message), and drops the
// rest. SDL loads the library itself; opening it here too, once, keeps it (and
// the hook) loaded across SDL's loads and unloads.
std::atomic<bool> backend_said{false}, backend_told{false};
char backend_message[256];

void alsa_error(const char* file, int line, const char* function, int err, const char* format, ...) {
    if (backend_said.load()) return;
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    std::snprintf(backend_message, sizeof backend_message, "%s (%s:%d %s, error %d)", text, file ? file : "?", line,
                  function ? function : "?", err);
    backend_said.store(true);
}

void quiet_alsa() {
    using handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;  // no ALSA on this system: nothing to quiet
    auto set_handler = reinterpret_cast<int (*)(handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(alsa_error);
}

}  // namespace

const char* audio_backend_message() {
    if (!backend_said.load() || backend_told.exchange(true)) return nullptr;
    return backend_message;
}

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
        audio_background_audio_up, audio_background_quit_audio, delay_ms, users_pulse_hold_ms,
    };
    return api;
}
