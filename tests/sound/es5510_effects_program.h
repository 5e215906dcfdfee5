// A full 160-instruction effects program for the signal processor, of the shape a
// game's echo or reverb has: 31 delay lines with feedback, five instructions each (a
// tap read, the input scaled into the accumulator and the tap added with its feedback
// coefficient, the sum pushed and written back into the line, the tap mixed into the
// outputs with saturating adds), then four spare reads and END at 159.
//
// It is loaded through the host interface as the sound CPU would load it: `write` is
// called with (host register, byte) for every host-register write. The ES5510 and
// the board benchmarks share it.
#pragma once
#include <cstdint>

#include "sound/es5510_tables.h"

namespace es5510_effects {

inline uint64_t word(uint8_t op, uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t mux, uint8_t mem, bool acc) {
    return uint64_t(d) << 40 | uint64_t(c) << 32 | uint64_t(b) << 24 | uint64_t(a) << 16 | uint64_t(op) << 12 |
           uint64_t(mux) << 8 | uint64_t(acc) << 6 | uint64_t(mem) << 3;
}

template <typename Write>
void host_register(Write&& write, uint8_t number, uint32_t value) {
    write(0, uint8_t(value >> 16));
    write(1, uint8_t(value >> 8));
    write(2, uint8_t(value));
    write(160, number);
}

template <typename Write>
void host_instruction(Write&& write, uint8_t index, uint64_t w) {
    for (uint32_t r = 3; r <= 8; r++) write(r, uint8_t(w >> (8 * (8 - r))));
    write(192, index);
}

// Memory size of one word per step and a ring of 2^20 words; the program reads the
// input of serial slot 0 (register 235) and writes the outputs of slots 6 and 7.
template <typename Write>
void load(Write&& write) {
    host_register(write, 244, 0);
    host_register(write, 245, 0xFFFFF);
    constexpr uint8_t sink = 200, in0 = 235, out6 = 241, out7 = 240;
    for (uint8_t k = 0; k < 31; k++) {
        const uint8_t i = uint8_t(5 * k), work = uint8_t(160 + k % 10), coef = uint8_t(175 + k % 8);
        host_register(write, i, 1000u + 3001u * k);  // the tap: the line's length
        host_register(write, uint8_t(i + 3), 0);     // the write offset
        host_register(write, coef, 0x200000u + 0x10000u * k);
        host_instruction(write, i, word(es5510_mov, uint8_t(170 + k % 5), in0, work, coef, 0, 0, false));
        host_instruction(write, uint8_t(i + 1),
                         word(es5510_add, uint8_t(185 + k % 5), uint8_t(170 + k % 5), work, coef, 3, 6, true));
        host_instruction(write, uint8_t(i + 2), word(es5510_mov, sink, work, sink, sink, 5, 6, true));
        host_instruction(write, uint8_t(i + 3), word(es5510_asr, out6, work, sink, sink, 0, 1, true));
        host_instruction(write, uint8_t(i + 4),
                         word(es5510_add, out7, uint8_t(185 + k % 5), uint8_t(190), coef, 0, 6, true));
    }
    for (uint8_t i = 155; i < 159; i++) host_instruction(write, i, word(es5510_mov, sink, sink, sink, sink, 0, 6, true));
    host_instruction(write, 159, uint64_t(es5510_end) << 12);
}

}  // namespace es5510_effects
