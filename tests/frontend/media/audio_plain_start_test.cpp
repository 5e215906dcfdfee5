// SDL's audio started on the caller's thread (an output with no restart of its own):
// where it starts and the open then finds no device, the user is told the open's
// reason, not that SDL's audio did not start.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/media/audio_output.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/notice_recorder.h"
#include "tests/frontend/support/sim_audio_device.h"

namespace {

// In a child of its own: SDL's audio started there for the first time, on
// SDL's dummy driver (which every SDL has), whatever the tests before it in
// this process started, quit or set.
TEST(AudioPlainStart, AStartedAudioWithoutADeviceSaysTheOpensReason) {
    harness::in_child([] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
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
        audio_output out;
        out.api = &plain;
        audio_start(out);
        ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio on its dummy driver: " << SDL_GetError();
        EXPECT_FALSE(audio_open(out, s, 29761.0, &notify));
        EXPECT_EQ(seen.toasts, (std::vector<std::string>{"Audio disabled: no such device"}));
        audio_close(out);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_sim_audio = nullptr;
    });
}

}  // namespace
