// What the start has to say reaches the screen, for a program started from a
// launcher, with no terminal: the command line's notices (values refused or
// changed, options that do nothing) each in its turn after the start's own
// toast; and the ROM Selection row names the set remembered when a --rom was
// refused. The program is driven pass by pass in a child (the OpenGL renderer
// on the offscreen driver).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_down = 81;

// The toast shown now, drawn: held on screen for this pass whatever the
// host's pace.
harness::frame_capture frame_with_the_toast(harness::app_run& run) {
    run.app->menu.toast.expires_at = UINT64_MAX;
    return harness::capture_pass(run);
}

// Ends the toast shown (the stand-in for its two seconds) and lets a pass
// bring on the next.
void next_toast(harness::app_run& run) {
    run.app->menu.toast.expires_at = 0;
    run.pass();
}

// The toast's lines drawn (it wraps in a small window), with blanks between.
std::string drawn(const harness::frame_capture& f) {
    std::string all;
    for (const std::string& t : f.texts) all += t + " ";
    return all;
}

}  // namespace

TEST(start_notices, the_command_line_s_notices_are_shown_in_turn_after_the_start_s_toast) {
    temp_folder home("fe_notice");
    const std::string data = program_runner::data_dir(home.path);
    fs::create_directories(data);
    put(data + "/settings.ini", "[display]\nscanlines: 40\n");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rotate", "5", "--scale", "99", "--profile", "--fullscreen"},
                              harness::renderer_kind::opengl));
        const std::string log = run.log();
        // Each as the log says it, in the order the log has them.
        struct turn {
            std::string start, drawn_part;
        } turns[] = {
            {"settings.ini: 1 lines could not be read", "could not be read"},
            {"--rotate 5 is outside 0-3; using 1, the same turn", "outside 0-3"},
            {"ignoring --profile --fullscreen: not a file name", "not a file name"},
            {"--scale 99: the window would not fit the ", "would not fit"},
        };
        for (size_t i = 0; i < std::size(turns); i++) {
            if (i > 0) next_toast(run);
            const std::string toast = run.app->menu.toast.text;
            EXPECT_EQ(toast.rfind(turns[i].start, 0), 0u) << i << ": " << toast;
            if (i > 0) {
                EXPECT_TRUE(harness::contains(log, "] " + toast + "\n")) << toast << " as in the log: " << log;
            }
            EXPECT_TRUE(harness::contains(drawn(frame_with_the_toast(run)), turns[i].drawn_part)) << toast;
        }
        next_toast(run);
        EXPECT_FALSE(toast_visible(run.app->menu.toast, SDL_GetPerformanceCounter())) << "none after the last";
        EXPECT_EQ(run.finish(), 0);
    });
}

TEST(start_notices, more_notices_than_can_wait_end_with_how_many_more_the_log_has) {
    temp_folder home("fe_notice");
    harness::in_child([&] {
        std::vector<std::string> args;
        for (int i = 1; i <= 20; i++) args.push_back("--unknown" + std::to_string(i));
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, args, harness::renderer_kind::opengl));
        std::vector<std::string> shown;
        for (int i = 0; i < 8 && toast_visible(run.app->menu.toast, 0); i++) {
            shown.push_back(run.app->menu.toast.text);
            next_toast(run);
        }
        const std::vector<std::string> want = {"ignoring unknown option: --unknown1", "ignoring unknown option: --unknown2",
                                               "ignoring unknown option: --unknown3",
                                               "17 more notices about the command line are in the log"};
        EXPECT_EQ(shown, want);
        EXPECT_EQ(run.finish(), 0);
    });
}

// Four notices of the command line fit the turns the screen gives them
// (eight seconds): all four are shown. From five on, the fourth turn says how
// many more the log holds: also with as many ignored options as the program
// keeps (16) and a --scale refused besides, 17 notices. Each is shown its two
// seconds from the frame that first shows it (the first from the first frame
// after the start), however long the one before it was shown.
TEST(start_notices, up_to_four_notices_are_each_shown_and_more_end_with_how_many_the_log_has) {
    struct row {
        int options;
        bool scale_refused;
        std::vector<std::string> shown;
    } rows[] = {
        {3, false, {"ignoring unknown option: --unknown1", "ignoring unknown option: --unknown2",
                    "ignoring unknown option: --unknown3"}},
        {4, false, {"ignoring unknown option: --unknown1", "ignoring unknown option: --unknown2",
                    "ignoring unknown option: --unknown3", "ignoring unknown option: --unknown4"}},
        {5, false, {"ignoring unknown option: --unknown1", "ignoring unknown option: --unknown2",
                    "ignoring unknown option: --unknown3", "2 more notices about the command line are in the log"}},
        {16, true, {"ignoring unknown option: --unknown1", "ignoring unknown option: --unknown2",
                    "ignoring unknown option: --unknown3", "14 more notices about the command line are in the log"}},
    };
    for (const row& r : rows) {
        temp_folder home("fe_notice");
        harness::in_child([&] {
            std::vector<std::string> args;
            for (int i = 1; i <= r.options; i++) args.push_back("--unknown" + std::to_string(i));
            if (r.scale_refused) args.insert(args.end(), {"--scale", "99"});
            harness::app_run run;
            const Uint64 f = SDL_GetPerformanceFrequency();
            ASSERT_TRUE(run.start(home.path, args, harness::renderer_kind::opengl));
            std::vector<std::string> shown;
            const toast_state& t = run.app->menu.toast;
            for (int i = 0; i < 8; i++) {
                // The pass that brings the next one on and first shows it.
                const Uint64 before = SDL_GetPerformanceCounter();
                const harness::frame_capture frame = harness::capture_pass(run);
                const Uint64 after = SDL_GetPerformanceCounter();
                if (!toast_visible(t, 0)) break;
                shown.push_back(t.text);
                EXPECT_GE(t.expires_at, before + 2 * f) << r.options << ": " << t.text << " shown less than two seconds";
                EXPECT_LE(t.expires_at, after + 2 * f) << r.options << ": " << t.text << " shown longer than two seconds";
                EXPECT_TRUE(harness::contains(drawn(frame), t.text)) << t.text;
                // Long past its end, as on a host that drew no frame for a while.
                run.app->menu.toast.expires_at = 0;
            }
            EXPECT_EQ(shown, r.shown) << r.options << " options";
            EXPECT_EQ(run.finish(), 0);
        });
    }
}

