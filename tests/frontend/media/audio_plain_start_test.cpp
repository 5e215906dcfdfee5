// SDL's audio started on the caller's thread (an output with no restart of its own):
// where it starts and the open then finds no device, the user is told the open's
// reason, not that SDL's audio did not start.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/media/audio_output.h"
#include "tests/frontend/support/notice_recorder.h"
#include "tests/frontend/support/sim_audio_device.h"

namespace {

TEST(AudioPlainStart, AStartedAudioWithoutADeviceSaysTheOpensReason) {
    // Started here or before in this process: SDL counts each start and quit.
    audio_api plain = sim_audio_api;
    plain.restart_audio = nullptr;
    plain.restarting = nullptr;
    sim_audio_device dev;
    dev.present = false;
    g_sim_audio = &dev;
    notice_recorder seen;
    fe_notify notify = seen.sink();
    fe_settings s;
    std::memset(&s, 0, sizeof s);
    s.volume = 100;
    s.latency_ms = 64;
    {
        audio_output out;
        out.api = &plain;
        audio_start(out);
        const bool started = SDL_WasInit(SDL_INIT_AUDIO) != 0;
        if (!started) {
            g_sim_audio = nullptr;
            GTEST_SKIP() << "SDL's audio does not start on this host: " << SDL_GetError();
        }
        EXPECT_FALSE(audio_open(out, s, 29761.0, &notify));
        EXPECT_EQ(seen.toasts, (std::vector<std::string>{"Audio disabled: no such device"}));
        audio_close(out);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_sim_audio = nullptr;
}

}  // namespace
