// The command line's numeric values at the ends of what each takes: --window
// on each axis, --scale and --frames at their least, --rotate on every quarter
// turn and past them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/app/command_line.h"

namespace {

// Each call starts from the defaults, so no value carries over from one row to the next. The
// arguments are taken by value because argv needs writable characters, and its pointers hold only
// while args lives, until the return.
command_line parse_args(std::vector<std::string> args) {
    static std::string program = "vashmere";
    std::vector<char*> argv = {program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    command_line cli;
    command_line_defaults(&cli);
    command_line_parse(&cli, int(argv.size()), argv.data());
    return cli;
}

TEST(command_line_edges, window_sizes_at_both_ends_of_each_axis) {
    struct row {
        const char* size;
        int w, h;  // 0, 0: refused
    };
    // Each axis is held to its own range, 320 to 16384 across and 240 to 16384 down, both ends
    // included. So 240x320 is refused for its width alone, and one bad axis leaves both sizes at
    // 0.
    const row rows[] = {
        {"320x240", 320, 240},       {"319x240", 0, 0},         {"320x239", 0, 0},
        {"320x16384", 320, 16384},   {"16384x240", 16384, 240}, {"16384x16384", 16384, 16384},
        {"16385x240", 0, 0},         {"320x16385", 0, 0},       {"240x320", 0, 0},
        {"16385x16384", 0, 0},       {"16384x16385", 0, 0},
    };
    for (const row& r : rows) {
        const command_line c = parse_args({"--window", r.size});
        EXPECT_EQ(c.window_w, r.w) << r.size;
        EXPECT_EQ(c.window_h, r.h) << r.size;
        // A zero width marks a refused row: 319x240 must be counted as one ignored argument,
        // 320x240 as none.
        EXPECT_EQ(c.ignored_count, r.w ? 0 : 1) << r.size;
    }
}

TEST(command_line_edges, numbers_at_their_least_and_every_quarter_turn) {
    struct row {
        const char* option;
        const char* value;
        int32_t command_line::*field;
        int32_t want;  // the default where the value is refused
    };
    // Turns past 3 wrap by four, so 4 gives 0 and 7 gives 3, while -1 does not wrap to 3.
    const row rows[] = {
        {"--scale", "1", &command_line::scale, 1},    {"--scale", "0", &command_line::scale, 0},
        {"--scale", "-1", &command_line::scale, 0},   {"--frames", "1", &command_line::frames, 1},
        {"--frames", "0", &command_line::frames, 0},  {"--rotate", "0", &command_line::rotate, 0},
        {"--rotate", "1", &command_line::rotate, 1},  {"--rotate", "2", &command_line::rotate, 2},
        {"--rotate", "3", &command_line::rotate, 3},  {"--rotate", "4", &command_line::rotate, 0},
        {"--rotate", "7", &command_line::rotate, 3},  {"--rotate", "-1", &command_line::rotate, -1},
    };
    for (const row& r : rows) EXPECT_EQ(parse_args({r.option, r.value}).*r.field, r.want) << r.option << " " << r.value;
}

}  // namespace
