// The seven ROM regions of the board, as the buses see them.
#pragma once
#include <cstdint>
#include <vector>

struct rom_regions {
    std::vector<uint32_t> program;        // 0x80000 words; word i = CPU bytes 4i..4i+3, lowest in bits 31-24
    std::vector<uint8_t> sprite_gfx;      // 0xD00000 bytes, sprite low planes
    std::vector<uint8_t> sprite_gfx_hi;   // 0x680000 bytes, sprite extra high planes
    std::vector<uint8_t> tile_gfx;        // 0x600000 bytes, playfield tile low planes
    std::vector<uint8_t> tile_gfx_hi;     // 0x300000 bytes, playfield tile extra high planes
    std::vector<uint16_t> sound_program;  // 0xC0000 words; the program sits in words 0x80000-0xBFFFF
    std::vector<uint16_t> samples;        // 0x800000 words, each ROM byte in the upper half

    static constexpr size_t program_words = 0x80000;
    static constexpr size_t sprite_gfx_bytes = 0xD00000;
    static constexpr size_t sprite_gfx_hi_bytes = 0x680000;
    static constexpr size_t tile_gfx_bytes = 0x600000;
    static constexpr size_t tile_gfx_hi_bytes = 0x300000;
    static constexpr size_t sound_program_words = 0xC0000;
    static constexpr size_t samples_words = 0x800000;
};
