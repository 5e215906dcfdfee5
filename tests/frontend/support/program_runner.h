// Helpers of the tests that run the built program: a ROM set of an idle
// program, built once per process, and a headless run under a timeout.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/romset_builder/romset_builder.h"

namespace program_runner {

inline std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A main-CPU program that waits in a loop with every vector on an RTE.
inline std::vector<uint8_t> idle_program() {
    std::vector<uint8_t> p(0x420, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) p[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put32(0, 0x0041FFF0);
    put32(4, 0x00000400);
    for (size_t v = 8; v < 0x400; v += 4) put32(v, 0x00000410);
    p[0x400] = 0x60;  // bra.s *
    p[0x401] = 0xFE;
    p[0x410] = 0x4E;  // rte
    p[0x411] = 0x73;
    return p;
}

// The idle set, built once per process and removed when the process that built
// it ends: a forked child that leaves through exit() runs this destructor too,
// and must not take the set from under its parent's later tests.
inline std::string idle_set() {
    struct built_set {
        std::string path;
        pid_t owner = 0;
        ~built_set() {
            std::error_code ec;
            if (!path.empty() && owner == ::getpid()) std::filesystem::remove(path, ec);
        }
    };
    static built_set set;
    if (!set.path.empty()) return set.path;
    std::error_code ec;
    std::filesystem::create_directories(FE_PROGRAM_SET_DIR, ec);
    std::string zip = std::string(FE_PROGRAM_SET_DIR) + "/idle-" + std::to_string(::getpid()) + ".zip";
    std::string err;
    std::vector<uint8_t> sound = {0x00, 0x00, 0xFF, 0xF0, 0x00, 0xC0, 0x00, 0x10, 0x4E, 0x71, 0x60, 0xFE};
    EXPECT_TRUE(romset::build_program_set(zip, idle_program(), sound, err)) << err;
    set.path = zip;
    set.owner = ::getpid();
    return set.path;
}

struct run_result {
    int exit_code;
    std::string output;
};

// Runs the program with HOME in `home`, offscreen video and dummy audio,
// ended by a timeout after 60 seconds at most. Leak checking is off in the
// child: the video libraries SDL loads and unloads at SDL_Quit leave
// allocations that can no longer be traced to any module; the program's own
// allocations are leak-checked by the in-process tests.
// Runs a command line in a folder with HOME set, headless, under the timeout.
inline run_result run_command(const std::string& cwd, const std::string& home, const std::string& command,
                              const std::string& env = "") {
    std::string cmd = "cd '" + cwd + "' && env -u USERPROFILE -u XDG_DATA_HOME HOME='" + home +
                      "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " + env +
                      " timeout 60 " + command + " 2>&1";
    run_result r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline run_result run_program(const std::string& home, const std::string& args, const std::string& env = "") {
    return run_command(home, home, std::string("'") + FE_PROGRAM_PATH + "' " + args, env);
}

inline std::string data_dir(const std::string& home) { return home + "/.local/share/Brindlewood/Vashmere"; }

}  // namespace program_runner
