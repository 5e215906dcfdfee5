// The command line of the program.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/app/command_line.h"
#include "frontend/platform/log.h"
#include "frontend/platform/text.h"

void command_line_defaults(command_line* cli) {
    std::memset(cli, 0, sizeof *cli);
    cli->fullscreen = -1;
    cli->rotate = -1;
}

// The whole argument is the number: "2x" is a mistyped value, not a 2.
static bool parse_whole_int(const char* text, int32_t* out) {
    const char* end = parse_int32(text, out);
    return end && *end == '\0';
}

// One line for the log, kept in order: an argument that does nothing must not
// do so silently.
static void note_ignored(command_line* cli, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void note_ignored(command_line* cli, const char* format, ...) {
    if (cli->ignored_count < command_line::max_ignored) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(cli->ignored[cli->ignored_count], sizeof cli->ignored[0], format, args);
        va_end(args);
    }
    cli->ignored_count++;
}

// Whether an argument is one of the options the program knows.
static bool known_option(const char* a) {
    static const char* const names[] = {"--rom",     "--fullscreen", "--windowed", "--scale",  "--window",
                                        "--portable", "--profile",   "--state",    "--no-menu", "--rotate",
                                        "--frames",  "--screenshot", "--help",     "-h"};
    for (const char* n : names)
        if (!std::strcmp(a, n)) return true;
    return false;
}

// A value refused: said with what was wanted, and, when the value was itself
// an option the user meant on its own, that it was taken as the value.
static void refuse_value(command_line* cli, const char* option, const char* value, const char* wanted) {
    note_ignored(cli, "ignoring %s %.60s: %s%s%s", option, value, wanted, known_option(value) ? "; " : "",
                 known_option(value) ? "the option after it was taken as its value" : "");
}

namespace {
// The options whose value is a number, and the least value each takes.
struct number_option {
    const char* name;
    int32_t command_line::*field;
    int32_t least;
    const char* wanted;
};
const number_option number_options[] = {
    {"--scale", &command_line::scale, 1, "not a number above 0"},
    {"--rotate", &command_line::rotate, 0, "not a number of 0 or more"},
    {"--frames", &command_line::frames, 1, "not a number above 0"},
};
// The options whose value is a path.
struct path_option {
    const char* name;
    char (command_line::*field)[fe_path_max];
};
const path_option path_options[] = {
    {"--profile", &command_line::profile},
    {"--state", &command_line::state},
    {"--screenshot", &command_line::screenshot},
};
}  // namespace

// A path that does not fit is dropped: a cut path could name another file.
// A value that is itself one of the options ("--profile --fullscreen") is the
// user's next option, not a file's name: refused and said, as a number
// option refuses one.
static bool take_path(command_line* cli, char* field, const char* option, const char* value) {
    if (known_option(value)) {
        field[0] = 0;
        refuse_value(cli, option, value, "not a file name");
        return false;
    }
    if (str_copy(field, fe_path_max, value)) return true;
    field[0] = 0;
    note_ignored(cli, "ignoring %s: the path is longer than %zu bytes", option, fe_path_max - 1);
    return false;
}

// The window size: two whole numbers either side of an 'x', at least the
// smallest window. Each half goes through the checked parser, so a number past
// the 32-bit range is held at its end and refused as too large.
static void take_window(command_line* cli, const char* v) {
    int32_t w = 0, h = 0;
    const char* x = parse_int32(v, &w);
    if (!x || *x != 'x' || !parse_whole_int(x + 1, &h)) {
        refuse_value(cli, "--window", v, "not a size WxH");
    } else if (w < 320 || h < 240) {
        refuse_value(cli, "--window", v, "smaller than 320x240");
    } else if (w > 16384 || h > 16384) {
        refuse_value(cli, "--window", v, "larger than 16384x16384");
    } else {
        cli->window_w = w;
        cli->window_h = h;
    }
}

