// A data folder that cannot be written to (a read-only mount): the program
// says so once, on screen and on standard error, and the game goes on; the
// failed NVRAM writes of every interval are not repeated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "frontend/session/game_session.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/read_only_folder.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

struct read_only_data : ::testing::TestWithParam<harness::renderer_kind> {
    temp_folder home{"fe_ro_home"};
    temp_folder out{"fe_ro_out"};
    std::string data;

    void SetUp() override {
        data = program_runner::data_dir(home.path);
        fs::create_directories(data);
        if (!read_only_folder::possible(data)) GTEST_SKIP() << "no read-only folder can be made here";
    }
    // After the child: a permission it took away is given back, or the clean-up cannot remove the folder.
    void TearDown() override { EXPECT_TRUE(read_only_folder::restore(data)) << data; }
    // In the child: the data folder read-only, standard error into a file.
    std::string begin_child() {
        EXPECT_TRUE(read_only_folder::make(data));
        const std::string err = out / "stderr.txt";
        if (FILE* f = std::fopen(err.c_str(), "w")) {
            dup2(fileno(f), 2);
            std::fclose(f);
        }
        return err;
    }
};

const char full_notice[] = "cannot be written to (";
// The toast names the folder (its middle elided to fit) and the system's reason.
const std::string toast_start = "The data folder /", toast_ends[] = {
    " cannot be written to (Read-only file system); nothing will be saved.",
    " cannot be written to (Permission denied); nothing will be saved."};

bool is_the_toast(const std::string& text) {
    if (text.rfind(toast_start, 0) != 0 || text.size() > 159) return false;
    for (const std::string& end : toast_ends)
        if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) return true;
    return false;
}

}  // namespace

TEST_P(read_only_data, over_a_game_started_at_once_a_toast_says_it_and_the_game_goes_on) {
    const std::string set = program_runner::idle_set();
    harness::in_child([&] {
        const std::string err = begin_child();
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--no-menu"}, GetParam()));
        EXPECT_TRUE(run.app->running);
        EXPECT_TRUE(is_the_toast(run.app->menu.toast.text)) << run.app->menu.toast.text;
        // The toast shows for two seconds from the start, which a slow host may have
        // spent already: it is held for the first pass, which must draw it.
        run.app->menu.toast.expires_at = UINT64_MAX;
        {
            harness::frame_capture first = harness::capture_pass(run);
            // Looked for by its words: a toast too long for its line goes on to a second one.
            EXPECT_TRUE(first.has_words("cannot be written to") || first.has_words("nothing will be saved"))
                << "the toast on screen";
        }
        run.app->menu.toast.expires_at = 0;
        EXPECT_FALSE(run.app->menu_open) << "no box stops the game";
        // Five NVRAM intervals, every write refused.
        while (run.app->frame_count < 600 && run.app->running) run_game_frame(*run.app);
        EXPECT_EQ(run.app->frame_count, 600u);
        EXPECT_EQ(run.finish(), 0) << "what could not be kept is said; the run itself ended normally";
        std::fflush(stderr);
        const std::string said = get(err);
        EXPECT_EQ(count(said, std::string("The data folder ") + data + " " + full_notice), 1u) << said;
        EXPECT_EQ(count(said, "NVRAM save failed"), 1u) << said;
        // With the path and the system's reason for the step that failed: the
        // nvram folder could not be made (not that the folder is missing).
        const size_t at = said.find("NVRAM save failed: " + data + "/nvram/vashmere-");
        ASSERT_NE(at, std::string::npos) << said;
        const std::string line = said.substr(at, said.find('\n', at) - at);
        EXPECT_TRUE(line.find(".nv: Read-only file system") != std::string::npos ||
                    line.find(".nv: Permission denied") != std::string::npos)
            << line;
        EXPECT_EQ(count(said, "No such file or directory"), 0u) << said;
        EXPECT_EQ(count(said, "exit: the NVRAM file could not be written"), 1u) << said;
        EXPECT_EQ(count(said, "exit: the settings could not be saved"), 1u) << said;
    });
    EXPECT_TRUE(fs::is_empty(data)) << "nothing was written";
}

TEST_P(read_only_data, over_the_menu_the_data_folder_box_says_it) {
    harness::in_child([&] {
        const std::string err = begin_child();
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--frames", "3"}, GetParam()));
        EXPECT_TRUE(run.shown(PAGE_ERROR));
        harness::frame_capture first = harness::capture_pass(run);
        EXPECT_TRUE(first.has_text("Data folder"));
        // The box wraps its text by words, and where the lines break depends on the
        // folder's (random) name: the phrase's words are looked for across its lines.
        EXPECT_TRUE(first.has_words("cannot be written to")) << "in the box's wrapped text";
        run.press(SDL_SCANCODE_RETURN);
        EXPECT_TRUE(run.shown(PAGE_MAIN));
        run.finish();
        std::fflush(stderr);
        const std::string said = get(err);
        EXPECT_EQ(count(said, full_notice), 1u) << said;
    });
    EXPECT_TRUE(fs::is_empty(data)) << "nothing was written";
}

INSTANTIATE_TEST_SUITE_P(renderers, read_only_data,
                         ::testing::Values(harness::renderer_kind::opengl, harness::renderer_kind::software),
                         [](const auto& info) { return std::string(harness::renderer_name(info.param)); });
