// A bit-serial model of the shifts and rotates, computed one bit at a time from the
// operation rules, for the tests to compare the core with; and the opcodes of the
// register and memory forms.
#pragma once
#include <cstdint>

namespace m68k_shift_model {

enum op { asl, asr, lsl, lsr, rol, ror, roxl, roxr };
inline const char* const op_names[] = {"ASL", "ASR", "LSL", "LSR", "ROL", "ROR", "ROXL", "ROXR"};

// The opcode field of the register forms (bits 3-4 and the direction in bit 8), and
// the memory forms' bits 8-11.
inline uint16_t register_opcode(op o, int size, bool count_register, int count_or_reg, int dy) {
    const int type = (o == asl || o == asr) ? 0 : (o == lsl || o == lsr) ? 1 : (o == roxl || o == roxr) ? 2 : 3;
    const int left = (o == asl || o == lsl || o == rol || o == roxl) ? 1 : 0;
    const int sz = size == 1 ? 0 : size == 2 ? 1 : 2;
    return uint16_t(0xE000 | (count_or_reg & 7) << 9 | left << 8 | sz << 6 | (count_register ? 0x20 : 0) | type << 3 |
                    dy);
}
inline uint16_t memory_opcode(op o, int ea) {
    const int type = (o == asl || o == asr) ? 0 : (o == lsl || o == lsr) ? 1 : (o == roxl || o == roxr) ? 2 : 3;
    const int left = (o == asl || o == lsl || o == rol || o == roxl) ? 1 : 0;
    return uint16_t(0xE0C0 | type << 9 | left << 8 | ea);
}

struct model_result {
    uint32_t value;  // the operand's bits after the instruction
    uint16_t sr;     // bits 0-4
    uint16_t alu_flags;
    int cycles;
};

// The operation rules, one bit per step: the pre-test of a count of 0 (X kept, C = X
// for ROXL and ROXR, V clear, N and Z of the low byte or word), then n steps, then for
// a long the fix of N and Z from the high word.
inline model_result model(op o, int size, uint32_t v, int n, uint16_t ccr) {
    const int bits = 8 * size;
    const uint32_t mask = size == 4 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const bool through_x = o == roxl || o == roxr;
    const uint32_t tested = v & (size == 1 ? 0xFF : 0xFFFF);
    const uint32_t tested_top = size == 1 ? 0x80 : 0x8000;
    uint16_t flags = uint16_t((ccr & 0x10) ? (through_x ? 0x11 : 0x10) : 0);
    if (tested == 0) flags |= 0x04;
    if (tested & tested_top) flags |= 0x08;
    uint16_t sr = uint16_t((ccr & 0x10) | (flags & 0x0F));
    uint32_t val = v & mask;
    bool overflow = false;
    for (int i = 0; i < n; i++) {
        const uint32_t top = (val >> (bits - 1)) & 1, low = val & 1, x = (sr >> 4) & 1;
        uint32_t out = 0, next = 0;
        switch (o) {
        case asl:
        case lsl: out = top; next = val << 1; break;
        case asr: out = low; next = (val >> 1) | (top << (bits - 1)); break;
        case lsr: out = low; next = val >> 1; break;
        case rol: out = top; next = (val << 1) | top; break;
        case ror: out = low; next = (val >> 1) | (low << (bits - 1)); break;
        case roxl: out = top; next = (val << 1) | x; break;
        case roxr: out = low; next = (val >> 1) | (x << (bits - 1)); break;
        }
        next &= mask;
        if (o == asl && ((next >> (bits - 1)) & 1) != top) overflow = true;
        val = next;
        flags = uint16_t((out ? 0x11 : 0) | (overflow ? 0x02 : 0) | (val == 0 ? 0x04 : 0) |
                         ((val >> (bits - 1)) & 1 ? 0x08 : 0));
        sr = (o == rol || o == ror) ? uint16_t((sr & 0x10) | (flags & 0x0F)) : uint16_t(flags & 0x1F);
    }
    if (size == 4) {
        const uint32_t high = val >> 16;
        const uint16_t fix = uint16_t(((sr & 0x10) ? (through_x ? 0x11 : 0x10) : 0) | (high == 0 ? 0x04 : 0) |
                                      (high & 0x8000 ? 0x08 : 0));
        flags = fix;
        sr = uint16_t((sr & 0x13) | (sr & fix & 0x04) | (fix & 0x08));
    }
    return {val, sr, flags, (size == 4 ? 8 : 6) + 2 * n};
}

}  // namespace m68k_shift_model
