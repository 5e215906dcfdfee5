// The Audio page's "Playing On" says what is true while no device plays: one
// that played and went away is lost, and is looked for again, until a device
// plays again; where none could be opened (no sound device, or an open asked
// for that was refused while nothing had been lost since a device last
// played), nothing was lost. The program runs pass by pass in a child (the
// OpenGL renderer on the offscreen driver), the page opened and its rows
// chosen with the cursor keys; the device's opens go through SDL's own, but
// for a refusal the test can switch on.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "frontend/media/audio_background.h"
#include "frontend/media/audio_output.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

// SDL's own background calls, but for the opens while `refuse_opens` is on
// (they are made on the output's open thread).
std::atomic<bool> refuse_opens{false};
SDL_AudioDeviceID refusable_open(const char* name, int capture, const SDL_AudioSpec* want, SDL_AudioSpec* got,
                                 int allowed) {
    if (refuse_opens.load()) {
        SDL_SetError("the device refused the stream");
        return 0;
    }
    return SDL_OpenAudioDevice(name, capture, want, got, allowed);
}
void sdl_quit_audio() { audio_background_sdl_calls().quit_audio(); }
int sdl_init_audio() { return audio_background_sdl_calls().init_audio(); }
const audio_background_calls refusable_calls = {refusable_open,  SDL_CloseAudioDevice, sdl_quit_audio, sdl_init_audio,
                                                SDL_GetError,    SDL_DetachThread,     nullptr};

// The Audio page, opened from the main page, drawn: the value of its row.
std::string playing_on(harness::app_run& run) {
    if (run.shown(PAGE_MAIN)) {
        EXPECT_TRUE(harness::choose_row(run, "Audio Settings"));
    }
    EXPECT_TRUE(run.shown(PAGE_AUDIO));
    return harness::capture_pass(run).text_after("Playing On");
}

// The audio output with no device and none being opened; its next try held
// off (a stand-in for the couple of seconds to it), so that the page is read
// in that state whatever the host's pace.
bool without_a_device(harness::app_run& run) {
    audio_output& a = run.app->audio;
    const auto settled = [&] {
        return a.device == 0 && a.lost && !audio_opening(a) && !a.reopen_pending && !audio_restarting(a);
    };
    if (!run.wait_for(settled)) return false;
    a.next_retry_s = 1e300;
    return true;
}

struct device_case {
    const char* what;
    const char* driver;   // SDL's audio driver for the run
    bool lose_it;         // the device that opened goes away
    bool plays_again;     // and a retry opens one again
    bool reopen_refused;  // then "Reopen Audio Device" is chosen, and its open refused
    const char* said;
};

}  // namespace

TEST(playing_on, says_lost_only_of_a_device_that_went_away_until_one_plays_again) {
    const device_case cases[] = {
        {"no sound device at all", "no_such_driver", false, false, false, "Unavailable, retrying"},
        {"the device went away", "dummy", true, false, false, "Lost, retrying"},
        {"the device went away, and a reopen was refused", "dummy", true, false, true, "Lost, retrying"},
        {"the device went away, one played again, then a reopen was refused", "dummy", true, true, true,
         "Unavailable, retrying"},
    };
    for (const device_case& c : cases) {
        temp_folder home("fe_playing");
        harness::in_child([&] {
            audio_background_use(&refusable_calls);
            harness::app_run run;
            run.environment = {{"SDL_AUDIODRIVER", c.driver}};
            ASSERT_TRUE(run.start(home.path, {}, harness::renderer_kind::opengl)) << c.what;
            audio_output& a = run.app->audio;
            if (c.lose_it) {
                ASSERT_TRUE(run.wait_for([&] { return a.device != 0; })) << c.what;
                EXPECT_EQ(playing_on(run), "System default") << c.what;
                run.press(SDL_SCANCODE_ESCAPE);
                refuse_opens = !c.plays_again;
                SDL_Event removed{};
                removed.type = SDL_AUDIODEVICEREMOVED;
                removed.adevice.which = a.device;
                ASSERT_EQ(SDL_PushEvent(&removed), 1);
                run.pass();
                ASSERT_EQ(a.device, 0u) << c.what;
                if (c.plays_again) {
                    // The retry, a couple of seconds on, finds it.
                    ASSERT_TRUE(run.wait_for([&] { return a.device != 0 && !audio_opening(a); })) << c.what;
                    EXPECT_EQ(playing_on(run), "System default") << c.what;
                    run.press(SDL_SCANCODE_ESCAPE);
                } else {
                    a.next_retry_s = 1e300;  // its retry held off at once
                }
            }
            if (c.reopen_refused) {
                refuse_opens = true;
                ASSERT_TRUE(run.shown(PAGE_MAIN)) << c.what;
                EXPECT_TRUE(harness::choose_row(run, "Audio Settings"));
                ASSERT_TRUE(run.shown(PAGE_AUDIO)) << c.what;
                EXPECT_TRUE(harness::choose_row(run, "Reopen Audio Device"));
            }
            ASSERT_TRUE(without_a_device(run)) << c.what;
            if (c.reopen_refused) {
                EXPECT_TRUE(harness::contains(run.log(), "Audio disabled: the device refused the stream")) << c.what;
            } else {
                ASSERT_TRUE(run.shown(PAGE_MAIN)) << c.what;
            }
            EXPECT_EQ(playing_on(run), c.said) << c.what;
            refuse_opens = false;
            EXPECT_EQ(run.finish(), 0) << c.what;
        });
    }
}
