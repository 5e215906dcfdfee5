// What a new user meets at start: the ROM path remembered so that it works
// from any folder, a mistyped ROM path that says what is used instead, options
// that are not understood, the per-user data folder under an empty or relative
// XDG_DATA_HOME, and a damaged settings.ini. The built program is run headless
// from given folders, or the program is driven pass by pass in a child (the
// OpenGL renderer on the offscreen driver) where the screen is looked at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The toast of the start, drawn in the first frame. It is held on screen
// for this frame whatever the host's pace (its two seconds run from the end
// of the start).
harness::frame_capture first_frame_with_the_toast(harness::app_run& run) {
    run.app->menu.toast.expires_at = UINT64_MAX;
    return harness::capture_pass(run);
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

std::string settings_file(const std::string& home) { return program_runner::data_dir(home) + "/settings.ini"; }

// The [paths] rom line of the settings file ("" when there is none).
std::string remembered_rom(const std::string& home) {
    const std::string text = get(settings_file(home));
    const size_t at = text.find("\nrom = ");
    if (at == std::string::npos) return "";
    const size_t start = at + 7;
    return text.substr(start, text.find('\n', start) - start);
}

void remember(const std::string& home, const std::string& rom) {
    fs::create_directories(program_runner::data_dir(home));
    put(settings_file(home), "[paths]\nrom = " + rom + "\n");
}

// A folder tree of one case: the home, the folder that holds the set, another folder.
struct folders {
    temp_folder root{"fe_paths"};
    std::string home = root / "home", roms = root / "roms", elsewhere = root / "elsewhere";
    folders() {
        fs::create_directories(home);
        fs::create_directories(roms);
        fs::create_directories(elsewhere);
    }
    std::string set_in_roms() {
        const std::string to = roms + "/vashmere.zip";
        fs::copy_file(program_runner::idle_set(), to, fs::copy_options::overwrite_existing);
        return to;
    }
};

}  // namespace

TEST(start_up_paths, the_rom_remembered_from_one_folder_loads_from_another) {
    struct row {
        const char* what;
        std::string args;  // run in the ROM's folder
    } rows[] = {
        {"found by the search as the bare name", ""},
        {"given relative", "--rom ./vashmere.zip"},
        {"given relative through another folder", "--rom ../elsewhere/../roms/vashmere.zip"},
        {"given as the bare argument", "vashmere.zip"},
    };
    for (const row& r : rows) {
        folders f;
        const std::string set = f.set_in_roms();
        program_runner::run_result first =
            program_runner::run_command(f.roms, f.home, std::string("'") + FE_PROGRAM_PATH + "' " + r.args + " --frames 2");
        ASSERT_EQ(first.exit_code, 0) << r.what << ": " << first.output;
        EXPECT_EQ(remembered_rom(f.home), set) << r.what;
        EXPECT_TRUE(harness::contains(first.output, "ROM loaded: " + set + " (")) << r.what << ": " << first.output;

        program_runner::run_result second =
            program_runner::run_command(f.elsewhere, f.home, std::string("'") + FE_PROGRAM_PATH + "' --frames 2");
        ASSERT_EQ(second.exit_code, 0) << r.what << ": " << second.output;
        EXPECT_TRUE(harness::contains(second.output, "ROM loaded: " + set + " (")) << r.what << ": " << second.output;
        EXPECT_FALSE(harness::contains(second.output, "not found")) << r.what << ": " << second.output;
        EXPECT_EQ(remembered_rom(f.home), set) << r.what;
    }
}

