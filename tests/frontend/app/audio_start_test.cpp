// The program when SDL's audio cannot start (no sound server, a driver that is
// not there): it starts all the same, silent, says so once, and the audio
// output keeps trying; once the driver can be had, the sound comes back
// without a restart of the program.
#include <gtest/gtest.h>

#include <string>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/test_game.h"

namespace {

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
    return n;
}

TEST(audio_start, a_program_whose_audio_cannot_start_runs_silent_and_finds_sound_later) {
    temp_folder home("fe_audio_start");
    harness::in_child([&] {
        harness::app_run run;
        // The harness's start, with an audio driver SDL does not have: SDL's
        // audio fails to start.
        run.home = home.path;
        harness::run_environment(run.home, harness::renderer_kind::software);
        setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
        std::string arg0 = "vashmere", arg1 = "--windowed";
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        run.start_code = app_start(*run.app, &test_game::descriptor(), 2, argv);
        ASSERT_EQ(run.start_code, -1);
        frontend_app& app = *run.app;
        EXPECT_EQ(app.audio.device, 0u);
        EXPECT_TRUE(app.audio.lost) << "retried";
        run.pass(5);
        const std::string log = run.log();
        EXPECT_EQ(count_of(log, "Audio disabled: "), 1) << log;
        EXPECT_EQ(count_of(log, "udio disabled"), 1) << "told once";
        // The driver can be had now: a retry starts SDL's audio again and opens
        // the device. Each pass in the menu sleeps a few milliseconds, so this
        // many passes last far longer than the retry's interval on any host.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(run.pass_until([&] { return app.audio.device != 0; }, 3000));
        EXPECT_FALSE(app.audio.lost);
        EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
        EXPECT_NE(run.log().find("Audio restored: System default"), std::string::npos);
        EXPECT_EQ(SDL_GetAudioDeviceStatus(app.audio.device), SDL_AUDIO_PAUSED) << "paused under the menu";
        EXPECT_EQ(run.finish(), 0);
    });
}

}  // namespace