void command_line_parse(command_line* cli, int argc, char** argv) {
    bool rom_from_option = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!a) continue;
        bool has_value = i + 1 < argc && argv[i + 1];
        auto value = [&]() -> const char* {
            if (has_value) return argv[++i];
            note_ignored(cli, "%s needs a value; ignoring it", a);
            return nullptr;
        };
        const number_option* number = nullptr;
        for (const number_option& o : number_options)
            if (!std::strcmp(a, o.name)) number = &o;
        const path_option* path = nullptr;
        for (const path_option& o : path_options)
            if (!std::strcmp(a, o.name)) path = &o;
        if (number) {
            int32_t n = 0;
            if (const char* v = value()) {
                if (parse_whole_int(v, &n) && n >= number->least) cli->*number->field = n;
                else refuse_value(cli, a, v, number->wanted);
                // A rotation past three quarter turns is the same turn as its
                // remainder; used so, and said, since 5 was hardly meant.
                if (number->field == &command_line::rotate && cli->rotate > 3)
                    note_ignored(cli, "--rotate %d is outside 0-3; using %d, the same turn", int(cli->rotate),
                                 int(cli->rotate & 3));
            }
        } else if (path) {
            if (const char* v = value()) take_path(cli, cli->*path->field, a, v);
        } else if (!std::strcmp(a, "--rom")) {
            if (const char* v = value(); v && take_path(cli, cli->rom, a, v)) rom_from_option = true;
        } else if (!std::strcmp(a, "--fullscreen")) {
            cli->fullscreen = 1;
        } else if (!std::strcmp(a, "--windowed")) {
            cli->fullscreen = 0;
        } else if (!std::strcmp(a, "--window")) {
            if (const char* v = value()) take_window(cli, v);
        } else if (!std::strcmp(a, "--portable")) {
            cli->portable = 1;
        } else if (!std::strcmp(a, "--no-menu")) {
            cli->no_menu = 1;
        } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            // The rest is still read, only for what it would ignore: the usage
            // text comes with the same warnings as a run.
            cli->help = 1;
        } else if (a[0] == '-') {
            note_ignored(cli, "ignoring unknown option: %.100s", a);
        } else if (!cli->rom[0] && !rom_from_option) {
            take_path(cli, cli->rom, "the ROM archive", a);
        } else {
            note_ignored(cli, "ignoring %.60s: the ROM archive is already %.60s", a, cli->rom);
        }
    }
    if (cli->rotate >= 0) cli->rotate &= 3;
}

void command_line_report_ignored(const command_line* cli) {
    const int kept = cli->ignored_count < command_line::max_ignored ? cli->ignored_count : command_line::max_ignored;
    for (int i = 0; i < kept; i++) log_printf("%s", cli->ignored[i]);
    if (cli->ignored_count > kept)
        log_printf("ignoring %d more argument(s) that would do nothing", int(cli->ignored_count - kept));
}

void usage_print(const char* program, const char* rom_archive) {
    std::printf("%s\n", program ? program : "");
    std::printf("  --rom PATH        ROM archive (%s)\n", rom_archive ? rom_archive : "");
    std::printf("  --fullscreen      start fullscreen\n");
    std::printf("  --windowed        start in a window\n");
    std::printf("  --scale N         window size multiple\n");
    std::printf("  --window WxH      exact window size (e.g. 1280x800 to preview Steam Deck)\n");
    std::printf("  --portable        keep settings and saves beside the executable\n");
    std::printf("  --state FILE      load a save-state file at start\n");
    std::printf("  --no-menu         start the game immediately\n");
    std::printf("  --rotate N        picture rotation in quarter turns (0-3; default: original)\n");
    std::printf("  --frames N        quit after N frames (automated checks)\n");
    std::printf("  --screenshot FILE write a PNG of the last frame at exit\n");
    std::printf("  --profile FILE    use this game profile (JSON) instead of profiles/<id>.json\n");
}
