// The program's command line: what each option asks for, read once at start.
#pragma once
#include <cstdint>

#include "frontend/platform/paths.h"

struct command_line {
    char rom[fe_path_max];  // empty: none given
    int32_t fullscreen;     // -1 no override, 0 windowed, 1 fullscreen
    int32_t scale;          // 0 none
    int32_t window_w, window_h;  // 0 none
    int32_t portable;
    char profile[fe_path_max];
    char state[fe_path_max];
    int32_t no_menu;
    int32_t rotate;  // -1 none
    int32_t frames;  // 0 none
    char screenshot[fe_path_max];
    int32_t help;
    // What the command line asked for that does nothing, or not as given, one
    // notice each, in order, for the log once it is open: unknown options, a
    // value an option refuses (an option given as a file's name too), an
    // option missing its value, a second ROM archive, a rotation past 3 (used
    // as its remainder). A mistyped argument must not silently do nothing.
    static constexpr int max_ignored = 16;
    char ignored[max_ignored][192];
    int32_t ignored_count;
};

// No option given: no overrides (fullscreen and rotate -1), everything else 0.
void command_line_defaults(command_line* cli);
// Reads the arguments after the program name. A bare argument is the ROM
// path unless one is set; an option that takes a value takes the next
// argument when there is one. Unknown options, refused values, options
// missing their value and further bare arguments change nothing and are kept
// in `ignored`; --help or -h sets help (the rest is read for its notices only).
void command_line_parse(command_line* cli, int argc, char** argv);
// Each notice of `ignored` as one line on standard error and in the log:
// "ignoring unknown option: %s", "ignoring --scale abc: not a number above 0",
// "--rom needs a value; ignoring it", "ignoring b.zip: the ROM archive is already a.zip",
// "--rotate 5 is outside 0-3; using 1, the same turn".
void command_line_report_ignored(const command_line* cli);
// The usage text (program path, expected archive name).
void usage_print(const char* program, const char* rom_archive);
