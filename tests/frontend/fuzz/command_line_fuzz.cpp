// libFuzzer target on the command line: the input is split at NUL bytes into the
// arguments (after the program name) and parsed. Every path must end inside its
// buffer and every number must lie in the range the program accepts.
// On an empty corpus folder the target writes command lines as seeds.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/app/command_line.h"
#include "frontend/platform/log.h"
#include "tests/fuzz_support.h"

namespace {

constexpr const char* target = "command_line_fuzz";

template <size_t N>
void expect_ended(const char (&text)[N], const char* what) {
    if (!std::memchr(text, 0, N)) fuzz::fail(target, std::string(what) + " is not ended inside its buffer");
}

void seed(const fuzz::seed_writer& seeds, const char* name, const std::vector<std::string>& args) {
    std::string bytes;
    for (const std::string& a : args) {
        bytes += a;
        bytes += '\0';
    }
    seeds.write(name, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    log_to_stderr(false);  // no line per input: the run\'s report stays readable
    const fuzz::seed_writer seeds(*argc, *argv);
    seed(seeds, "all_options", {"--rom", "a/vashmere.zip", "--fullscreen", "--windowed", "--scale", "3", "--window",
                                "1280x800", "--portable", "--profile", "p.json", "--state", "s.fest", "--no-menu",
                                "--rotate", "1", "--frames", "600", "--screenshot", "shot.png"});
    seed(seeds, "bare_rom_and_junk", {"vashmere.zip", "--scale", "-4", "--window", "10x10", "--rotate", "x", "-q",
                                      "second.zip", "--frames"});
    seed(seeds, "help", {"--rom", std::string(3000, 'r'), "-h", "--scale", "2"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Arguments are NUL-ended texts; the last one ends at the input's end.
    std::vector<std::string> texts;
    texts.emplace_back("vashmere");
    size_t start = 0;
    for (size_t i = 0; i <= size; i++) {
        if (i == size || data[i] == 0) {
            if (i > start || i < size) texts.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
            start = i + 1;
        }
    }
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);

    static command_line cli;
    command_line_defaults(&cli);
    command_line_parse(&cli, int(texts.size()), argv.data());
    expect_ended(cli.rom, "--rom");
    expect_ended(cli.profile, "--profile");
    expect_ended(cli.state, "--state");
    expect_ended(cli.screenshot, "--screenshot");
    if (cli.fullscreen < -1 || cli.fullscreen > 1) fuzz::fail(target, "fullscreen override out of range");
    if (cli.scale < 0) fuzz::fail(target, "scale out of range");  // any whole positive scale, 0 for none
    if (cli.rotate < -1 || cli.rotate > 3) fuzz::fail(target, "rotation out of range");
    if (cli.frames < 0) fuzz::fail(target, "negative frame count");
    const bool no_window = cli.window_w == 0 && cli.window_h == 0;
    const bool window = cli.window_w >= 320 && cli.window_h >= 240 && cli.window_w <= 16384 && cli.window_h <= 16384;
    if (!no_window && !window) fuzz::fail(target, "window size out of range");
    return 0;
}
