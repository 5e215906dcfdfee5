// The command line of the program.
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

static bool parse_whole_int(const char* text, int32_t* out) {
    const char* end = parse_int32(text, out);
    return end && end != text;
}

static void note_ignored(command_line* cli, const char* option, const char* why) {
    if (cli->ignored_count < command_line::max_ignored)
        std::snprintf(cli->ignored[cli->ignored_count], sizeof cli->ignored[0], "%.100s%s", option, why);
    cli->ignored_count++;
}

void command_line_parse(command_line* cli, int argc, char** argv) {
    bool rom_from_option = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!a) continue;
        bool has_value = i + 1 < argc && argv[i + 1];
        auto value = [&]() -> const char* {
            if (has_value) return argv[++i];
            note_ignored(cli, a, " (it needs a value)");
            return nullptr;
        };
        if (!std::strcmp(a, "--rom")) {
            if (const char* v = value()) {
                // A path that does not fit is dropped: a cut path could name another file.
                if (str_copy(cli->rom, sizeof cli->rom, v)) rom_from_option = true;
                else cli->rom[0] = 0;
            }
        } else if (!std::strcmp(a, "--fullscreen")) {
            cli->fullscreen = 1;
        } else if (!std::strcmp(a, "--windowed")) {
            cli->fullscreen = 0;
        } else if (!std::strcmp(a, "--scale")) {
            int32_t n = 0;
            if (const char* v = value(); v && parse_whole_int(v, &n) && n > 0) cli->scale = n;
        } else if (!std::strcmp(a, "--window")) {
            if (const char* v = value()) {
                int w = 0, h = 0;
                if (std::sscanf(v, "%dx%d", &w, &h) == 2 && w >= 320 && h >= 240 && w <= 16384 && h <= 16384) {
                    cli->window_w = w;
                    cli->window_h = h;
                }
            }
        } else if (!std::strcmp(a, "--portable")) {
            cli->portable = 1;
        } else if (!std::strcmp(a, "--profile")) {
            if (const char* v = value())
                if (!str_copy(cli->profile, sizeof cli->profile, v)) cli->profile[0] = 0;
        } else if (!std::strcmp(a, "--state")) {
            if (const char* v = value())
                if (!str_copy(cli->state, sizeof cli->state, v)) cli->state[0] = 0;
        } else if (!std::strcmp(a, "--no-menu")) {
            cli->no_menu = 1;
        } else if (!std::strcmp(a, "--rotate")) {
            int32_t n = 0;
            if (const char* v = value(); v && parse_whole_int(v, &n) && n >= 0) cli->rotate = n & 3;
        } else if (!std::strcmp(a, "--frames")) {
            int32_t n = 0;
            if (const char* v = value(); v && parse_whole_int(v, &n) && n > 0) cli->frames = n;
        } else if (!std::strcmp(a, "--screenshot")) {
            if (const char* v = value())
                if (!str_copy(cli->screenshot, sizeof cli->screenshot, v)) cli->screenshot[0] = 0;
        } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            cli->help = 1;
            return;
        } else if (a[0] == '-') {
            note_ignored(cli, a, "");
        } else if (!cli->rom[0] && !rom_from_option) {
            if (!str_copy(cli->rom, sizeof cli->rom, a)) cli->rom[0] = 0;
        }
    }
}

void command_line_report_ignored(const command_line* cli) {
    const int kept = cli->ignored_count < command_line::max_ignored ? cli->ignored_count : command_line::max_ignored;
    for (int i = 0; i < kept; i++) log_printf("ignoring unknown option: %s", cli->ignored[i]);
    if (cli->ignored_count > kept)
        log_printf("ignoring unknown option: %d more", int(cli->ignored_count - kept));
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
