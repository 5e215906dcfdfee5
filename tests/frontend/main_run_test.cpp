// Headless runs of the real program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/frontend/fe4_support.h"

namespace fs = std::filesystem;

// The output is compared whole, so any change to an option's text or to the column spacing has to
// be made here too. The last check holds the program to printing help before it creates its data
// folder.
TEST(main_run, help_prints_the_usage_text_and_creates_nothing) {
    std::string home = fe4::temp_dir("help");
    fe4::run_result r = fe4::run_program(home, "-h");
    EXPECT_EQ(r.exit_code, 0);
    std::string expected = std::string(FE4_PROGRAM) + "\n" +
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
    EXPECT_FALSE(fs::exists(fe4::data_dir(home)));
}

// The run stops after ten passes of the main loop, but the log reports 0 frames, because with no
// ROM there is no game to run. The folders and the settings file must be there all the same.
TEST(main_run, without_a_rom_set_it_shows_the_menu_and_ends_after_the_passes) {
    std::string home = fe4::temp_dir("norom");
    fe4::run_result r = fe4::run_program(home, "--frames 10");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::string log = fe4::slurp(fe4::data_dir(home) + "/frontend.log");
    EXPECT_NE(log.find("Vashmere starting; data folder " + fe4::data_dir(home)), std::string::npos) << log;
    EXPECT_NE(log.find("renderer: "), std::string::npos);
    EXPECT_NE(log.find("exit: 0 frames"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_directory(fe4::data_dir(home) + "/states"));
    EXPECT_TRUE(fs::is_directory(fe4::data_dir(home) + "/movies"));
    std::string ini = fe4::slurp(fe4::data_dir(home) + "/settings.ini");
    // rfind with position 0 can match at the start alone, so this tests that the file begins with
    // the header.
    EXPECT_EQ(ini.rfind("# Settings written by the frontend.", 0), 0u) << ini;
}

// The first message carries the path as given and the second just the file name. The exit code is
// still 0: a missing ROM is reported and does not end the run as a failure.
TEST(main_run, a_missing_rom_path_is_reported_before_the_search) {
    std::string home = fe4::temp_dir("missing");
    fe4::run_result r = fe4::run_program(home, "--rom /nonexistent/set.zip --frames 3 --portable");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("ROM /nonexistent/set.zip not found"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ROM not found: set.zip"), std::string::npos) << r.output;
}

// One run checks the log, the screenshot, the saved memory and the settings together. The scale of
// 99 is deliberately out of range for the check near the end.
TEST(main_run, a_rom_set_runs_exactly_the_frames_and_writes_its_files) {
    std::string home = fe4::temp_dir("romset");
    std::string set = fe4::idle_set();
    fe4::run_result r =
        fe4::run_program(home, "--rom '" + set + "' --no-menu --frames 30 --screenshot out.png --scale 99");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::string dir = fe4::data_dir(home);
    std::string log = fe4::slurp(dir + "/frontend.log");
    EXPECT_NE(log.find("ROM loaded: " + set), std::string::npos) << log;
    EXPECT_NE(log.find("exit: 30 frames"), std::string::npos) << log;

    std::string png = fe4::slurp(home + "/out.png");
    // A PNG opens with an 8-byte signature and a 25-byte header chunk, 33 bytes in all. The
    // assertion stops the test here if the file is shorter, before the reads below index into it.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    // PNG stores numbers with the high byte first. The cast to uint8_t matters where char is
    // signed: the height's low byte, 224, would otherwise widen as -32 and set all the upper bits.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    // The width follows the signature, the chunk's length and its type, 8 + 4 + 4 = 16 bytes in,
    // and the height comes 4 bytes later.
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 224u);

    int nv_files = 0;
    for (auto& e : fs::directory_iterator(dir + "/nvram")) {
        EXPECT_EQ(e.path().extension(), ".nv");
        EXPECT_EQ(fs::file_size(e.path()), 128u);
        nv_files++;
    }
    EXPECT_EQ(nv_files, 1);
    std::string ini = fe4::slurp(dir + "/settings.ini");
    EXPECT_NE(ini.find("rom = " + set), std::string::npos) << ini;
    // A scale beyond the range is held to 1-8 like the menu's value (the
    // desktop may lower it further).
    size_t at = ini.find("window_scale = ");
    ASSERT_NE(at, std::string::npos) << ini;
    // 15 is the length of "window_scale = ", so the number is read from just after it, and atoi
    // stops at the end of the line.
    int scale = std::atoi(ini.c_str() + at + 15);
    EXPECT_GE(scale, 1);
    EXPECT_LE(scale, 8);
    // No autosave: the run ends without ending the game.
    for (auto& e : fs::recursive_directory_iterator(dir + "/states")) EXPECT_FALSE(e.is_regular_file()) << e.path();
}
