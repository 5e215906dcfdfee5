// The ES5510's ALU: the operations on two operand words and the condition codes they
// leave. Everything is 32-bit unsigned arithmetic on words whose low 24 bits carry the
// value. The pass inlines it into every handler, so it lives here whole.
#pragma once
#include <array>
#include <cstdint>

#include "sound/es5510_tables.h"

// The pass is the sound board's hottest loop: its helpers are forced inline.
#define ES5510_HOT [[gnu::always_inline]] inline

namespace es5510_alu {

inline constexpr uint32_t mask24 = 0xFFFFFF;

// Bit 23, the sign of a 24-bit value, as 0 or 1.
ES5510_HOT uint32_t sign_of(uint32_t v) { return (v >> 23) & 1; }

ES5510_HOT int32_t sign_extend_24(int32_t v) { return int32_t(uint32_t(v) << 8) >> 8; }

// The flag's bit when `set` is true, else 0.
ES5510_HOT uint8_t flag_if(uint32_t set, uint8_t flag) { return uint8_t(-int32_t(set & 1) & flag); }

// The CCR with the flags of `changed` replaced by those of `bits`.
ES5510_HOT uint8_t with_flags(uint8_t cc, uint8_t changed, uint8_t bits) { return uint8_t((cc & ~changed) | bits); }

// The adder of ADD, SUB, ADDU, SUBU, CMP and DIFF: s = a + b', b' being b or the
// 24-bit two's complement of b; the carry is bit 24 of s, the overflow (a and b' of
// one sign, s of the other) is kept at bit 23.
struct sum {
    uint32_t s;
    uint32_t overflow;  // 0x800000 or 0
};

ES5510_HOT sum add(uint32_t a, uint32_t b, bool subtract) {
    const uint32_t bb = subtract ? (0u - (b & mask24)) & mask24 : b;
    const uint32_t s = a + bb;
    return {s, ~(a ^ bb) & (a ^ s) & 0x800000};
}

// The adder's condition codes: carry, overflow, negative and less-than by the sign of
// s (index bit 0), its carry (bit 1) and the overflow (bit 2), and zero by the
// result; CCR bits 0-2 are kept. For ADDU, SUBU, CMP and DIFF negative is the sign
// of s and less-than is negative xor overflow; for ADD and SUB, which saturate on
// overflow, both are the sign of the saturated result, which is that xor too.
constexpr std::array<uint8_t, 8> adder_flags(bool saturating) {
    std::array<uint8_t, 8> t{};
    for (uint32_t i = 0; i < 8; i++) {
        const bool sign = i & 1, carry = i & 2, overflow = i & 4;
        const bool negative = saturating ? sign != overflow : sign;
        t[i] = uint8_t((carry ? es5510_cc_carry : 0) | (overflow ? es5510_cc_overflow : 0) |
                       (negative ? es5510_cc_negative : 0) | (sign != overflow ? es5510_cc_less_than : 0));
    }
    return t;
}
inline constexpr std::array<uint8_t, 8> unsigned_adder_flags = adder_flags(false);
inline constexpr std::array<uint8_t, 8> saturating_adder_flags = adder_flags(true);

ES5510_HOT uint32_t zero_bit(uint32_t v) { return (v & mask24) == 0 ? es5510_cc_zero : 0; }
ES5510_HOT uint8_t kept_low_bits(uint8_t cc) { return cc & 0x07; }

ES5510_HOT uint8_t adder_cc(uint8_t cc, const sum& r, uint32_t result, const std::array<uint8_t, 8>& flags) {
    return uint8_t(kept_low_bits(cc) | flags[((r.s >> 23) & 3) | (r.overflow >> 21)] | zero_bit(result));
}

// ASL2 and ASL8: a shift that saturates when bit 23 changes.
ES5510_HOT uint32_t shift_left(uint32_t x, unsigned by, uint8_t& cc) {
    const uint32_t r = x << by;
    if (sign_of(r) == sign_of(x)) {
        cc = with_flags(cc, es5510_cc_overflow | es5510_cc_zero, flag_if((r & mask24) == 0, es5510_cc_zero));
        return r;
    }
    cc = with_flags(cc, es5510_cc_overflow | es5510_cc_zero | es5510_cc_negative,
                    es5510_cc_overflow | flag_if(sign_of(x), es5510_cc_negative));
    return sign_of(x) ? 0x800000 : 0x7FFFFF;
}

ES5510_HOT int32_t alu_compute(uint32_t operation, int32_t a_word, int32_t b_word, uint8_t& cc) {
    const uint32_t a = uint32_t(a_word), b = uint32_t(b_word);
    // One-operand operations take their operand in B's place.
    const uint32_t x = b;
    switch (operation) {
    case es5510_add:
    case es5510_sub: {
        const sum r = add(a, b, operation == es5510_sub);
        uint32_t result = r.s & mask24;
        if (r.overflow) result = sign_of(r.s) ? 0x7FFFFF : 0x800000;
        cc = adder_cc(cc, r, result, saturating_adder_flags);
        return int32_t(result);
    }
    case es5510_addu:
    case es5510_subu: {
        const sum r = add(a, b, operation == es5510_subu);
        cc = adder_cc(cc, r, r.s, unsigned_adder_flags);
        return int32_t(r.s & mask24);
    }
    case es5510_cmp: {
        const sum r = add(a, b, true);
        cc = adder_cc(cc, r, r.s, unsigned_adder_flags);
        return a_word;
    }
    case es5510_and:
    case es5510_or: {
        const uint32_t r = operation == es5510_and ? a & b : a | b;
        cc = with_flags(cc, es5510_cc_negative | es5510_cc_zero,
                        flag_if(sign_of(r), es5510_cc_negative) | flag_if(r == 0, es5510_cc_zero));
        return int32_t(r);
    }
    case es5510_xor:
        cc = with_flags(cc, es5510_cc_negative | es5510_cc_zero,
                        flag_if(sign_of(a ^ b), es5510_cc_negative) | flag_if(a == b, es5510_cc_zero));
        return int32_t(a ^ b);
    case es5510_abs:
        cc = with_flags(cc, es5510_cc_negative | es5510_cc_carry, flag_if(sign_of(x), es5510_cc_carry));
        return int32_t(sign_of(x) ? x ^ mask24 : x);
    case es5510_mov: return int32_t(x);
    case es5510_asl2: return int32_t(shift_left(x, 2, cc));
    case es5510_asl8: return int32_t(shift_left(x, 8, cc));
    case es5510_ls15:
        cc = with_flags(cc, es5510_cc_negative | es5510_cc_carry, flag_if(sign_of(x), es5510_cc_carry));
        return int32_t((x & 0xFF) << 15);
    case es5510_diff: {
        const sum r = add(0x7FFFFF, x, true);
        cc = adder_cc(cc, r, r.s, unsigned_adder_flags);
        return int32_t(r.s & mask24);
    }
    case es5510_asr:
        cc = with_flags(cc, es5510_cc_negative | es5510_cc_carry,
                        flag_if(sign_of(x), es5510_cc_negative) | flag_if(x, es5510_cc_carry));
        return int32_t((x & 0x800000) | uint32_t(int32_t(x) >> 1));
    default: return 0;  // END
    }
}

}  // namespace es5510_alu
