// The single-bit instructions' arithmetic as pure functions: the test that reports a
// bit in Z, and the change of BCHG, BCLR and BSET. No bus and no device state.
//
// The tested unit is a byte (memory, an immediate destination) or one 16-bit half of
// a data register; the bit is taken modulo the unit's width by the caller's mask.
#pragma once
#include <cstdint>

namespace m68k_bit_alu {

// Which change a bit instruction makes.
enum class change { test, flip, clear, set };

struct test_result {
    uint16_t value;  // unit AND mask: the tested bit in place
    uint16_t flags;  // alu_flags: X from sr, Z when the bit is 0, N when it is the unit's top bit and 1
};

// `top` is the unit's top bit: 0x80 for a byte, 0x8000 for a half of a register.
constexpr test_result test(uint16_t unit, uint16_t mask, uint16_t top, uint16_t sr) {
    const uint16_t v = uint16_t(unit & mask);
    return {v, uint16_t((sr & 0x10) | (v == 0 ? 0x04 : 0) | (v == top ? 0x08 : 0))};
}

// Only Z of the test reaches the status register.
constexpr uint16_t test_to_sr(uint16_t sr, uint16_t flags) { return uint16_t((sr & ~0x04) | (flags & 0x04)); }

// The unit after the change; every bit outside the mask keeps its value.
constexpr uint16_t changed(change op, uint16_t unit, uint16_t mask) {
    switch (op) {
    case change::flip: return uint16_t(unit ^ mask);
    case change::clear: return uint16_t(unit & ~mask);
    case change::set: return uint16_t(unit | mask);
    default: return unit;
    }
}

// The mask of a bit number in a byte (modulo 8) and in a half of a register (the
// low four bits; bit 4 chooses the half).
constexpr uint16_t byte_mask(uint32_t number) { return uint16_t(1u << (number & 7)); }
constexpr uint16_t half_mask(uint32_t number) { return uint16_t(1u << (number & 15)); }

}  // namespace m68k_bit_alu