TEST(start_up_paths, a_relative_path_already_remembered_is_tried_as_it_stands_then_searched) {
    folders f;
    const std::string set = f.set_in_roms();
    // From the folder that holds it, the relative path names the set: it
    // loads and is remembered whole.
    remember(f.home, "vashmere.zip");
    program_runner::run_result r =
        program_runner::run_command(f.roms, f.home, std::string("'") + FE_PROGRAM_PATH + "' --frames 2");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(harness::contains(r.output, "ROM loaded: " + set + " (")) << r.output;
    EXPECT_EQ(remembered_rom(f.home), set);

    // From elsewhere it names nothing: the search finds the copy in the data
    // folder's "roms", which is used, said, and remembered whole.
    remember(f.home, "vashmere.zip");
    fs::create_directories(program_runner::data_dir(f.home) + "/roms");
    const std::string copy = program_runner::data_dir(f.home) + "/roms/vashmere.zip";
    fs::copy_file(set, copy);
    r = program_runner::run_command(f.elsewhere, f.home, std::string("'") + FE_PROGRAM_PATH + "' --frames 2");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(harness::contains(r.output, "ROM vashmere.zip not found; using " + copy)) << r.output;
    EXPECT_TRUE(harness::contains(r.output, "ROM loaded: " + copy + " (")) << r.output;
    EXPECT_EQ(remembered_rom(f.home), copy);
}

TEST(start_up_paths, a_mistyped_rom_says_what_is_used_instead_on_screen_and_is_not_remembered) {
    folders f;
    const std::string set = f.set_in_roms();
    const std::string kept = f.root / "stored.zip";
    fs::copy_file(set, kept);
    harness::in_child([&] {
        ASSERT_EQ(chdir(f.roms.c_str()), 0);
        remember(f.home, kept);
        harness::app_run run;
        ASSERT_TRUE(run.start(f.home, {"--rom", "missing.zip"}, harness::renderer_kind::opengl));
        EXPECT_TRUE(run.app->rom_ready);
        EXPECT_STREQ(run.app->rom_path, set.c_str()) << "the search's find, whole";
        EXPECT_EQ(std::string(run.app->menu.toast.text), "ROM missing.zip not found; using " + set);
        const harness::frame_capture shown = first_frame_with_the_toast(run);
        EXPECT_TRUE(shown.has_text_containing("missing.zip not found; using ")) << "a toast says it";
        EXPECT_TRUE(harness::contains(run.log(), "ROM missing.zip not found; using " + set)) << run.log();
        EXPECT_EQ(remembered_rom(f.home), kept) << "the start-up write keeps the path remembered before";
        EXPECT_EQ(run.finish(), 0);
        EXPECT_EQ(remembered_rom(f.home), kept) << "and so does the write at exit";
    });
    // The set a user then picks is remembered again.
    harness::in_child([&] {
        ASSERT_EQ(chdir(f.elsewhere.c_str()), 0);
        harness::app_run run;
        ASSERT_TRUE(run.start(f.home, {"--rom", "../roms/missing.zip"}, harness::renderer_kind::opengl));
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        run.drop("../roms/vashmere.zip");
        run.pass(3);
        EXPECT_EQ(run.finish(), 0);
    });
    EXPECT_EQ(remembered_rom(f.home), set) << "a dropped file, given relative, is remembered whole";
}

TEST(start_up_paths, the_rom_browser_remembers_its_folder_whole) {
    folders f;
    f.set_in_roms();
    harness::in_child([&] {
        ASSERT_EQ(chdir(f.root.path.c_str()), 0);
        fs::create_directories(program_runner::data_dir(f.home));
        put(settings_file(f.home), "[paths]\nbrowse_dir = roms\n");
        harness::app_run run;
        ASSERT_TRUE(run.start(f.home, {}, harness::renderer_kind::opengl));
        menu_push(run.app->menu, PAGE_ROM_SELECTION);
        run.pass();
        EXPECT_EQ(std::string(run.app->browse_dir), f.roms);
        EXPECT_EQ(run.finish(), 0);
    });
    EXPECT_TRUE(harness::contains(get(settings_file(f.home)), "browse_dir = " + f.roms + "\n"));
}

