// The command line: which archive wins, values taken only when present, ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/app/command_line.h"

namespace {

// Runs the parser over args as main would and hands back the filled struct. The strings are this
// call's own copies and are gone once it is over, so the texts the tests read later (rom, state,
// ignored) must live inside the struct and not point into argv.
command_line parse(std::vector<std::string> args) {
    std::vector<char*> argv;
    // Stands in argv[0], which the parser has to skip: taken as a bare argument it would become
    // the ROM archive, and the row with a lone --rom, which expects an empty rom, would fail.
    static std::string prog = "vashmere";
    argv.push_back(prog.data());
    // By reference, since data() of a loop copy would dangle after its turn. args is not resized
    // afterwards, so the pointers hold through the parse.
    for (auto& a : args) argv.push_back(a.data());
    command_line cli;
    // Defaults go in before the parse, because a field whose option is absent or refused is read
    // as well: fullscreen must come out as -1 for an empty command line.
    command_line_defaults(&cli);
    // The list has no null pointer after its last entry, unlike main's argv, so the parser may go
    // by the count alone.
    command_line_parse(&cli, int(argv.size()), argv.data());
    return cli;
}

}  // namespace

// A --rom beats a bare argument on either side of it. Between two bare arguments the first wins,
// between two --rom the last. An unknown option takes no value with it, so the a.zip after --bogus
// is still the archive.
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
    // The height would do, but 300 is below the least width of 320, and one bad side refuses the
    // whole size.
    w = parse({"--window", "300x900"});
    EXPECT_EQ(w.window_w, 0);
    w = parse({"--window", "1280x800"});
    EXPECT_EQ(w.window_w, 1280);
    EXPECT_EQ(w.window_h, 800);
    // Quarter turns wrap at four: 5 leaves 1.
    EXPECT_EQ(parse({"--rotate", "5"}).rotate, 1);
    // The result is also what no --rotate gives, so this line alone cannot tell refused from
    // absent; the notice checked further down does.
    EXPECT_EQ(parse({"--rotate", "-1"}).rotate, -1);
    EXPECT_EQ(parse({"--frames", "600"}).frames, 600);
    EXPECT_EQ(parse({"--frames", "-4"}).frames, 0);
    EXPECT_EQ(parse({"--fullscreen"}).fullscreen, 1);
    EXPECT_EQ(parse({"--fullscreen", "--windowed"}).fullscreen, 0);
    // Three states: -1 when neither switch is given, 0 for windowed, 1 for fullscreen.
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
    // Three unknown options, then --frames, which has no argument left to take. The 2 after
    // --scale is used up as its value and a.zip as the archive, so neither is counted.
    ASSERT_EQ(c.ignored_count, 4);
    EXPECT_STREQ(c.ignored[0], "ignoring unknown option: --fulscreen");
    EXPECT_STREQ(c.ignored[1], "ignoring unknown option: -x");
    EXPECT_STREQ(c.ignored[2], "ignoring unknown option: --frobnicate=3");
    EXPECT_STREQ(c.ignored[3], "--frames needs a value; ignoring it") << "named as the known option it is";
    EXPECT_EQ(c.scale, 2) << "what was understood still counts";
    EXPECT_STREQ(c.rom, "a.zip");
    EXPECT_EQ(parse({"--rom", "a.zip", "--windowed"}).ignored_count, 0);
    // Past the kept ones only counted.
    std::vector<std::string> many(40, "--bogus");
    // The count goes on past the last kept text, so code that walks ignored must stop at
    // max_ignored and not at ignored_count.
    command_line m = parse(many);
    EXPECT_EQ(m.ignored_count, 40);
    EXPECT_STREQ(m.ignored[command_line::max_ignored - 1], "ignoring unknown option: --bogus");
}

