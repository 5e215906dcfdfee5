// An NVRAM file that cannot be written (a file where its folder should be, a
// read-only folder): the game's records and settings would be lost without a
// word. The first write that fails says so on screen, with the file and the
// reason, and once: the retries of the intervals after it say nothing more.
// The exit's question then does not promise that all is kept. The program
// runs pass by pass in a child (the OpenGL renderer on the offscreen driver).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/session/game_session.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/read_only_folder.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_escape = 41;

enum class blocked { by_a_file, read_only };

struct blocked_case {
    const char* what;
    blocked how;
    std::vector<std::string> reasons;  // either, by how the folder is made read-only here
};

const std::string tail = ". The game's records and settings are not kept.";

// The game's frames up to a count, at once rather than at the display's pace
// (the main loop's passes run them so).
void run_frames_to(frontend_app& app, uint64_t count) {
    while (app.frame_count < count && app.running) run_game_frame(app);
    EXPECT_EQ(app.frame_count, count);
}

// The Pause page's "Exit", chosen with the cursor keys: its question.
std::string exit_question(harness::app_run& run) {
    run.press(key_escape);
    EXPECT_TRUE(run.shown(PAGE_PAUSE));
    EXPECT_TRUE(harness::choose_row(run, "Exit"));
    EXPECT_TRUE(run.shown(PAGE_CONFIRM));
    return run.app->menu.dialog.message;
}

}  // namespace

namespace {

const blocked_case blocked_cases[] = {
    {"a_file_in_the_folder_s_place", blocked::by_a_file, {": Not a directory"}},
    {"a_read_only_folder", blocked::read_only, {": Read-only file system", ": Permission denied"}},
};

void PrintTo(const blocked_case& c, std::ostream* os) { *os << c.what; }

class nvram_write_failure : public ::testing::TestWithParam<blocked_case> {};

}  // namespace

TEST_P(nvram_write_failure, is_said_on_screen_once_with_its_reason_and_in_the_exit_s_question) {
    const blocked_case& c = GetParam();
    const std::string set = program_runner::idle_set();
    temp_folder home("fe_nvram");
    const std::string data = program_runner::data_dir(home.path), nvram = data + "/nvram";
    fs::create_directories(nvram);
    if (c.how == blocked::by_a_file) {
        fs::remove(nvram);
        put(nvram, "a file of the user's");
    } else if (!read_only_folder::possible(nvram)) {
        GTEST_SKIP() << "no read-only folder can be made here";
    }
    harness::in_child([&] {
        if (c.how == blocked::read_only) {
            ASSERT_TRUE(read_only_folder::make(nvram));
        }
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--no-menu"}, harness::renderer_kind::opengl));
        frontend_app& app = *run.app;
        // The first NVRAM interval writes the set's missing file.
        run_frames_to(app, 120);
        const std::string toast = app.menu.toast.text;
        EXPECT_EQ(toast.rfind("NVRAM not saved to /", 0), 0u) << toast;
        EXPECT_NE(toast.find("/vashmere-"), std::string::npos) << "the file is named: " << toast;
        bool reason_said = false;
        for (const std::string& r : c.reasons) reason_said |= harness::ends_with(toast, r + tail);
        EXPECT_TRUE(reason_said) << toast;
        EXPECT_LE(toast.size(), 159u);
        const harness::frame_capture shown = harness::capture_with_the_toast(run);
        EXPECT_TRUE(shown.has_words("NVRAM not saved to"));
        EXPECT_TRUE(shown.has_words("records and settings are not kept."));
        // Two more intervals retry the write, and say nothing more.
        app.menu.toast.text[0] = 0;
        run_frames_to(app, 360);
        run.pass();
        EXPECT_STREQ(app.menu.toast.text, "") << "said again";
        EXPECT_EQ(harness::count_of(run.log(), "NVRAM save failed: "), 1u);
        // The exit's question says what the game keeps in it is lost.
        const std::string question = exit_question(run);
        const std::string asked_start =
            "Exit to the desktop? The game will be autosaved. The NVRAM file cannot be written (";
        EXPECT_EQ(question.rfind(asked_start, 0), 0u) << question;
        EXPECT_TRUE(harness::ends_with(question, "): the game's records and settings will be lost.")) << question;
        const harness::frame_capture asked = harness::capture_pass(run);
        EXPECT_TRUE(asked.has_words("The NVRAM file cannot be written"));
        EXPECT_TRUE(asked.has_words("records and settings will be lost."));
        run.press(key_escape);  // "No"
        EXPECT_EQ(run.finish(), 0);
    });
    if (c.how == blocked::read_only) {
        EXPECT_TRUE(read_only_folder::restore(nvram));
    }
}

INSTANTIATE_TEST_SUITE_P(nvram, nvram_write_failure, ::testing::ValuesIn(blocked_cases),
                         [](const ::testing::TestParamInfo<blocked_case>& i) { return std::string(i.param.what); });

// Once the folder can be written again, the next interval's write works and
// the exit's question is the plain one again.
TEST(nvram_write_works_again, ends_the_warning) {
    const std::string set = program_runner::idle_set();
    temp_folder home("fe_nvram");
    const std::string data = program_runner::data_dir(home.path), nvram = data + "/nvram";
    fs::create_directories(data);
    put(nvram, "a file of the user's");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--no-menu"}, harness::renderer_kind::opengl));
        frontend_app& app = *run.app;
        run_frames_to(app, 120);
        ASSERT_EQ(std::string(app.menu.toast.text).rfind("NVRAM not saved to ", 0), 0u) << app.menu.toast.text;
        fs::remove(nvram);
        fs::create_directories(nvram);
        run_frames_to(app, 240);
        EXPECT_EQ(exit_question(run), "Exit to the desktop? The game will be autosaved.");
        run.press(key_escape);
        EXPECT_EQ(run.finish(), 0);
    });
}
