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
    // Options not understood (or missing their value), in order, for one
    // line each once the log is open: a mistyped option must not silently
    // do nothing.
    static constexpr int max_ignored = 16;
    char ignored[max_ignored][128];
    int32_t ignored_count;
};

// No option given: no overrides (fullscreen and rotate -1), everything else 0.
void command_line_defaults(command_line* cli);
// Reads the arguments after the program name. A bare argument is the ROM
// path; unknown options, and options that miss their value, are ignored and
// kept in `ignored`; --help or -h sets help and ends the read.
void command_line_parse(command_line* cli, int argc, char** argv);
// One line "ignoring unknown option: %s" per ignored option, on standard
// error and in the log.
void command_line_report_ignored(const command_line* cli);
// The usage text (program path, expected archive name).
void usage_print(const char* program, const char* rom_archive);