// The ROM Selection row on the main page says which set: the one in use, by
// its name, with its path as the row's help; a --rom that is refused leaves
// the remembered set remembered, named as remembered (not in use), where
// without one it says "not set". A remembered name as long as a settings file
// can give (over 2,000 bytes: no file of it can exist) is named whole, shortened
// in its middle to the row, its end kept.
TEST(start_notices, the_rom_selection_row_names_the_set_in_use_or_the_one_remembered) {
    enum class set_is { in_use, remembered, remembered_long, not_set };
    struct row {
        const char* what;
        set_is kind;
    } rows[] = {
        {"in use", set_is::in_use},
        {"remembered", set_is::remembered},
        {"remembered, of a long name", set_is::remembered_long},
        {"not set", set_is::not_set},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        temp_folder home("fe_notice");
        const std::string data = program_runner::data_dir(home.path);
        fs::create_directories(data);
        const std::string set = home / "vashmere.zip";
        fs::copy_file(program_runner::idle_set(), set);
        std::string name = "set-";
        const std::string end = "-the-end-of-its-name.zip";
        while (home.path.size() + 1 + name.size() + end.size() < fe_path_max - 1 - 1) name += 'n';
        name += end;
        const std::string remembered = r.kind == set_is::remembered_long ? home / name : set;
        ASSERT_LE(remembered.size(), fe_path_max - 1);
        if (r.kind == set_is::remembered || r.kind == set_is::remembered_long)
            put(data + "/settings.ini", "[paths]\nrom = " + remembered + "\n");
        put(home / "broken.zip", "not an archive");
        harness::in_child([&] {
            harness::app_run run;
            ASSERT_TRUE(run.start(home.path, {"--rom", r.kind == set_is::in_use ? set : home / "broken.zip"},
                                  harness::renderer_kind::opengl));
            EXPECT_EQ(run.app->rom_ready, r.kind == set_is::in_use);
            ASSERT_TRUE(run.shown(PAGE_MAIN));
            harness::frame_capture f = harness::capture_pass(run);
            const std::string value = f.text_after("ROM Selection");
            std::string help;
            switch (r.kind) {
            case set_is::in_use:
                EXPECT_EQ(value, "vashmere.zip");
                help = set;
                break;
            case set_is::remembered:
                EXPECT_EQ(value, "remembered: vashmere.zip");
                help = "Remembered, not loaded: " + set;
                break;
            case set_is::remembered_long:
                EXPECT_EQ(value.rfind("remembered: s", 0), 0u) << value;
                EXPECT_NE(value.find("..."), std::string::npos) << value;
                EXPECT_TRUE(harness::ends_with(value, "-its-name.zip")) << value;
                help = "Remembered, not loaded: " + remembered;
                break;
            case set_is::not_set:
                EXPECT_EQ(value, "not set");
                help = "Choose the ROM archive to play.";
                break;
            }
            // Its help, with the row selected (the help's first 255 bytes).
            help = help.substr(0, sizeof run.app->menu.help_text - 1);
            // (A pass draws the row the last one's key moved the cursor to.)
            for (int i = 0; i < 20 && std::string(run.app->menu.help_text) != help; i++) {
                run.press(key_down);
                run.pass();
            }
            EXPECT_EQ(std::string(run.app->menu.help_text), help);
            f = harness::capture_pass(run);
            EXPECT_TRUE(harness::contains(drawn(f), help.substr(0, 30))) << drawn(f);
            EXPECT_EQ(run.finish(), 0);
        });
        const std::string ini = get(data + "/settings.ini");
        EXPECT_EQ(ini.find("rom = " + remembered + "\n") != std::string::npos, r.kind != set_is::not_set) << ini;
    }
}
