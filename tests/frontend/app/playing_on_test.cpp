// The Audio page's "Playing On" says what is true while no device plays: one
// that played and went away is lost, and is looked for again; where none
// could be opened at all (no sound device), nothing was lost. The program
// runs pass by pass in a child (the OpenGL renderer on the offscreen driver),
// the page opened with the cursor keys.
#include <gtest/gtest.h>

#include <string>

#include "frontend/media/audio_output.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

constexpr int key_return = 40, key_down = 81;

// The Audio page, opened from the main page, drawn: the value of its row.
std::string playing_on(harness::app_run& run) {
    for (int i = 0; i < 20 && run.shown(PAGE_MAIN); i++) {
        const harness::frame_capture f = harness::capture_pass(run);
        const draw_record* row = f.text("Audio Settings");
        if (row && row->colour == 0xFFFFFFFFu) run.press(key_return);
        else run.press(key_down);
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
    const char* driver;  // SDL's audio driver for the run
    bool lose_it;        // the device that opened goes away
    const char* said;
};

}  // namespace

TEST(playing_on, says_lost_only_of_a_device_that_went_away) {
    const device_case cases[] = {
        {"no sound device at all", "no_such_driver", false, "Unavailable, retrying"},
        {"the device went away", "dummy", true, "Lost, retrying"},
    };
    for (const device_case& c : cases) {
        temp_folder home("fe_playing");
        harness::in_child([&] {
            harness::app_run run;
            run.environment = {{"SDL_AUDIODRIVER", c.driver}};
            ASSERT_TRUE(run.start(home.path, {}, harness::renderer_kind::opengl)) << c.what;
            audio_output& a = run.app->audio;
            if (c.lose_it) {
                ASSERT_TRUE(run.wait_for([&] { return a.device != 0; })) << c.what;
                EXPECT_EQ(playing_on(run), "System default") << c.what;
                run.press(SDL_SCANCODE_ESCAPE);
                SDL_Event removed{};
                removed.type = SDL_AUDIODEVICEREMOVED;
                removed.adevice.which = a.device;
                ASSERT_EQ(SDL_PushEvent(&removed), 1);
                run.pass();
                a.next_retry_s = 1e300;  // its retry held off at once
            }
            ASSERT_TRUE(without_a_device(run)) << c.what;
            ASSERT_TRUE(run.shown(PAGE_MAIN)) << c.what;
            EXPECT_EQ(playing_on(run), c.said) << c.what;
            EXPECT_EQ(run.finish(), 0) << c.what;
        });
    }
}
