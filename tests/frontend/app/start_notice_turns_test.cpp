// Every notice of the start is seen, each in its turn, whatever else the start
// has to say. A start with no sound device says that, and also what it found
// in settings.ini (a file it may not read, lines it could not read) and what
// the command line asked for and did not get: the audio output's notice comes
// from its start in the background, at the start or a few passes later, and
// takes none of the others' places. A toast of the user's own doing is shown
// at once, and the notice it came over is shown again after it. The program
// runs pass by pass in a child (the OpenGL renderer on the offscreen driver).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/media/audio_output.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/other_user.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_f7 = 64;

bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

struct start_case {
    const char* what;
    bool unreadable;       // settings.ini may not be read
    std::string settings;  // its text
    std::string settings_notice;  // the start of its toast
    std::string drawn;            // words of it on the screen
};

}  // namespace

TEST(start_notice_turns, without_sound_every_notice_of_the_start_is_shown) {
    const start_case cases[] = {
        {"a settings file the program may not read", true, "[audio]\nvolume = 55\n", "Settings not read from ",
         "Defaults used; the file is left as it is."},
        {"five lines of settings.ini not read", false,
         "[display]\nwindow_scale 2\nscanlines\n[audio]\nvolume = loud\nlatency\n[ui]\naccent two\n",
         "settings.ini: 5 lines could not be read; the file was kept as settings.ini.bad", "kept as settings.ini.bad"},
    };
    for (const start_case& c : cases) {
        temp_folder root("fe_quiet");
        const std::string home = root / "home";
        const std::string data = program_runner::data_dir(home);
        const std::string file = data + "/settings.ini";
        fs::create_directories(data);
        put(file, c.settings);
        if (c.unreadable) other_user::prepare(root.path, {file});
        harness::in_child([&] {
            if (c.unreadable) other_user::become();
            harness::app_run run;
            run.environment = {{"SDL_AUDIODRIVER", "no_such_driver"}};
            ASSERT_TRUE(run.start(home, {"--frobnicate"}, harness::renderer_kind::opengl)) << c.what;
            // Until the sound's first open has failed (and said so), the toast
            // shown is held: a slow host's passes must not end the start's
            // notices meanwhile.
            audio_output& a = run.app->audio;
            const auto failed = [&] { return a.lost && !audio_opening(a) && !a.reopen_pending && !audio_restarting(a); };
            const Uint64 f = SDL_GetPerformanceFrequency(), until = SDL_GetPerformanceCounter() + 120 * f;
            while (!failed() && SDL_GetPerformanceCounter() < until) {
                run.app->menu.toast.expires_at = UINT64_MAX;
                run.pass();
            }
            ASSERT_TRUE(failed()) << c.what << ": the sound's open did not end";
            ASSERT_EQ(a.device, 0u) << c.what;
            EXPECT_EQ(harness::count_of(run.log(), "Audio disabled: "), 1u) << c.what << ": said once, in the log too";
            // Each toast in turn, each drawn, until none is left.
            std::vector<std::string> shown;
            for (int i = 0; i < 8 && toast_visible(run.app->menu.toast, 0); i++) {
                const std::string toast = run.app->menu.toast.text;
                shown.push_back(toast);
                const harness::frame_capture frame = harness::capture_with_the_toast(run);
                const std::string words = starts_with(toast, "Audio disabled: ")        ? "Audio disabled"
                                          : starts_with(toast, c.settings_notice)       ? c.drawn
                                          : starts_with(toast, "ignoring unknown option") ? "--frobnicate"
                                                                                          : toast;
                EXPECT_TRUE(frame.has_words(words)) << c.what << ": " << toast << " is not drawn";
                harness::end_the_toast(run);
            }
            EXPECT_FALSE(toast_visible(run.app->menu.toast, 0)) << c.what << ": more toasts than the start has";
            auto position = [&](const std::string& start) {
                const auto at = std::find_if(shown.begin(), shown.end(),
                                             [&](const std::string& t) { return starts_with(t, start); });
                return int(at - shown.begin());
            };
            const int settings = position(c.settings_notice), sound = position("Audio disabled: "),
                      option = position("ignoring unknown option: --frobnicate");
            EXPECT_LT(settings, int(shown.size())) << c.what << ": " << ::testing::PrintToString(shown);
            EXPECT_LT(sound, int(shown.size())) << c.what << ": " << ::testing::PrintToString(shown);
            EXPECT_LT(option, int(shown.size())) << c.what << ": " << ::testing::PrintToString(shown);
            EXPECT_LT(settings, option) << c.what << ": the start's own notice first";
            EXPECT_EQ(shown.size(), 3u) << c.what << ": each once: " << ::testing::PrintToString(shown);
            EXPECT_EQ(run.finish(), 0) << c.what;
        });
        if (c.unreadable) other_user::restore({file});
    }
}

// Over a game started at once, the slot hotkey's toast comes over the start's
// notice at once; that notice is then shown again, whole, and nothing is lost.
TEST(start_notice_turns, a_toast_of_a_key_comes_at_once_and_the_notice_it_covered_follows) {
    temp_folder home("fe_turns");
    const std::string set = program_runner::idle_set();
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--no-menu", "--frobnicate", "--rotate", "7"},
                              harness::renderer_kind::opengl));
        ASSERT_TRUE(run.app->running);
        const std::string first = "ignoring unknown option: --frobnicate", second = "--rotate 7 is outside 0-3";
        ASSERT_STREQ(run.app->menu.toast.text, first.c_str());
        run.app->menu.toast.expires_at = UINT64_MAX;  // still shown, whatever the host's pace
        run.press(key_f7);
        EXPECT_STREQ(run.app->menu.toast.text, "Slot 2") << "the key's answer at once";
        EXPECT_TRUE(harness::capture_with_the_toast(run).has_words("Slot 2"));
        std::vector<std::string> after;
        for (int i = 0; i < 4; i++) {
            harness::end_the_toast(run);
            if (!toast_visible(run.app->menu.toast, 0)) break;
            after.push_back(run.app->menu.toast.text);
        }
        ASSERT_EQ(after.size(), 2u) << ::testing::PrintToString(after);
        EXPECT_EQ(after[0], first) << "the notice it came over, again";
        EXPECT_TRUE(starts_with(after[1], second)) << after[1];
        EXPECT_EQ(run.finish(), 0);
    });
}
