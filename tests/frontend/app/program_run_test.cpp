// Headless runs of the real program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;

// Starts the built program and judges it by what a user could see afterwards: exit code, printed
// text, log, settings and other files. Most tests launch it through program_runner as a process of
// its own, with an argument string and sometimes an environment prefix; one steps the app pass by
// pass through harness::app_run inside a child. Each test has its own temp_folder for its files,
// so none depends on another's leftovers. Files are read after the run has ended, since the checks
// concern what is written by then.
TEST(main_run, help_prints_the_usage_text_and_creates_nothing) {
    temp_folder folder("fe_run");
    const std::string& home = folder.path;
    program_runner::run_result r = program_runner::run_program(home, "-h");
    EXPECT_EQ(r.exit_code, 0);
    // The output must equal this text as a whole, starting with the path the program was run by. A
    // new or reworded option has to be changed here too, and any extra line printed along with the
    // help fails the test.
    std::string expected = std::string(FE_PROGRAM_PATH) + "\n" +
                           "  --rom PATH        ROM archive (vashmere.zip)\n"
                           "  --fullscreen      start fullscreen\n"
                           "  --windowed        start in a window\n"
                           "  --scale N         window size multiple\n"
                           "  --window WxH      exact window size (e.g. 1280x800 to preview Steam Deck)\n"
                           "  --portable        keep settings and saves beside the executable\n"
                           "  --state FILE      load a save-state file at start\n"
                           "  --no-menu         start the game immediately\n"
                           "  --rotate N        picture rotation in quarter turns (0-3; default: original)\n"
                           "  --frames N        quit after N frames (automated checks)\n"
                           "  --screenshot FILE write a PNG of the last frame at exit\n"
                           "  --profile FILE    use this game profile (JSON) instead of profiles/<id>.json\n";
    EXPECT_EQ(r.output, expected);
    // The help has to be answered before the data folder is made; moving that setup ahead of the
    // argument handling would break this.
    EXPECT_FALSE(fs::exists(program_runner::data_dir(home)));
}

namespace {
// Every entry below a folder.
std::vector<std::string> entries_below(const std::string& folder) {
    std::vector<std::string> out;
    // The iterator goes down into subfolders and yields folders as well as files, so even an empty
    // folder the program made shows up. The order is unspecified, which does not matter while
    // callers compare with an empty list.
    for (auto& e : fs::recursive_directory_iterator(folder)) out.push_back(e.path().string());
    return out;
}
}  // namespace

