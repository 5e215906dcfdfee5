// The expected files of the ROM set and the files that mark other sets.
//
// The names and CRC-32 values below are placeholders of this project, named by
// role and numbered by row; the sizes are the board's. A real ROM set loads only
// once this table holds that set's file names and checksums (and the marker rows
// the names of the other sets' files).
#include "board/rom_set.h"

const std::array<rom_entry, rom_set_file_count> rom_set_files = {{
    {"program_00.rom", 0x80000, 0x3A6C15E2},   // program bits 31-24
    {"program_01.rom", 0x80000, 0x9F0B47D1},   // program bits 23-16
    {"program_02.rom", 0x80000, 0x51E8A93C},   // program bits 15-8
    {"program_03.rom", 0x80000, 0xC47D2086},   // program bits 7-0
    {"sprite_04.rom", 0x200000, 0x0BD95E47},   // sprite pair at 0x000000, even bytes
    {"sprite_05.rom", 0x200000, 0xE2317C98},   // odd bytes
    {"sprite_06.rom", 0x200000, 0x7C44B1A5},   // pair at 0x400000
    {"sprite_07.rom", 0x200000, 0x2A8F63D0},
    {"sprite_08.rom", 0x200000, 0xB65E0F19},   // pair at 0x800000
    {"sprite_09.rom", 0x200000, 0x4D12C87E},
    {"sprite_10.rom", 0x80000, 0x93A7E254},    // pair at 0xC00000
    {"sprite_11.rom", 0x80000, 0x18F0360B},
    {"sprite_hi_12.rom", 0x200000, 0xF5C92A73},  // sprite high planes at 0x000000
    {"sprite_hi_13.rom", 0x200000, 0x6E3B84CF},  // at 0x200000
    {"sprite_hi_14.rom", 0x200000, 0xA1D65719},  // at 0x400000
    {"sprite_hi_15.rom", 0x80000, 0x3F8E0BA2},   // at 0x600000
    {"tile_16.rom", 0x200000, 0xD7246E85},     // tile pair at 0x000000, 16-bit units
    {"tile_17.rom", 0x200000, 0x5B91F03C},
    {"tile_18.rom", 0x100000, 0x8C0D7A61},     // pair at 0x400000
    {"tile_19.rom", 0x100000, 0x27E5C49F},
    {"tile_hi_20.rom", 0x200000, 0xE9723B06},  // tile high planes at 0x000000
    {"tile_hi_21.rom", 0x100000, 0x74AF1DC8},  // at 0x200000
    {"sound_22.rom", 0x40000, 0xC2583F97},     // sound program, high bytes
    {"sound_23.rom", 0x40000, 0x0F6BD214},     // low bytes
    {"samples_24.rom", 0x200000, 0xAB47E560},  // sample words 0x200000
    {"samples_25.rom", 0x200000, 0x36D0982B},  // sample words 0x400000
    {"samples_26.rom", 0x100000, 0x8E1C74F3},  // sample words 0x700000
}};

const std::array<rom_marker, rom_set_marker_count> rom_set_markers = {{
    {"program_03j.rom", "Vashmere (Japan, vashmerej)"},
    {"pelldrn_program_03.rom", "Pelldrin (pelldrn)"},
    {"morwick_program_03.rom", "Morrowick (morwick)"},
}};