// A value an option refuses leaves what it sets as the option's absence
// would, and says why, once.
TEST(app_cmdline, refused_values_change_nothing_and_say_why) {
    // Each row yields exactly one notice. A number too big for its type, as in 99999999999x600, is
    // reported as too large and not as malformed, while trailing characters, as in 800x600junk,
    // make the whole value malformed. For the 3000-byte path the notice leaves the path out.
    struct row {
        std::vector<std::string> args;
        const char* notice;
    } rows[] = {
        {{"--scale", "abc"}, "ignoring --scale abc: not a number above 0"},
        {{"--scale", "0"}, "ignoring --scale 0: not a number above 0"},
        {{"--scale", "--fullscreen"},
         "ignoring --scale --fullscreen: not a number above 0; the option after it was taken as its value"},
        {{"--window", "10x10"}, "ignoring --window 10x10: smaller than 320x240"},
        {{"--window", "800x"}, "ignoring --window 800x: not a size WxH"},
        {{"--window", "20000x900"}, "ignoring --window 20000x900: larger than 16384x16384"},
        {{"--window", "800x600junk"}, "ignoring --window 800x600junk: not a size WxH"},
        {{"--window", "800 600"}, "ignoring --window 800 600: not a size WxH"},
        {{"--window", "99999999999x600"}, "ignoring --window 99999999999x600: larger than 16384x16384"},
        {{"--window", "800x99999999999"}, "ignoring --window 800x99999999999: larger than 16384x16384"},
        {{"--scale", "2x"}, "ignoring --scale 2x: not a number above 0"},
        {{"--frames", "10k"}, "ignoring --frames 10k: not a number above 0"},
        {{"--rotate", "1.5"}, "ignoring --rotate 1.5: not a number of 0 or more"},
        {{"--frames", "abc"}, "ignoring --frames abc: not a number above 0"},
        {{"--frames", "-4"}, "ignoring --frames -4: not a number above 0"},
        {{"--rotate", "-1"}, "ignoring --rotate -1: not a number of 0 or more"},
        {{"a.zip", "b.zip"}, "ignoring b.zip: the ROM archive is already a.zip"},
        {{"--rom", "a.zip", "b.zip"}, "ignoring b.zip: the ROM archive is already a.zip"},
        {{"--rom"}, "--rom needs a value; ignoring it"},
        {{"--state"}, "--state needs a value; ignoring it"},
        {{"--rom", std::string(3000, 'r')}, "ignoring --rom: the path is longer than 2047 bytes"},
        {{"--help", "--bogus"}, "ignoring unknown option: --bogus"},
    };
    // The baseline is parsed, not written out, so the checks below follow the defaults if these
    // change.
    const command_line none = parse({});
    for (const row& r : rows) {
        command_line c = parse(r.args);
        // Stops the test at the first wrong count, as ignored[0] says nothing useful without a
        // notice. rom is not compared below, because some rows rightly set it.
        ASSERT_EQ(c.ignored_count, 1) << r.notice;
        EXPECT_STREQ(c.ignored[0], r.notice);
        EXPECT_EQ(c.scale, none.scale) << r.notice;
        EXPECT_EQ(c.window_w, none.window_w) << r.notice;
        EXPECT_EQ(c.window_h, none.window_h) << r.notice;
        EXPECT_EQ(c.frames, none.frames) << r.notice;
        EXPECT_EQ(c.rotate, none.rotate) << r.notice;
        EXPECT_EQ(c.fullscreen, none.fullscreen) << "an option taken as a value does not count: " << r.notice;
        EXPECT_STREQ(c.state, "") << r.notice;
    }
    // Beside each refused form, one the option takes, said nowhere.
    struct taken {
        std::vector<std::string> args;
        // A pointer to member lets one table check different fields; --window appears once for its
        // width and once for its height. The 16384 row shows that the upper limit itself is
        // accepted.
        int32_t command_line::*field;
        int32_t value;
    } good[] = {
        {{"--scale", "2"}, &command_line::scale, 2},
        {{"--frames", "10"}, &command_line::frames, 10},
        {{"--rotate", "3"}, &command_line::rotate, 3},
        {{"--window", "800x600"}, &command_line::window_w, 800},
        {{"--window", "800x600"}, &command_line::window_h, 600},
        {{"--window", "16384x16384"}, &command_line::window_h, 16384},
    };
    for (const taken& t : good) {
        const command_line c = parse(t.args);
        EXPECT_EQ(c.ignored_count, 0) << t.args[0] << " " << t.args[1] << ": " << c.ignored[0];
        EXPECT_EQ(c.*t.field, t.value) << t.args[0] << " " << t.args[1];
    }
    // Parsing does not stop at --help: the option after it is still read and noted.
    EXPECT_EQ(parse({"--help", "--bogus"}).help, 1) << "the usage text still comes";
    // The reverse order, --rom first and then a bare name, does give a notice.
    EXPECT_EQ(parse({"b.zip", "--rom", "a.zip"}).ignored_count, 0) << "a later --rom replaces the bare one";
}

