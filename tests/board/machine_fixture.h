// Helpers of the machine tests: assembled test programs, ROM sets built around them
// (once per program and test binary), and started machines.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/w5_machine.h"
#include "tools/romset_builder/romset_builder.h"

namespace board_test {

inline std::string prog_path(const std::string& name) { return std::string(BOARD_PROG_DIR) + "/" + name + ".bin"; }

inline std::vector<uint8_t> program_image(const std::string& name) {
    std::vector<uint8_t> bytes;
    std::string err;
    EXPECT_TRUE(romset::read_file(prog_path(name), bytes, err)) << err;
    return bytes;
}

// A sound program whose reset vectors are recognisable: stack 0x0000FFF0, PC 0x00C00010.
inline std::vector<uint8_t> sound_image() {
    return {0x00, 0x00, 0xFF, 0xF0, 0x00, 0xC0, 0x00, 0x10, 0x4E, 0x71, 0x60, 0xFE};
}

inline std::string set_path(const std::string& name) { return std::string(BOARD_ROMSET_DIR) + "/" + name + ".zip"; }

// Builds the set around the program (unless an up-to-date one is there from an
// earlier test process) and loads it through the machine's loader.
inline bool build_and_load(const std::string& name, w5_machine& m, std::string& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(BOARD_ROMSET_DIR, ec);
    const std::string zip = set_path(name);
    const bool fresh = fs::exists(zip, ec) && fs::last_write_time(zip, ec) >= fs::last_write_time(prog_path(name), ec);
    if (!fresh) {
        romset::content c;
        c.program = program_image(name);
        c.sound_program = sound_image();
        c.fill = romset::fill_kind::zero;
        // Tests run in parallel processes: build under a name of our own, then rename.
        const std::string tmp = zip + ".tmp" + std::to_string(::getpid());
        if (!romset::build_set(tmp, c, err)) return false;
        fs::rename(tmp, zip, ec);
        if (ec) {
            err = "cannot rename " + tmp + ": " + ec.message();
            return false;
        }
    }
    return m.load_roms(zip.c_str(), err);
}

// The regions of the set built around a program, assembled once per test process.
// The graphics regions are dropped: the board tests do not draw, and the video
// starts much faster without them.
inline const rom_regions& regions_for(const std::string& name) {
    static std::map<std::string, std::unique_ptr<rom_regions>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return *it->second;
    auto loader = std::make_unique<w5_machine>();
    std::string err;
    const bool ok = build_and_load(name, *loader, err);
    EXPECT_TRUE(ok) << err;
    auto regions = std::make_unique<rom_regions>(std::move(loader->rom_regions));
    loader.reset();
    regions->sprite_gfx = {};
    regions->sprite_gfx_hi = {};
    regions->tile_gfx = {};
    regions->tile_gfx_hi = {};
    return *(cache[name] = std::move(regions));
}

inline std::unique_ptr<w5_machine> started_machine(const std::string& name) {
    const rom_regions& r = regions_for(name);
    auto m = std::make_unique<w5_machine>();
    m->rom_regions = r;
    m->start();
    return m;
}

inline void run_frames(w5_machine& m, int n) {
    for (int i = 0; i < n; i++) m.run_frame();
}

inline std::vector<uint8_t> saved(const w5_machine& m) {
    std::vector<uint8_t> blob;
    m.save_state(blob);
    return blob;
}

inline mv::emu_time_t frames_time(int64_t n) {
    const __int128 as = (__int128)n * w5_machine::frame_period_as;
    return mv::emu_time_t{int32_t(as / mv::attoseconds_per_second), int64_t(as % mv::attoseconds_per_second)};
}

}  // namespace board_test

namespace mv {
inline void PrintTo(const emu_time_t& t, std::ostream* os) { *os << "(" << t.seconds << " s, " << t.attoseconds << " as)"; }
}  // namespace mv
