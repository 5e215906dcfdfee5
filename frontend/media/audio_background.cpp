#include "frontend/media/audio_background.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <new>

namespace {

// SDL_AudioQuit and SDL_AudioInit change only the audio subsystem's own state.
// SDL_QuitSubSystem(SDL_INIT_AUDIO) would also lower the events subsystem's
// count, even where audio never started (SDL 2.26), so a failed start followed
// by a restart would stop the events; and the subsystem counts it keeps are
// plain integers that the main thread's SDL calls read and change unlocked.
void sdl_quit_audio() {
    if (SDL_GetCurrentAudioDriver()) SDL_AudioQuit();
}
int sdl_init_audio() { return SDL_AudioInit(nullptr); }

SDL_Thread* sdl_create_thread(SDL_ThreadFunction run, const char* name, void* data) {
    return SDL_CreateThread(run, name, data);
}

const audio_background_calls sdl_calls = {SDL_OpenAudioDevice, SDL_CloseAudioDevice, sdl_quit_audio, sdl_init_audio,
                                          SDL_GetError, SDL_DetachThread, sdl_create_thread};
std::atomic<const audio_background_calls*> calls{&sdl_calls};

std::atomic<int> closing{0}, restarting{0};
// The open's one state, changed by its thread only once, as its last act, so the
// main thread never sees it done and still running (and so refuses the next open).
enum : int { open_idle, open_running, open_done };
std::atomic<int> open_state{open_idle};
char restart_error[256];  // written by the restart thread, read once it is done

// The open's request and result: written by the main thread before the open's
// thread starts, and by that thread before it says it is done.
struct open_job {
    bool named = false;
    char name[256] = {};
    SDL_AudioSpec desired = {};
    int allowed = 0;
    audio_open_result result;
} job;

int close_thread(void* data) {
    calls.load()->close(SDL_AudioDeviceID(uintptr_t(data)));
    closing.fetch_sub(1);
    return 0;
}

void restart_now() {
    const audio_background_calls& c = *calls.load();
    c.quit_audio();
    restart_error[0] = 0;
    // SDL's error text belongs to the thread that made it: take it here.
    if (c.init_audio() != 0) std::snprintf(restart_error, sizeof restart_error, "%s", c.error());
}

int restart_thread(void*) {
    restart_now();
    restarting.fetch_sub(1);
    return 0;
}

int open_thread(void*) {
    const audio_background_calls& c = *calls.load();
    audio_open_named_or_default(c.open, c.error, job.named ? job.name : nullptr, &job.desired, job.allowed,
                                job.result);
    open_state.store(open_done);
    return 0;
}

// SDL 2.26's SDL_DetachThread marks the thread detached and only then reads the
// thread's handle from SDL's record of it, which the thread frees as it ends
// once it finds itself detached: a thread that ends in between has its record
// freed under the read, and the detach crashes (a loaded host holds the caller
// off its core right there). So each thread here starts its work only once its
// detach is over, and cannot end inside it.
struct launch {
    SDL_ThreadFunction run;
    void* data;
    std::atomic<bool> detached{false};
};

int launched(void* p) {
    launch* l = static_cast<launch*>(p);
    while (!l->detached.load()) SDL_Delay(1);
    const SDL_ThreadFunction run = l->run;
    void* data = l->data;
    delete l;  // the caller let go of it with the store above
    return run(data);
}

// Runs run(data) on a thread of its own, detached; false when no thread could
// be made (then nothing runs).
bool start_detached(SDL_ThreadFunction run, const char* name, void* data) {
    launch* l = new (std::nothrow) launch{run, data};
    if (!l) return false;
    const audio_background_calls& c = *calls.load();
    SDL_Thread* t = (c.create ? c.create : sdl_create_thread)(launched, name, l);
    if (!t) {
        delete l;
        return false;
    }
    c.detach(t);
    l->detached.store(true);
    return true;
}

bool start(std::atomic<int>& count, SDL_ThreadFunction run, const char* name, void* data) {
    count.fetch_add(1);
    if (start_detached(run, name, data)) return true;
    count.fetch_sub(1);
    return false;
}

// On the host's clock: a loaded host may sleep far longer than asked.
bool wait_while(bool (*busy)(), int max_ms) {
    const Uint64 until = SDL_GetTicks64() + Uint64(max_ms > 0 ? max_ms : 0);
    while (busy()) {
        const Uint64 now = SDL_GetTicks64();
        if (now >= until) return false;
        SDL_Delay(Uint32(until - now < 5 ? until - now : 5));
    }
    return true;
}

bool anything_under_way() {
    return audio_background_closing() || audio_background_restarting() || audio_background_opening();
}

}  // namespace

void audio_open_named_or_default(audio_open_call open_call, const char* (*error)(), const char* name,
                                 const SDL_AudioSpec* desired, int allowed_changes, audio_open_result& r) {
    r = audio_open_result{};
    if (name && name[0]) {
        r.device = open_call(name, 0, desired, &r.obtained, allowed_changes);
        if (!r.device) {
            r.named_refused = true;
            std::snprintf(r.named_error, sizeof r.named_error, "%s", error());
        }
    }
    if (!r.device) {
        r.device = open_call(nullptr, 0, desired, &r.obtained, allowed_changes);
        if (!r.device) std::snprintf(r.error, sizeof r.error, "%s", error());
    }
}

void audio_background_use(const audio_background_calls* c) { calls.store(c ? c : &sdl_calls); }

const audio_background_calls& audio_background_sdl_calls() { return sdl_calls; }

void audio_background_close(SDL_AudioDeviceID device) {
    if (!device) return;
    if (!start(closing, close_thread, "audio close", reinterpret_cast<void*>(uintptr_t(device))))
        calls.load()->close(device);
}

void audio_background_restart() {
    if (start(restarting, restart_thread, "audio restart", nullptr)) return;
    restart_now();
}

// SDL's audio state is read only while no restart can be changing it.
bool audio_background_audio_up() { return !audio_background_restarting() && SDL_GetCurrentAudioDriver(); }

void audio_background_quit_audio() {
    if (!anything_under_way() && SDL_GetCurrentAudioDriver()) calls.load()->quit_audio();
}

bool audio_background_open(const char* name, const SDL_AudioSpec* desired, int allowed_changes) {
    int idle = open_idle;
    if (!desired || !open_state.compare_exchange_strong(idle, open_running)) return false;
    job.named = name && name[0];
    std::snprintf(job.name, sizeof job.name, "%s", job.named ? name : "");
    job.desired = *desired;
    job.allowed = allowed_changes;
    if (start_detached(open_thread, "audio open", nullptr)) return true;
    open_state.store(open_idle);
    return false;
}

bool audio_background_closing() { return closing.load() != 0; }
bool audio_background_restarting() { return restarting.load() != 0; }
bool audio_background_opening() { return open_state.load() == open_running; }

bool audio_background_open_done(audio_open_result* result) {
    if (open_state.load() != open_done) return false;
    if (result) *result = job.result;
    open_state.store(open_idle);
    return true;
}

const char* audio_background_error() { return audio_background_restarting() ? "" : restart_error; }

bool audio_background_wait(int max_ms) { return wait_while(anything_under_way, max_ms); }

bool audio_background_wait_open(int max_ms) { return wait_while(audio_background_opening, max_ms); }
