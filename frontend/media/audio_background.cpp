#include "frontend/media/audio_background.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace {

std::atomic<int> closing{0}, restarting{0};
char restart_error[256];  // written by the restart thread, read once it is done

int close_thread(void* data) {
    SDL_CloseAudioDevice(SDL_AudioDeviceID(uintptr_t(data)));
    closing.fetch_sub(1);
    return 0;
}

int restart_thread(void*) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    restart_error[0] = 0;
    // SDL's error text belongs to the thread that made it: take it here.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) std::snprintf(restart_error, sizeof restart_error, "%s", SDL_GetError());
    restarting.fetch_sub(1);
    return 0;
}

bool start(std::atomic<int>& count, SDL_ThreadFunction run, const char* name, void* data) {
    count.fetch_add(1);
    SDL_Thread* t = SDL_CreateThread(run, name, data);
    if (!t) {
        count.fetch_sub(1);
        return false;
    }
    SDL_DetachThread(t);
    return true;
}

}  // namespace

void audio_background_close(SDL_AudioDeviceID device) {
    if (!device) return;
    if (!start(closing, close_thread, "audio close", reinterpret_cast<void*>(uintptr_t(device)))) SDL_CloseAudioDevice(device);
}

void audio_background_restart() {
    if (start(restarting, restart_thread, "audio restart", nullptr)) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    restart_error[0] = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) std::snprintf(restart_error, sizeof restart_error, "%s", SDL_GetError());
}

bool audio_background_closing() { return closing.load() != 0; }
bool audio_background_restarting() { return restarting.load() != 0; }

const char* audio_background_error() { return audio_background_restarting() ? "" : restart_error; }

bool audio_background_wait(int max_ms) {
    for (int waited = 0; audio_background_closing() || audio_background_restarting(); waited += 5) {
        if (waited >= max_ms) return false;
        SDL_Delay(5);
    }
    return true;
}
