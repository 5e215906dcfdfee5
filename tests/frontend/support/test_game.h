// A small stand-in game for the main-loop tests: the descriptor of Vashmere
// (inputs, picture, timing, watches) with hooks that run in microseconds. Its
// "ROM set" is any regular file that begins with "TESTROM"; a frame draws a
// moving pattern and counts; the machine state is the frame counter. Only
// one instance exists per process, like the real adapter's machine.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/game/game_descriptor.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/support/temp_folder.h"

namespace test_game {

struct machine_state {
    bool loaded = false;
    uint32_t frames = 0;   // frames run since the last reset
    uint32_t inputs = 0;   // the last input word
    uint8_t nvram[128] = {};
    bool nvram_dirty = false;
    int resets = 0, loads = 0;
};
inline machine_state machine;

inline bool is_rom(const char* path, char* err, size_t err_size) {
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::snprintf(err, err_size, "Cannot open \"%s\" as a zip archive.", path ? path : "");
        return false;
    }
    std::string head = get(path).substr(0, 7);
    if (head != "TESTROM") {
        std::snprintf(err, err_size, "%s is not a test ROM set.", path);
        return false;
    }
    return true;
}

inline const game_descriptor& descriptor() {
    static game_descriptor g = [] {
        game_descriptor d = vashmere_game;
        d.check_rom = [](const char* path, char* err, size_t n) { return is_rom(path, err, n); };
        d.load_rom = [](const char* path, char* err, size_t n) {
            machine = machine_state{};
            if (!is_rom(path, err, n)) return false;
            machine.loaded = true;
            machine.loads++;
            std::memset(machine.nvram, 0xFF, sizeof machine.nvram);
            return true;
        };
        d.unload = [] { machine.loaded = false; };
        d.reset = [] {
            machine.frames = 0;
            machine.resets++;
        };
        d.set_dips = [](const uint16_t*) {};
        d.set_inputs = [](uint32_t w) { machine.inputs = w; };
        d.run_frame = [](int16_t* samples, int* frames, char*, size_t) {
            machine.frames++;
            for (int i = 0; i < 2 * 490; i++) samples[i] = 0;
            if (frames) *frames = 490;
            if (machine.frames == 30) {
                machine.nvram[0] = 0x12;  // the game writes its EEPROM once
                machine.nvram_dirty = true;
            }
            return 0;
        };
        d.get_frame_rgb555 = nullptr;
        d.get_frame_xrgb8888 = [](uint32_t* px) {
            for (int y = 0; y < 224; y++)
                for (int x = 0; x < 320; x++)
                    px[y * 320 + x] = ((x + machine.frames) & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
        };
        d.save_state = [](size_t* size) -> uint8_t* {
            auto* b = static_cast<uint8_t*>(std::malloc(12));
            if (!b) return nullptr;
            std::memcpy(b, "TSTA", 4);
            std::memcpy(b + 4, &machine.frames, 4);
            std::memcpy(b + 8, &machine.inputs, 4);
            *size = 12;
            return b;
        };
        d.save_state_pieces = nullptr;  // its state comes whole, from the hook above
        d.save_state_changes = nullptr;
        d.validate_state = [](const uint8_t* blob, size_t size, char* err, size_t n) {
            if (size != 12 || std::memcmp(blob, "TSTA", 4) != 0) {
                std::snprintf(err, n, "This state was made by a different build of the Vashmere runtime.");
                return false;
            }
            return true;
        };
        d.load_state = [](const uint8_t* blob, size_t size, char* err, size_t n) {
            if (size != 12 || std::memcmp(blob, "TSTA", 4) != 0) {
                std::snprintf(err, n, "The state file is damaged or from another build.");
                return false;
            }
            std::memcpy(&machine.frames, blob + 4, 4);
            return true;
        };
        d.rom_fingerprint = [] { return machine.loaded ? uint32_t(0x7E57AB1Eu) : 0u; };
        d.nvram_get = [](uint8_t* buf, size_t cap) -> size_t {
            if (!machine.loaded || cap < 128) return 0;
            std::memcpy(buf, machine.nvram, 128);
            machine.nvram_dirty = false;
            return 128;
        };
        d.nvram_set = [](const uint8_t* data, size_t size) {
            if (!machine.loaded || size != 128) return false;
            std::memcpy(machine.nvram, data, 128);
            machine.nvram_dirty = false;
            return true;
        };
        d.nvram_dirty = [] { return machine.loaded && machine.nvram_dirty; };
        return d;
    }();
    return g;
}

// Writes a test ROM set at the path.
inline void write_rom(const std::string& path) { put(path, "TESTROM a stand-in ROM set"); }

}  // namespace test_game