// An option given where a file's name is wanted is the user's next option:
// said, taken as the value (as for a number option), and neither file nor
// option is used.
TEST(app_cmdline, an_option_given_as_a_file_s_name_is_said_and_ignored) {
    struct row {
        std::vector<std::string> args;
        char command_line::*field;
        const char* notice;
    } rows[] = {
        {{"--profile", "--fullscreen"}, nullptr,
         "ignoring --profile --fullscreen: not a file name; the option after it was taken as its value"},
        {{"--state", "--no-menu"}, nullptr,
         "ignoring --state --no-menu: not a file name; the option after it was taken as its value"},
        {{"--screenshot", "--frames"}, nullptr,
         "ignoring --screenshot --frames: not a file name; the option after it was taken as its value"},
        {{"--rom", "--windowed"}, nullptr,
         "ignoring --rom --windowed: not a file name; the option after it was taken as its value"},
    };
    for (const row& r : rows) {
        const command_line c = parse(r.args);
        // One notice also proves that the second option was consumed. Read on its own, the
        // --frames after --screenshot would be last on the line and add a notice about its missing
        // value.
        ASSERT_EQ(c.ignored_count, 1) << r.notice;
        EXPECT_STREQ(c.ignored[0], r.notice);
        EXPECT_STREQ(c.profile, "");
        EXPECT_STREQ(c.state, "");
        EXPECT_STREQ(c.screenshot, "");
        EXPECT_STREQ(c.rom, "");
        EXPECT_EQ(c.fullscreen, -1) << r.notice;
        EXPECT_EQ(c.no_menu, 0) << r.notice;
    }
    // A later bare argument is still the ROM archive; a file named like no option is taken.
    command_line c = parse({"--rom", "--windowed", "a.zip"});
    // A refused --rom leaves the archive unset, so the bare name can still fill it.
    EXPECT_STREQ(c.rom, "a.zip");
    c = parse({"--profile", "-my.json"});
    // A leading dash alone does not refuse a file name.
    EXPECT_STREQ(c.profile, "-my.json");
    EXPECT_EQ(c.ignored_count, 0);
}

// A rotation past three quarter turns is used as its remainder, and said.
TEST(app_cmdline, a_rotation_past_three_is_said_with_the_turn_used) {
    struct row {
        const char* value;
        int32_t rotate;
        const char* notice;  // or null
    } rows[] = {
        {"3", 3, nullptr},
        {"0", 0, nullptr},
        {"4", 0, "--rotate 4 is outside 0-3; using 0, the same turn"},
        {"5", 1, "--rotate 5 is outside 0-3; using 1, the same turn"},
        {"2147483647", 3, "--rotate 2147483647 is outside 0-3; using 3, the same turn"},
    };
    // The largest value is 4 x 536870911 + 3, hence 3. Unlike a refused value, one past three
    // still sets rotate, yet its notice shares the ignored list and its count.
    for (const row& r : rows) {
        const command_line c = parse({"--rotate", r.value});
        EXPECT_EQ(c.rotate, r.rotate) << r.value;
        ASSERT_EQ(c.ignored_count, r.notice ? 1 : 0) << r.value;
        if (r.notice) {
            EXPECT_STREQ(c.ignored[0], r.notice);
        }
    }
}