TEST(start_up_paths, options_not_understood_are_said_once_each_and_change_no_exit_code) {
    temp_folder home("fe_paths");
    program_runner::run_result r =
        program_runner::run_program(home.path, "--fulscreen --bogus --frobnicate=3 --version --frames 2 --scale");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    for (const char* o : {"--fulscreen", "--bogus", "--frobnicate=3", "--version", "--scale (it needs a value)"})
        EXPECT_EQ(count(r.output, std::string("ignoring unknown option: ") + o + "\n"), 1u) << o << ": " << r.output;
    const std::string log = get(program_runner::data_dir(home.path) + "/frontend.log");
    EXPECT_EQ(count(log, "ignoring unknown option: "), 5u) << log;
    EXPECT_TRUE(harness::contains(r.output, "exit: 2 frames") || harness::contains(r.output, "exit: 0 frames"))
        << "--frames 2 still read: " << r.output;

    // With the usage text: exit code 0, the usage whole on standard output.
    r = program_runner::run_program(home.path, "--bogus -h");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(count(r.output, "ignoring unknown option: --bogus\n"), 1u) << r.output;
    EXPECT_TRUE(harness::contains(r.output, "  --rom PATH        ROM archive (vashmere.zip)\n")) << r.output;
}

TEST(start_up_paths, an_empty_or_relative_xdg_data_home_counts_as_unset) {
    for (const char* value : {"", "relative/data"}) {
        temp_folder home("fe_paths");
        fs::create_directories(home / "cwd");
        program_runner::run_result r = program_runner::run_command(
            home / "cwd", home.path, std::string("'") + FE_PROGRAM_PATH + "' --frames 2",
            std::string("XDG_DATA_HOME='") + value + "'");
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_TRUE(harness::contains(r.output, "data folder " + program_runner::data_dir(home.path) + "\n"))
            << "'" << value << "': " << r.output;
        EXPECT_TRUE(fs::exists(settings_file(home.path))) << value;
        EXPECT_TRUE(fs::is_empty(home / "cwd")) << "nothing made in the current folder: '" << value << "'";
    }
    // An absolute one is the base of the folder.
    temp_folder home("fe_paths");
    program_runner::run_result r = program_runner::run_program(home.path, "--frames 2",
                                                               "XDG_DATA_HOME='" + (home / "xdg") + "'");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(fs::exists(home / "xdg/Brindlewood/Vashmere/settings.ini")) << r.output;
}

TEST(start_up_paths, a_damaged_settings_file_is_told_at_start_with_every_lost_line_counted) {
    temp_folder home("fe_paths");
    // Five lines that cannot be read: no "=", a value that is no number, a
    // binding of two numbers, a header without its "]", and the entry meant
    // for that header (it lands in [input], where nothing reads it).
    const std::string damaged =
        "[display]\nwindow_scale = 2\nthis line has no equals sign\ngamma = bright\n"
        "[input]\np1_b1 = 29,13\n[audio\nvolume = 50\n";
    fs::create_directories(program_runner::data_dir(home.path));
    put(settings_file(home.path), damaged);
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {}, harness::renderer_kind::opengl));
        const harness::frame_capture shown = first_frame_with_the_toast(run);
        EXPECT_TRUE(shown.has_text_containing(
            "settings.ini: 5 lines could not be read; the file was kept as settings.ini.bad"));
        EXPECT_EQ(get(settings_file(home.path) + ".bad"), damaged) << "kept at once";
        EXPECT_TRUE(harness::contains(run.log(), "settings: 5 line(s) of ")) << run.log();
        EXPECT_EQ(run.app->settings.window_scale, 2) << "what could be read is used";
        EXPECT_EQ(run.finish(), 0);
    });
    // The rewritten file reads whole: nothing is told the next time.
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {}, harness::renderer_kind::opengl));
        EXPECT_STREQ(run.app->menu.toast.text, "");
        const harness::frame_capture shown = harness::capture_pass(run);
        EXPECT_FALSE(shown.has_text_containing("could not be read"));
        EXPECT_EQ(run.finish(), 0);
    });
}
