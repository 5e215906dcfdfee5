// The seven ROM regions of the board, as the buses see them.
//
// Every region but the program is a large buffer (mv/large_buffer.h): the
// assembly writes each byte once, from a ROM file or as a zero where no file
// lands, and nothing writes the regions before it. The program is an ordinary
// vector, as the main CPU's map holds it; its 2 MB are zeroed before its words
// are written.
#pragma once
#include <cstdint>
#include <vector>

#include "mv/large_buffer.h"

struct rom_regions {
    std::vector<uint32_t> program;             // 0x80000 words; word i = CPU bytes 4i..4i+3, lowest in bits 31-24
    mv::large_buffer<uint8_t> sprite_gfx;      // 0xD00000 bytes, sprite low planes
    mv::large_buffer<uint8_t> sprite_gfx_hi;   // 0x680000 bytes, sprite extra high planes
    mv::large_buffer<uint8_t> tile_gfx;        // 0x600000 bytes, playfield tile low planes
    mv::large_buffer<uint8_t> tile_gfx_hi;     // 0x300000 bytes, playfield tile extra high planes
    mv::large_buffer<uint16_t> sound_program;  // 0xC0000 words; the program sits in words 0x80000-0xBFFFF
    mv::large_buffer<uint16_t> samples;        // 0x800000 words, each ROM byte in the upper half

    static constexpr size_t program_words = 0x80000;
    static constexpr size_t sprite_gfx_bytes = 0xD00000;
    static constexpr size_t sprite_gfx_hi_bytes = 0x680000;
    static constexpr size_t tile_gfx_bytes = 0x600000;
    static constexpr size_t tile_gfx_hi_bytes = 0x300000;
    static constexpr size_t sound_program_words = 0xC0000;
    static constexpr size_t samples_words = 0x800000;
};
