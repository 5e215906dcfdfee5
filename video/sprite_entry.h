// One parsed sprite. Its stored form (24 bytes with reserved bytes) is part of
// the machine state, so the reserved bytes are kept as loaded.
#pragma once
#include <cstdint>

struct sprite_entry {
    uint32_t tile = 0;      // 17 bits
    uint8_t colour = 0;     // colour byte; bits 6-7 are the priority group
    uint8_t flip_x = 0;     // 0 or 1
    uint8_t flip_y = 0;     // 0 or 1
    uint8_t reserved0 = 0;
    int32_t x = 0;          // frame pixel of the left edge
    int32_t y = 0;          // frame pixel of the top edge
    uint16_t width = 0;     // zoomed pixels, 1-16
    uint16_t height = 0;    // 1-16
    uint8_t priority = 0;   // 0-3
    uint8_t reserved1[3] = {};
};

constexpr unsigned sprite_entry_stored_bytes = 24;
