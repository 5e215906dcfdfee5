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
#include <iterator>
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

// A --rom that names no file: the set remembered from the last run is the
// stand-in a user expects, the search's find only when that is gone; either
// way the start says which is used, the menu shows it, and the remembered
// path stays.
TEST(start_up_paths, a_mistyped_rom_falls_back_to_the_remembered_set_then_to_the_search_and_says_which) {
    struct row {
        const char* what;
        bool remembered_exists;
    } rows[] = {{"the remembered archive", true}, {"the search's find", false}};
    for (const row& r : rows) {
        folders f;
        const std::string set = f.set_in_roms();
        const std::string kept = f.root / "stored.zip";
        if (r.remembered_exists) fs::copy_file(set, kept);
        const std::string used = r.remembered_exists ? kept : set;
        harness::in_child([&] {
            ASSERT_EQ(chdir(f.roms.c_str()), 0);
            remember(f.home, kept);
            harness::app_run run;
            ASSERT_TRUE(run.start(f.home, {"--rom", "vashmer.zip"}, harness::renderer_kind::opengl));
            EXPECT_TRUE(run.app->rom_ready) << r.what;
            EXPECT_EQ(std::string(run.app->rom_path), used) << r.what;
            EXPECT_EQ(std::string(run.app->menu.toast.text), "ROM vashmer.zip not found; using " + used) << r.what;
            ASSERT_TRUE(run.shown(PAGE_MAIN));
            const harness::frame_capture shown = first_frame_with_the_toast(run);
            EXPECT_TRUE(shown.has_words("ROM vashmer.zip not found; using")) << r.what << ": a toast says it";
            EXPECT_TRUE(shown.has_text(fs::path(used).filename().string()))
                << r.what << ": the ROM Selection row shows the set in use";
            EXPECT_FALSE(shown.has_text("not set")) << r.what;
            const std::string log = run.log();
            EXPECT_EQ(count(log, "ROM vashmer.zip not found; using " + used + "\n"), 1u) << r.what << ": " << log;
            EXPECT_FALSE(harness::contains(log, "no other copy")) << r.what << ": " << log;
            EXPECT_EQ(remembered_rom(f.home), kept) << r.what << ": the start-up write keeps the path remembered before";
            EXPECT_EQ(run.finish(), 0);
            EXPECT_EQ(remembered_rom(f.home), kept) << r.what << ": and so does the write at exit";
        });
    }
    // The set a user then picks is remembered again.
    folders f;
    const std::string set = f.set_in_roms();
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

// A path with ".." goes up from where a symbolic link leads, as the system
// opens it: the set loaded and remembered is the one in the link's target's
// parent, not a copy beside the link.
TEST(start_up_paths, a_path_through_a_symbolic_link_and_dot_dot_is_the_file_the_system_opens) {
    folders f;
    // roms/vashmere.zip, as the system names it (the temporary folder may itself be reached through a link).
    const std::string real = fs::canonical(f.set_in_roms()).string();
    fs::create_directories(f.roms + "/inner");
    fs::create_symlink(f.roms + "/inner", f.elsewhere + "/lnk");
    // A different file where reading the path by its names would land.
    put(f.elsewhere + "/vashmere.zip", "not the set");
    program_runner::run_result r = program_runner::run_command(
        f.elsewhere, f.home, std::string("'") + FE_PROGRAM_PATH + "' --rom lnk/../vashmere.zip --frames 2");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(harness::contains(r.output, "ROM loaded: " + real + " (")) << r.output;
    EXPECT_EQ(remembered_rom(f.home), real);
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

// Every argument that does nothing is said once, on standard error and in the
// log, with what was wanted; what the run does is left as the arguments give it.
TEST(start_up_paths, arguments_that_do_nothing_are_said_once_each_and_change_no_exit_code) {
    temp_folder home("fe_paths");
    const std::string args =
        "--fulscreen --bogus --frames abc --frames 2 --scale abc --scale 0 --window 10x10 --scale --fullscreen "
        "a.zip b.zip --rom";
    const char* notices[] = {
        "ignoring unknown option: --fulscreen",
        "ignoring unknown option: --bogus",
        "ignoring --frames abc: not a number above 0",
        "ignoring --scale abc: not a number above 0",
        "ignoring --scale 0: not a number above 0",
        "ignoring --window 10x10: smaller than 320x240",
        "ignoring --scale --fullscreen: not a number above 0; the option after it was taken as its value",
        "ignoring b.zip: the ROM archive is already a.zip",
        "--rom needs a value; ignoring it",
    };
    program_runner::run_result r = program_runner::run_program(home.path, args);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string log = get(program_runner::data_dir(home.path) + "/frontend.log");
    for (const char* n : notices) {
        EXPECT_EQ(count(r.output, std::string("] ") + n + "\n"), 1u) << n << ": " << r.output;
        EXPECT_EQ(count(log, std::string("] ") + n + "\n"), 1u) << n << ": " << log;
    }
    EXPECT_EQ(count(log, "ignoring"), std::size(notices)) << "nothing else, once each: " << log;
    EXPECT_TRUE(harness::contains(r.output, "exit: 0 frames")) << "--frames 2 still read (passes without a game)";
    EXPECT_TRUE(harness::contains(get(program_runner::data_dir(home.path) + "/settings.ini"), "fullscreen = 0\n"))
        << "--fullscreen, taken as --scale's value, did not count";

    // With the usage text, before or after it: exit code 0, the usage whole on standard output.
    for (const char* line : {"--bogus -h", "--help --bogus"}) {
        r = program_runner::run_program(home.path, line);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(count(r.output, "ignoring unknown option: --bogus\n"), 1u) << line << ": " << r.output;
        EXPECT_TRUE(harness::contains(r.output, "  --rom PATH        ROM archive (vashmere.zip)\n")) << r.output;
    }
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
        EXPECT_TRUE(shown.has_words("settings.ini: 5 lines could not be read; the file was kept as settings.ini.bad"));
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

// The command line's options taken as a file's name, a rotation past 3 and a
// scale the desktop cannot hold (the offscreen driver's is 1024x768), run:
// each said once on standard error and in the log, and the run does what the
// notices say (the option taken as a value does nothing; rotation 1; the
// turned window, 299 pixels high a scale, fits 768 - 79 at scale 2).
TEST(start_up_paths, an_option_given_as_a_value_and_a_rotation_past_three_are_said) {
    temp_folder home("fe_paths");
    program_runner::run_result r =
        program_runner::run_program(home.path, "--profile --fullscreen --rotate 5 --scale 8 --frames 2");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string log = get(program_runner::data_dir(home.path) + "/frontend.log");
    for (const char* n : {"ignoring --profile --fullscreen: not a file name; the option after it was taken as its value",
                          "--rotate 5 is outside 0-3; using 1, the same turn",
                          "--scale 8: the window would not fit the 1024x768 desktop; using 2"}) {
        EXPECT_EQ(count(r.output, std::string("] ") + n + "\n"), 1u) << n << ": " << r.output;
        EXPECT_EQ(count(log, std::string("] ") + n + "\n"), 1u) << n << ": " << log;
    }
    EXPECT_FALSE(harness::contains(log, "profile --fullscreen rejected")) << "no file of that name was looked for: " << log;
    const std::string settings = get(program_runner::data_dir(home.path) + "/settings.ini");
    EXPECT_TRUE(harness::contains(settings, "fullscreen = 0\n")) << settings;
    EXPECT_TRUE(harness::contains(settings, "rotation = 1\n")) << settings;
    EXPECT_TRUE(harness::contains(settings, "window_scale = 2\n")) << settings;
}
