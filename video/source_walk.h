// The walk of one layer's source row under the composed columns: one source
// pixel per column while the 16.16 step's fraction stays below one, one more
// when it passes one (the fraction then keeps its low 16 bits), with a wrap at
// the row's end. Always at most one source pixel further per column.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

struct source_walk {
    const uint16_t* row;   // the row's pixels
    const uint8_t* flags;  // the row's flags bytes
    ptrdiff_t width;       // pixels in the row
    ptrdiff_t at;          // source pixel under the next column
    int32_t frac;          // fraction of the source position
    int32_t step;          // advance per column, 16.16
};

// The walk column by column, as the hardware does it; any start and step.
inline void walk_source_stepwise(source_walk& w, int columns, uint16_t* pixels_out, uint8_t* flags_out) {
    for (int x = 0; x < columns; x++) {
        pixels_out[x] = w.row[w.at];
        flags_out[x] = w.flags[w.at];
        w.frac = int32_t(uint32_t(w.frac) + uint32_t(w.step));  // wraps rather than overflows
        if (w.frac >= 0x10000) {
            w.frac &= 0xffff;
            if (++w.at == w.width) w.at = 0;
        }
    }
}

// The same walk, `columns` at most 320. With a fraction in [0, 0x10000) and a
// step in [0, 0x10000] the position after x columns is frac + x * step, so
// every column's pixel follows from x alone; with a step above one the walk
// moves exactly one pixel a column. Other starts take the stepwise walk.
inline void walk_source(source_walk& w, int columns, uint16_t* pixels_out, uint8_t* flags_out) {
    if (w.width <= 0 || w.at < 0 || w.at >= w.width || w.frac < 0 || w.frac >= 0x10000 || w.step < 0 ||
        columns < 0 || columns > 320) {
        if (w.width > 0 && w.at >= 0 && w.at < w.width) walk_source_stepwise(w, columns, pixels_out, flags_out);
        return;
    }
    if (w.step >= 0x10000) {
        // One pixel per column: straight runs with a wrap at the row end.
        int x = 0;
        while (x < columns) {
            const int n = int(std::min<ptrdiff_t>(columns - x, w.width - w.at));
            std::copy(w.row + w.at, w.row + w.at + n, pixels_out + x);
            std::copy(w.flags + w.at, w.flags + w.at + n, flags_out + x);
            x += n;
            w.at += n;
            if (w.at == w.width) w.at = 0;
        }
        w.frac = int32_t((uint64_t(uint32_t(w.frac)) + uint64_t(uint32_t(w.step)) * uint32_t(columns)) & 0xffff);
        return;
    }
    // Below 21 bits: 320 columns of a step below one from a fraction below one.
    // Locals throughout: a store through the flags pointer could otherwise
    // alias the walk's own fields and reload them every column.
    const uint32_t frac = uint32_t(w.frac), step = uint32_t(w.step);
    const uint32_t at = uint32_t(w.at), width = uint32_t(w.width);
    const uint16_t* const row = w.row;
    const uint8_t* const flags = w.flags;
    if (width >= uint32_t(columns) + 1) {
        // At most one wrap.
        for (int x = 0; x < columns; x++) {
            uint32_t pos = at + ((frac + uint32_t(x) * step) >> 16);
            pos = pos >= width ? pos - width : pos;
            pixels_out[x] = row[pos];
            flags_out[x] = flags[pos];
        }
    } else {
        for (int x = 0; x < columns; x++) {
            const uint32_t pos = (at + ((frac + uint32_t(x) * step) >> 16)) % width;
            pixels_out[x] = row[pos];
            flags_out[x] = flags[pos];
        }
    }
    const uint32_t end = frac + uint32_t(columns) * step;
    w.at = ptrdiff_t((at + (end >> 16)) % width);
    w.frac = int32_t(end & 0xffff);
}