TEST(main_run, without_a_display_it_says_so_and_ends_writing_nothing) {
    // No display to reach and no driver asked for: SDL would fall back to its
    // offscreen driver and the program would run unseen. (A machine with a
    // console display could open that instead.)
    if (fs::exists("/dev/dri")) GTEST_SKIP() << "this machine has a display device";
    temp_folder folder("fe_run");
    const std::string set = program_runner::idle_set();
    // The variables are removed, not set to nothing, so SDL has to pick a driver by itself. With a
    // ROM set, no menu and a frame count, a program that accepted the fallback would play its 30
    // frames and exit with 0, so the expected 1 tells the two apart.
    program_runner::run_result r = program_runner::run_program(
        folder.path, "--rom '" + set + "' --no-menu --frames 30",
        "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("No usable display: SDL could only fall back to its \"offscreen\" driver, which shows "
                            "nothing.\nStart the program in a desktop session (DISPLAY or WAYLAND_DISPLAY set); to "
                            "run it without a window, ask for that with SDL_VIDEODRIVER=offscreen.\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("ALSA"), std::string::npos) << "the sound device is never opened: " << r.output;
    EXPECT_EQ(entries_below(folder.path), std::vector<std::string>{}) << "nothing written";

    // A driver asked for that cannot start: SDL's reason, the same advice.
    r = program_runner::run_program(folder.path, "--frames 3", "env -u DISPLAY SDL_VIDEODRIVER=x11");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    // Only the start of the advice is matched here; its full wording is held by the first run's
    // check.
    EXPECT_NE(r.output.find("SDL_Init failed: x11 not available\nStart the program in a desktop session"),
              std::string::npos)
        << r.output;
    // Both runs use the same folder, so this covers them together.
    EXPECT_EQ(entries_below(folder.path), std::vector<std::string>{}) << "nothing written";
}

// The drivers refused as a silent fallback are accepted when the user names them. In
// "x11,offscreen" SDL tries the names in order: x11 cannot start with DISPLAY unset, so offscreen
// is taken, and it still counts as asked for.
TEST(main_run, the_memory_only_drivers_run_when_asked_for_by_name) {
    for (const char* asked : {"dummy", "offscreen", "x11,offscreen"}) {
        temp_folder folder("fe_run");
        program_runner::run_result r = program_runner::run_program(
            folder.path, "--frames 3", std::string("env -u DISPLAY SDL_VIDEODRIVER=") + asked);
        EXPECT_EQ(r.exit_code, 0) << asked << ": " << r.output;
        // The count is of game frames, not passes: no ROM is loaded, so three passes end with 0
        // frames.
        EXPECT_NE(r.output.find("exit: 0 frames"), std::string::npos) << asked << ": " << r.output;
    }
}

TEST(main_run, without_a_rom_set_it_shows_the_main_menu_and_ends_after_the_passes) {
    temp_folder folder("fe_run");
    const std::string& home = folder.path;
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home, {"--frames", "10"}, harness::renderer_kind::software));
        harness::frame_capture first = harness::capture_pass(run);
        EXPECT_TRUE(run.shown(PAGE_MAIN));
        for (const char* text : {"Main Menu", "Start Game", "ROM Selection", "Exit", "ROM not ready",
                                 "No ROM selected. Choose ROM Selection and pick vashmere.zip."})
            EXPECT_TRUE(first.has_text(text)) << text;
        EXPECT_FALSE(first.has_text("Resume"));
        // The capture above was itself a pass, so the count starts at 1: nine more turns of the
        // loop bring it to 10.
        int passes = 1;
        // The cap keeps a program that never quits from hanging the test; the count would then be
        // 100 and the check below fails.
        while (!run.app->quit && passes < 100) {
            run.pass();
            passes++;
        }
        EXPECT_EQ(passes, 10) << "--frames 10 without a game ends after 10 passes";
        EXPECT_EQ(run.finish(), 0);
    });
    std::string log = program_runner::slurp(program_runner::data_dir(home) + "/frontend.log");
    EXPECT_NE(log.find("Vashmere starting; data folder " + program_runner::data_dir(home)), std::string::npos) << log;
    EXPECT_NE(log.find("renderer: "), std::string::npos);
    EXPECT_NE(log.find("exit: 0 frames"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_directory(program_runner::data_dir(home) + "/states"));
    EXPECT_TRUE(fs::is_directory(program_runner::data_dir(home) + "/movies"));
    std::string ini = program_runner::slurp(program_runner::data_dir(home) + "/settings.ini");
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // file begins with the header.
    EXPECT_EQ(ini.rfind("# Settings written by the frontend.", 0), 0u) << ini;
}

TEST(main_run, a_damaged_settings_file_is_kept_beside_the_one_it_rewrites) {
    temp_folder folder("fe_run");
    const std::string dir = program_runner::data_dir(folder.path);
    // The program has not run yet, so its data folder must be made before a settings file can be
    // put there.
    fs::create_directories(dir);
    // Two lines are unreadable, each in its own way: "scanlines: 40" has no equals sign, and
    // "loud" is no number for the volume. That gives the 2 in the log line below, while
    // window_scale between them is good and must survive the rewrite.
    const std::string damaged = "[display]\nwindow_scale = 2\nscanlines: 40\n[audio]\nvolume = loud\n";
    put(dir + "/settings.ini", damaged);
    program_runner::run_result r = program_runner::run_program(folder.path, "--frames 3");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The copy must match byte for byte, so it has to be taken before the settings are written
    // again.
    EXPECT_EQ(program_runner::slurp(dir + "/settings.ini.bad"), damaged);
    const std::string ini = program_runner::slurp(dir + "/settings.ini");
    EXPECT_NE(ini.find("window_scale = 2"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("scanlines: 40"), std::string::npos) << ini;
    const std::string log = program_runner::slurp(dir + "/frontend.log");
    EXPECT_NE(log.find("settings: 2 line(s) of " + dir + "/settings.ini could not be read; the file as it was is kept as " +
                       dir + "/settings.ini.bad"),
              std::string::npos)
        << log;
}

TEST(main_run, a_missing_rom_path_is_reported_before_the_search) {
    temp_folder folder("fe_run");
    program_runner::run_result r = program_runner::run_program(folder.path, "--rom /nonexistent/set.zip --frames 3");
    // A missing ROM does not end the program with an error: it reports it and carries on to the
    // end of its frames.
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("ROM /nonexistent/set.zip not found"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ROM not found: set.zip"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ROM /nonexistent/set.zip rejected: /nonexistent/set.zip was not found."),
              std::string::npos)
        << r.output;
}

