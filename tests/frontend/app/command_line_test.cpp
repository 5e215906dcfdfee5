// The command line: which archive wins, values taken only when present, ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/app/command_line.h"

namespace {

command_line parse(std::vector<std::string> args) {
    std::vector<char*> argv;
    static std::string prog = "vashmere";
    argv.push_back(prog.data());
    for (auto& a : args) argv.push_back(a.data());
    command_line cli;
    command_line_defaults(&cli);
    command_line_parse(&cli, int(argv.size()), argv.data());
    return cli;
}

}  // namespace

TEST(app_cmdline, the_archive_chosen) {
    struct row {
        std::vector<std::string> args;
        const char* rom;
    } rows[] = {
        {{"--rom", "a.zip", "b.zip"}, "a.zip"},
        {{"b.zip", "--rom", "a.zip"}, "a.zip"},
        {{"a.zip", "b.zip"}, "a.zip"},
        {{"--rom", "a.zip", "--rom", "c.zip"}, "c.zip"},
        {{"-x", "--bogus", "a.zip"}, "a.zip"},
        {{"--rom"}, ""},
    };
    for (auto& r : rows) EXPECT_STREQ(parse(r.args).rom, r.rom) << r.args.size();
}

TEST(app_cmdline, values_and_ranges) {
    EXPECT_EQ(parse({"--scale"}).scale, 0);  // last argument: ignored
    EXPECT_EQ(parse({"--scale", "3"}).scale, 3);
    EXPECT_EQ(parse({"--scale", "40"}).scale, 40);  // not held to the menu's range
    EXPECT_EQ(parse({"--scale", "99999999999"}).scale, INT32_MAX);  // saturated, never wrapped
    EXPECT_EQ(parse({"--scale", "0"}).scale, 0);
    command_line w = parse({"--window", "800x"});
    EXPECT_EQ(w.window_w, 0);
    w = parse({"--window", "300x900"});
    EXPECT_EQ(w.window_w, 0);
    w = parse({"--window", "1280x800"});
    EXPECT_EQ(w.window_w, 1280);
    EXPECT_EQ(w.window_h, 800);
    EXPECT_EQ(parse({"--rotate", "5"}).rotate, 1);
    EXPECT_EQ(parse({"--rotate", "-1"}).rotate, -1);
    EXPECT_EQ(parse({"--frames", "600"}).frames, 600);
    EXPECT_EQ(parse({"--frames", "-4"}).frames, 0);
    EXPECT_EQ(parse({"--fullscreen"}).fullscreen, 1);
    EXPECT_EQ(parse({"--fullscreen", "--windowed"}).fullscreen, 0);
    EXPECT_EQ(parse({}).fullscreen, -1);
    command_line c = parse({"--no-menu", "--portable", "--state", "s.fest", "--screenshot", "o.png", "--profile", "p.json"});
    EXPECT_EQ(c.no_menu, 1);
    EXPECT_EQ(c.portable, 1);
    EXPECT_STREQ(c.state, "s.fest");
    EXPECT_STREQ(c.screenshot, "o.png");
    EXPECT_STREQ(c.profile, "p.json");
    EXPECT_EQ(parse({"a.zip", "-h", "b.zip"}).help, 1);
    EXPECT_EQ(parse({"--help"}).help, 1);
}

TEST(app_cmdline, options_not_understood_are_kept_for_the_log_in_order) {
    command_line c = parse({"--fulscreen", "a.zip", "-x", "--frobnicate=3", "--scale", "2", "--frames"});
    ASSERT_EQ(c.ignored_count, 4);
    EXPECT_STREQ(c.ignored[0], "--fulscreen");
    EXPECT_STREQ(c.ignored[1], "-x");
    EXPECT_STREQ(c.ignored[2], "--frobnicate=3");
    EXPECT_STREQ(c.ignored[3], "--frames (it needs a value)");
    EXPECT_EQ(c.scale, 2) << "what was understood still counts";
    EXPECT_STREQ(c.rom, "a.zip");
    EXPECT_EQ(parse({"--rom", "a.zip", "--windowed"}).ignored_count, 0);
    // Past the kept ones only counted.
    std::vector<std::string> many(40, "--bogus");
    command_line m = parse(many);
    EXPECT_EQ(m.ignored_count, 40);
    EXPECT_STREQ(m.ignored[command_line::max_ignored - 1], "--bogus");
}
