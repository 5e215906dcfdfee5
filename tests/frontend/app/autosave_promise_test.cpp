// The questions of leaving a game (exit, the main menu, another ROM set)
// promise its autosave only when it can be written. A states folder or a data
// folder that the user may not write makes every one of them say, with the
// system's reason, that the game cannot be autosaved, and that Continue then
// resumes the older autosave that stays; a promised autosave that fails all
// the same keeps the game going, with a box that says why, and the questions
// after it say the last save failed. Run as an ordinary user (root writes
// anywhere) through the main loop's real events, pass by pass in a child.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/session/game_session.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/other_user.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;
using other_user::refusal;

namespace {

constexpr int key_return = 40, key_escape = 41, key_left = 80, key_f5 = 62;

// A home with its data folder and the set, in a tree under /tmp that the
// other user owns but for what is kept from it.
struct tree {
    temp_folder root{"fe_autosave"};
    std::string home = root / "home";
    std::string data = program_runner::data_dir(home);
    std::string set, long_named;  // the second, of a name the switch's question cannot hold whole
    tree() {
        fs::create_directories(data);
        set = other_user::give(root.path, program_runner::idle_set(), "set.zip");
        long_named = other_user::give(root.path, program_runner::idle_set(), std::string(150, 'v') + ".zip");
    }
};

void run_frames(harness::app_run& run, int n) {
    for (int i = 0; i < n && run.app->running; i++) run_game_frame(*run.app);
}

// The question a row asks: its text, drawn, and "No" by Escape.
std::string question_of(harness::app_run& run, const std::string& label) {
    EXPECT_TRUE(harness::choose_row(run, label)) << label;
    EXPECT_TRUE(run.shown(PAGE_CONFIRM)) << label;
    const std::string asked = run.app->menu.dialog.message;
    EXPECT_TRUE(harness::capture_pass(run).has_words(asked)) << "drawn whole: " << asked;
    return asked;
}

void say_no(harness::app_run& run) {
    run.press(key_escape);
    EXPECT_FALSE(run.shown(PAGE_CONFIRM));
}

void say_yes(harness::app_run& run) {
    ASSERT_TRUE(run.shown(PAGE_CONFIRM));
    run.press(key_left);
    run.press(key_return);
}

// The autosave of the set, made by a game ended with the quit event (root's
// run, before the tree is the other user's); its path.
std::string older_autosave(const tree& t) {
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(t.home, {"--rom", t.set, "--no-menu"}, harness::renderer_kind::opengl));
        run_frames(run, 30);
        run.quit();
        run.pass();
        EXPECT_EQ(run.finish(), 0);
    });
    for (const auto& e : fs::recursive_directory_iterator(t.data + "/states"))
        if (e.path().filename() == "autosave.fest") return e.path().string();
    ADD_FAILURE() << "no autosave was made";
    return "";
}

struct refused_case {
    const char* what;
    bool older;  // an autosave from before is there, in the refused folder
};

const refused_case refused_cases[] = {
    {"the_game_s_states_folder_not_written_an_older_autosave_there", true},
    {"the_data_folder_not_written_no_autosave_yet", false},
};

void PrintTo(const refused_case& c, std::ostream* os) { *os << c.what; }

class autosave_not_writable : public ::testing::TestWithParam<refused_case> {};

}  // namespace

