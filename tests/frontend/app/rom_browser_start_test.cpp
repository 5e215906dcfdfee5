// A remembered ROM browser folder the user may no longer list (one that may
// not be entered, one that may be entered but not listed): the browser opens
// where it can, the ROM's folder, else the home folder, and says once, when
// it is on top, that the remembered folder cannot be opened and why. Drawn
// under the error box or the question of an archive dropped on the window, it
// says nothing about its folder: that would be said about something else.
// Where no folder can be listed, the remembered one is shown empty, and why
// is said each time the browser opens there.
// The program's main loop on real SDL events (the OpenGL renderer on the
// offscreen driver), in a child that is another user when the test runs as
// root.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/other_user.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;
using other_user::refusal;

namespace {

constexpr int key_return = 40, key_escape = 41;

// How the browser comes to open.
enum class opened {
    by_an_unusable_drop,        // under the "ROM not usable" box of a dropped file
    by_a_drop_over_a_game,      // under the question "Switch to ...?" of a set dropped while a game runs
    from_the_menu,              // the user opens ROM Selection
};

// Where the ROM set is.
enum class rom_at {
    listed_folder,    // a folder the browser can list
    unlisted_folder,  // a folder that may be entered but not listed (the set is read)
    none,             // no set given
};

struct start_case {
    const char* what;
    refusal remembered;  // how the remembered folder refuses the program
    rom_at rom;
    opened how;
    bool home_listed = true;  // else no folder can be listed: the remembered one is shown, empty
};

const start_case cases[] = {
    {"not entered, the ROM's folder, an unusable drop", refusal::not_entered, rom_at::listed_folder,
     opened::by_an_unusable_drop},
    {"not listed, the ROM's folder, an unusable drop", refusal::not_read, rom_at::listed_folder,
     opened::by_an_unusable_drop},
    {"not entered, no ROM, an unusable drop", refusal::not_entered, rom_at::none, opened::by_an_unusable_drop},
    {"not entered, the ROM's folder not listed either, an unusable drop", refusal::not_entered,
     rom_at::unlisted_folder, opened::by_an_unusable_drop},
    {"not entered, the ROM's folder, a drop over a game", refusal::not_entered, rom_at::listed_folder,
     opened::by_a_drop_over_a_game},
    {"not listed, the ROM's folder, opened from the menu", refusal::not_read, rom_at::listed_folder,
     opened::from_the_menu},
    {"not entered, no ROM, opened from the menu", refusal::not_entered, rom_at::none, opened::from_the_menu},
    {"not entered, nothing can be listed, an unusable drop", refusal::not_entered, rom_at::unlisted_folder,
     opened::by_an_unusable_drop, false},
    {"not listed, nothing can be listed, opened from the menu", refusal::not_read, rom_at::unlisted_folder,
     opened::from_the_menu, false},
};

std::string remembered_browse_dir(const std::string& data) {
    const std::string text = get(data + "/settings.ini");
    const size_t at = text.find("\nbrowse_dir = ");
    if (at == std::string::npos) return "";
    const size_t start = at + 14;
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

TEST(rom_browser_start, a_remembered_folder_that_cannot_be_listed_is_said_once_on_top_and_the_browser_opens_where_it_can) {
    for (const start_case& c : cases) {
        temp_folder root("fe_browse");
        const std::string home = root / "home", data = program_runner::data_dir(home);
        const std::string locked = root / "locked", sets = root / "sets", hidden = root / "hidden";
        fs::create_directories(data);
        fs::create_directories(locked);
        fs::create_directories(hidden);
        fs::create_directories(home + "/Games");
        put(locked + "/inside.zip", "kept from the program");
        const std::string set = other_user::give(root.path, program_runner::idle_set(), "sets/vashmere.zip");
        other_user::give(root.path, set, "hidden/vashmere.zip");
        const std::string unusable = sets + "/unusable.zip";
        put(unusable, "no zip archive");
        put(data + "/settings.ini", "[paths]\nbrowse_dir = " + locked + "\n");
        std::vector<other_user::kept_path> kept = {{locked, c.remembered}};
        if (c.rom == rom_at::unlisted_folder) kept.push_back({hidden, refusal::not_read});
        if (!c.home_listed) kept.push_back({home, refusal::not_read});
        std::vector<std::string> args = {"--window", "1280x720"};
        if (c.rom == rom_at::listed_folder) args.insert(args.end(), {"--rom", sets + "/vashmere.zip"});
        if (c.rom == rom_at::unlisted_folder) args.insert(args.end(), {"--rom", hidden + "/vashmere.zip"});
        const std::string opens = !c.home_listed ? locked : c.rom == rom_at::listed_folder ? sets : home;
        const std::string said = "Cannot open " + locked + ": Permission denied";
        other_user::prepare(root.path, kept);
        harness::in_child([&] {
            other_user::become();
            // Decided before the case is judged: the folders refuse a listing.
            for (const auto& k : kept) ASSERT_NE(access(k.path.c_str(), R_OK), 0) << c.what << ": " << k.path << " is listed";
            harness::app_run run;
            ASSERT_TRUE(run.start(home, args, harness::renderer_kind::opengl)) << c.what;
            ASSERT_EQ(run.app->rom_ready, c.rom != rom_at::none) << c.what;
            ASSERT_TRUE(run.shown(PAGE_MAIN)) << c.what;
            if (c.how == opened::from_the_menu) {
                run.app->menu.cursor[PAGE_MAIN] = 3;  // Start Game, Continue, Load State, ROM Selection
                run.press(key_return);
                ASSERT_TRUE(run.shown(PAGE_ROM_SELECTION)) << c.what;
            } else {
                if (c.how == opened::by_a_drop_over_a_game) {
                    run.app->menu.cursor[PAGE_MAIN] = 0;  // Start Game
                    run.press(key_return);
                    ASSERT_TRUE(run.app->running) << c.what;
                    ASSERT_FALSE(run.app->menu_open) << c.what;
                    run.drop(sets + "/vashmere.zip");
                } else {
                    run.drop(unusable);
                }
                const int asked = c.how == opened::by_a_drop_over_a_game ? PAGE_CONFIRM : PAGE_ERROR;
                ASSERT_TRUE(run.pass_until([&] { return run.shown(asked); }, 4)) << c.what << ": " << run.top();
                // The browser under the box is listed where it can be, and keeps quiet.
                const harness::frame_capture under = harness::capture_with_the_toast(run);
                EXPECT_EQ(std::string(run.app->browse_dir), opens) << c.what;
                EXPECT_FALSE(harness::contains(run.app->menu.toast.text, "Cannot open " + locked)) << c.what;
                EXPECT_FALSE(under.has_text_containing("Permission denied")) << c.what << ": "
                                                                             << ::testing::PrintToString(under.texts);
                EXPECT_TRUE(under.has_words(c.how == opened::by_a_drop_over_a_game ? "Switch to vashmere.zip?"
                                                                                   : "ROM not usable"))
                    << c.what << ": " << ::testing::PrintToString(under.texts);
                run.press(c.how == opened::by_a_drop_over_a_game ? key_escape : key_return);
                ASSERT_TRUE(run.shown(PAGE_ROM_SELECTION)) << c.what << ": " << run.top();
            }
            // The page on top is drawn from the next pass.
            run.pass();
            // On top: said, once, with the system's reason.
            EXPECT_EQ(std::string(run.app->menu.toast.text), said) << c.what;
            const harness::frame_capture shown = harness::capture_with_the_toast(run);
            EXPECT_TRUE(shown.has_words(said)) << c.what << ": " << ::testing::PrintToString(shown.texts);
            EXPECT_EQ(std::string(run.app->browse_dir), opens) << c.what;
            EXPECT_TRUE(shown.has_text(".. (parent folder)")) << c.what;
            EXPECT_TRUE(shown.has_words(opens)) << c.what << ": the folder opened is named";
            if (c.home_listed) EXPECT_GT(run.app->browser_count, 0) << c.what << ": and listed";
            else EXPECT_EQ(run.app->browser_count, 0) << c.what << ": empty";

            // Back and in again: the browser is where it opened, and what it
            // passed over is not said again; the folder it shows empty is.
            harness::end_the_toast(run);
            run.press(key_escape);
            ASSERT_FALSE(run.shown(PAGE_ROM_SELECTION)) << c.what;
            menu_push(run.app->menu, PAGE_ROM_SELECTION);
            const harness::frame_capture again = harness::capture_pass(run);
            EXPECT_EQ(again.has_text_containing("Permission denied"), !c.home_listed) << c.what;
            EXPECT_EQ(std::string(run.app->browse_dir), opens) << c.what;
            EXPECT_EQ(harness::count_of(run.log(), said), c.home_listed ? 1u : 2u) << c.what << ": " << run.log();
            EXPECT_EQ(run.finish(), 0) << c.what;
        });
        other_user::restore(kept);
        EXPECT_EQ(remembered_browse_dir(data), opens) << c.what << ": the folder it opened is remembered";
    }
}

// A folder the user opens in the browser that cannot be listed is said at
// once, with the system's reason: the user asked for it.
TEST(rom_browser_start, a_folder_opened_that_cannot_be_listed_is_said_at_once) {
    for (const refusal how : {refusal::not_entered, refusal::not_read}) {
        temp_folder root("fe_browse");
        const std::string home = root / "home", data = program_runner::data_dir(home);
        const std::string browse = root / "browse", refused = browse + "/private";
        fs::create_directories(data);
        fs::create_directories(refused);
        put(refused + "/inside.zip", "kept from the program");
        put(data + "/settings.ini", "[paths]\nbrowse_dir = " + browse + "\n");
        const std::vector<other_user::kept_path> kept = {{refused, how}};
        other_user::prepare(root.path, kept);
        const std::string said = "Cannot open " + refused + ": Permission denied";
        harness::in_child([&] {
            other_user::become();
            ASSERT_NE(access(refused.c_str(), R_OK), 0) << refused << " is listed";
            harness::app_run run;
            ASSERT_TRUE(run.start(home, {"--window", "1280x720"}, harness::renderer_kind::opengl));
            ASSERT_TRUE(run.shown(PAGE_MAIN));
            run.app->menu.cursor[PAGE_MAIN] = 3;  // ROM Selection
            run.press(key_return);
            run.pass();
            ASSERT_TRUE(run.shown(PAGE_ROM_SELECTION));
            ASSERT_EQ(std::string(run.app->browse_dir), browse);
            EXPECT_STREQ(run.app->menu.toast.text, "") << "the remembered folder opened";
            run.app->menu.cursor[PAGE_ROM_SELECTION] = 2;  // .. (parent folder), Show, private/
            run.press(key_return);
            EXPECT_EQ(std::string(run.app->browse_dir), refused);
            EXPECT_EQ(run.app->browser_count, 0);
            EXPECT_EQ(std::string(run.app->menu.toast.text), said);
            const harness::frame_capture f = harness::capture_with_the_toast(run);
            EXPECT_TRUE(f.has_words(said)) << ::testing::PrintToString(f.texts);
            EXPECT_EQ(harness::count_of(run.log(), said), 1u) << run.log();
            EXPECT_EQ(run.finish(), 0);
        });
        other_user::restore(kept);
    }
}