TEST(main_run, the_run_script_runs_the_program_in_the_callers_folder) {
    // A file named as the README's example, in the folder the script is called
    // from: found there (it is no archive, so the loader says so).
    temp_folder folder("fe_run");
    // The content only has to fail as an archive: the "Cannot open" message then proves that the
    // file was reached.
    put(folder / "vashmere.zip", "not an archive");
    // The single quotes keep paths with spaces whole in the shell. VASHMERE_PROGRAM points the
    // script at the program under test.
    program_runner::run_result r =
        program_runner::run_command(folder.path, folder.path,
                         std::string("'") + FE_SOURCE_DIR + "/scripts/run.sh' --rom vashmere.zip --frames 2",
                         std::string("VASHMERE_PROGRAM='") + FE_PROGRAM_PATH + "'");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // Taken from the caller's folder, and named whole from then on.
    const std::string whole = folder / "vashmere.zip";
    EXPECT_NE(r.output.find("ROM " + whole + " rejected: Cannot open \"" + whole + "\" as a zip archive."),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
}

TEST(main_run, without_a_per_user_folder_the_program_says_where_its_files_go) {
    // HOME is a file: no per-user folder can be made below it. The program
    // then keeps its files beside itself, so it runs from a copy here.
    temp_folder folder("fe_run");
    fs::create_directories(folder / "bin");
    // Running the built program itself would leave the log and settings in the build folder.
    fs::copy_file(FE_PROGRAM_PATH, folder / "bin/vashmere");
    // This replaces the copy's permissions, giving the owner read, write and execute and everyone
    // else none.
    fs::permissions(folder / "bin/vashmere", fs::perms::owner_all);
    put(folder / "home", "a file, not a folder");
    program_runner::run_result r = program_runner::run_command(folder.path, folder / "home", "'" + (folder / "bin/vashmere") + "' --frames 3");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string log = program_runner::slurp(folder / "bin/frontend.log");
    EXPECT_NE(log.find("The per-user data folder could not be made"), std::string::npos) << log;
    EXPECT_NE(log.find("are kept in " + folder.path + "/bin/ instead."), std::string::npos) << log;
    EXPECT_NE(log.find("Data folder: The per-user data folder"), std::string::npos) << "shown in the error box";
    EXPECT_NE(r.output.find("The per-user data folder could not be made"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(folder / "bin/settings.ini"));
}

TEST(main_run, a_rom_set_runs_exactly_the_frames_and_writes_its_files) {
    temp_folder folder("fe_run");
    const std::string& home = folder.path;
    std::string set = program_runner::idle_set();
    program_runner::run_result r =
        program_runner::run_program(home, "--rom '" + set + "' --no-menu --frames 30 --screenshot out.png --scale 99");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::string dir = program_runner::data_dir(home);
    std::string log = program_runner::slurp(dir + "/frontend.log");
    EXPECT_NE(log.find("ROM loaded: " + set), std::string::npos) << log;
    EXPECT_NE(log.find("exit: 30 frames"), std::string::npos) << log;

    std::string png = program_runner::slurp(home + "/out.png");
    // 33 bytes are the 8 of the PNG signature and the 25 of the header chunk (length 4, type 4,
    // data 13, checksum 4). Stopping here on a shorter file keeps the reads below inside the
    // string.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    // PNG stores numbers with the high byte first. The cast to uint8_t comes before the widening
    // because a plain char may be signed, and a byte of 0x80 or more would then spread ones over
    // the higher bits. Bytes 0, 0, 1, 0x40 give 256 + 64 = 320.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    // The width stands at byte 16, after the signature (8) and the chunk's length and type (4
    // each), and the height follows at 20. The picture is saved at 320 x 224, not at the size of
    // the scaled window.
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 224u);

    int nv_files = 0;
    for (auto& e : fs::directory_iterator(dir + "/nvram")) {
        EXPECT_EQ(e.path().extension(), ".nv");
        EXPECT_EQ(fs::file_size(e.path()), 128u);
        nv_files++;
    }
    EXPECT_EQ(nv_files, 1);
    std::string ini = program_runner::slurp(dir + "/settings.ini");
    EXPECT_NE(ini.find("rom = " + set), std::string::npos) << ini;
    // A multiple too large for the desktop is lowered until the window fits
    // (the offscreen driver's desktop is 1024 x 768: 3).
    size_t at = ini.find("window_scale = ");
    ASSERT_NE(at, std::string::npos) << ini;
    // 15 is the length of "window_scale = ", so the number starts there and atoi stops at the
    // line's end. At 3 the picture takes 960 x 672, which fits the desktop; at 4 it would take
    // 1280 x 896, which does not.
    EXPECT_EQ(std::atoi(ini.c_str() + at + 15), 3);
    // No autosave: the run ends without ending the game.
    for (auto& e : fs::recursive_directory_iterator(dir + "/states")) EXPECT_FALSE(e.is_regular_file()) << e.path();
}