TEST_P(autosave_not_writable, every_question_of_leaving_says_why_it_cannot_be_made) {
    const refused_case& c = GetParam();
    tree t;
    std::string older, older_bytes;
    std::vector<other_user::kept_path> kept;
    if (c.older) {
        older = older_autosave(t);
        ASSERT_FALSE(older.empty());
        older_bytes = get(older);
        kept.push_back({fs::path(older).parent_path().string(), refusal::not_written});
    } else {
        kept.push_back({t.data, refusal::not_written});
    }
    other_user::prepare(t.root.path, kept);
    const std::string clause =
        std::string("The game cannot be autosaved (Permission denied): its progress will be lost") +
        (c.older ? ", and Continue resumes the older autosave." : ".");
    harness::in_child([&] {
        other_user::become();
        ASSERT_NE(access(kept[0].path.c_str(), W_OK), 0) << "the folder is not refused";
        harness::app_run run;
        ASSERT_TRUE(run.start(t.home, {"--rom", t.set, "--no-menu", "--window", "1280x720"},
                              harness::renderer_kind::opengl));
        frontend_app& app = *run.app;
        run_frames(run, 30);
        // The quick save fails, and says so.
        run.press(key_f5);
        EXPECT_TRUE(harness::ends_with(app.menu.toast.text, "/slot01.fest: Permission denied")) << app.menu.toast.text;
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        EXPECT_EQ(question_of(run, "Exit"), "Exit to the desktop? " + clause);
        say_no(run);
        EXPECT_EQ(question_of(run, "Return to Main Menu"), "Return to the main menu? " + clause);
        say_no(run);
        // With the autosave switched off nothing is promised, so nothing of it is said.
        app.settings.autosave_exit = 0;
        EXPECT_EQ(question_of(run, "Exit"), "Exit to the desktop? Unsaved progress will be lost.");
        say_no(run);
        app.settings.autosave_exit = 1;
        // Another set dropped on the window while the game runs.
        run.drop(t.set);
        run.pass();
        ASSERT_TRUE(run.shown(PAGE_CONFIRM));
        EXPECT_EQ(std::string(app.menu.dialog.message), "Switch to set.zip? The current game will end. " + clause);
        say_no(run);
        // A name too long for the question is cut in its middle: the clause stays whole.
        run.drop(t.long_named);
        run.pass();
        ASSERT_TRUE(run.shown(PAGE_CONFIRM));
        const std::string asked = app.menu.dialog.message;
        EXPECT_TRUE(asked.rfind("Switch to vvv", 0) == 0) << asked;
        EXPECT_TRUE(harness::ends_with(asked, "v.zip? The current game will end. " + clause)) << asked;
        EXPECT_EQ(asked.find(std::string(150, 'v')), std::string::npos) << asked;
        EXPECT_EQ(asked.size(), sizeof app.menu.dialog.message - 1) << "the name is cut further than the room asks";
        say_no(run);
        // The main page over the running game, and its Exit, answered Yes.
        menu_open(app, PAGE_MAIN);
        EXPECT_EQ(question_of(run, "Exit"), "Exit the game? " + clause);
        say_yes(run);
        EXPECT_TRUE(app.quit) << "told, the user may leave the game unsaved";
        EXPECT_EQ(run.finish(), 0);
    });
    other_user::restore(kept);
    if (c.older) {
        EXPECT_EQ(get(older), older_bytes) << "the older autosave stays as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(autosave, autosave_not_writable, ::testing::ValuesIn(refused_cases),
                         [](const ::testing::TestParamInfo<refused_case>& i) { return std::string(i.param.what); });

// The folder refuses the write only after the question promised the autosave
// (the one failure no look before it can see): the game goes on with a box
// that says why; the next question says the last save failed, until a save
// works again. A save refused by a folder in one slot's place says nothing
// of the autosave.
TEST(autosave_promised, that_fails_keeps_the_game_going_and_the_next_question_says_so) {
    tree t;
    other_user::prepare(t.root.path, std::vector<other_user::kept_path>{});
    harness::in_child([&] {
        other_user::become();
        harness::app_run run;
        ASSERT_TRUE(run.start(t.home, {"--rom", t.set, "--no-menu", "--window", "1280x720"},
                              harness::renderer_kind::opengl));
        frontend_app& app = *run.app;
        run_frames(run, 30);
        char autosave[fe_path_max], slot1[fe_path_max];
        ASSERT_TRUE(slot_path(app.paths.states_dir, app.game, 0, autosave, sizeof autosave));
        ASSERT_TRUE(slot_path(app.paths.states_dir, app.game, 1, slot1, sizeof slot1));
        const std::string folder = fs::path(autosave).parent_path().string();
        fs::create_directories(slot1);  // a folder in slot 1's place
        run.press(key_f5);
        EXPECT_TRUE(harness::ends_with(app.menu.toast.text, "/slot01.fest: Is a directory")) << app.menu.toast.text;
        run.press(key_escape);
        const std::string promised = "Exit to the desktop? The game will be autosaved.";
        EXPECT_EQ(question_of(run, "Exit"), promised) << "one slot's place tells nothing of the autosave";
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        ASSERT_NE(access(folder.c_str(), W_OK), 0);
        say_yes(run);
        EXPECT_FALSE(app.quit);
        EXPECT_TRUE(app.running) << "the game is not ended unsaved";
        ASSERT_TRUE(run.shown(PAGE_ERROR));
        EXPECT_STREQ(app.menu.error_box.title, "Not autosaved");
        const std::string box = app.menu.error_box.text;
        EXPECT_EQ(box, "The game could not be autosaved to " + std::string(autosave) +
                           ": Permission denied.\n\nThe game goes on, so nothing is lost. Left now, it is not saved.");
        EXPECT_TRUE(harness::capture_pass(run).has_words("The game goes on, so nothing is lost."));
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        // The folder may be written again: the look before the question cannot
        // tell, the last failure can.
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        EXPECT_EQ(question_of(run, "Return to Main Menu"),
                  "Return to the main menu? The last save failed (Permission denied), so the game may not be autosaved.");
        say_no(run);
        fs::remove(slot1);
        run.press(key_escape);
        run.press(key_f5);  // works: the failure is over
        EXPECT_STREQ(app.menu.toast.text, "Saved to slot 1");
        // The switch of the set, promised in the same way, fails in the same way.
        run.drop(t.set);
        run.pass();
        ASSERT_TRUE(run.shown(PAGE_CONFIRM));
        EXPECT_STREQ(app.menu.dialog.message, "Switch to set.zip? The current game will end.");
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        say_yes(run);
        EXPECT_TRUE(app.running) << "the game is not ended unsaved by the switch";
        ASSERT_TRUE(run.shown(PAGE_ERROR));
        EXPECT_STREQ(app.menu.error_box.title, "Not autosaved");
        run.press(key_return);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        for (int i = 0; i < 8 && app.menu_open; i++) run.press(key_escape);
        ASSERT_FALSE(app.menu_open);
        run.press(key_f5);
        EXPECT_STREQ(app.menu.toast.text, "Saved to slot 1");
        run.press(key_escape);
        EXPECT_EQ(question_of(run, "Exit"), promised);
        say_yes(run);
        EXPECT_TRUE(app.quit);
        EXPECT_TRUE(fs::is_regular_file(autosave)) << "autosaved on the way out";
        EXPECT_EQ(run.finish(), 0);
    });
}
