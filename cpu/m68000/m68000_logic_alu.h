// The ALU of the compare, logic, multiply, decimal-add, shift and rotate
// instructions as pure functions: no bus and no device state. Flags use the
// alu_flags layout (C 0x01, V 0x02, Z 0x04, N 0x08, X 0x10).
//
// The core's ALU is 16 bits wide: a long compare or logic operation is a low step
// and a high step, and `merge_high` folds the high step's flags into the status
// word the low step left, so that the four condition codes describe all 32 bits.
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000_word_alu.h"

namespace m68k_logic_alu {

using m68k_word_alu::step;

// ---- transfers into the status register ------------------------------------------------
// The byte and word steps and a long's low step: N, Z, V and C (ROL and ROR), or all
// five flags. The high step of a long (and each step of the multiply loop): N, V and
// C, with Z kept only when both steps set it (merge_high). The decimal add: X, N, V
// and C, Z only ever cleared (merge_decimal).
using m68k_word_alu::transfer_nzvc;
using m68k_word_alu::transfer_xnzvc;
constexpr uint16_t merge_high(uint16_t sr, uint16_t f) { return m68k_word_alu::transfer_nvc_keep_z(sr, f); }
constexpr uint16_t merge_decimal(uint16_t sr, uint16_t f) { return m68k_word_alu::transfer_xnvc_keep_z(sr, f); }

// ---- compare ---------------------------------------------------------------------------------
// d - s - borrow on a byte or word, the operands zero-extended: the 16-bit difference
// (a byte compare of 0 with 1 leaves 0xFFFF), Z or N of the result at the size, X and
// C together on a borrow, V on a signed overflow.
template <int Size>
constexpr step compare(uint32_t s, uint32_t d, uint32_t borrow = 0) {
    static_assert(Size == 1 || Size == 2, "a compare step is a byte or a word");
    constexpr uint32_t m = m68k_alu::mask<Size>();
    const m68k_alu::result r = m68k_alu::sub<Size>(s, d, borrow & 1);
    return {uint16_t((d & m) - (s & m) - (borrow & 1)), r.flags};
}

// ---- AND and EOR -----------------------------------------------------------------------------
// The flags of a logical result at the size: X from sr, Z or N of r; V and C clear.
using m68k_word_alu::logic_flags;

// ---- ABCD ------------------------------------------------------------------------------------
// s + d + x on packed decimal bytes, each digit corrected by the plain test of its
// sum (digits above 9 are corrected like any other). The value is the corrected sum
// (up to 10 bits, the result byte in bits 0-7); Z when the result byte is 0, else N
// from its bit 7 with V when bit 7 of the uncorrected sum is clear; X and C when the
// corrected sum reaches 0x100.
constexpr step decimal_add(uint32_t s, uint32_t d, uint32_t x) {
    s &= 0xFF;
    d &= 0xFF;
    x &= 1;
    const uint32_t e = s + d + x;
    uint32_t r = e;
    if ((s & 0x0F) + (d & 0x0F) + x >= 10) r += 6;
    if (r > 0x9F) r += 0x60;
    uint16_t flags = 0;
    if ((r & 0xFF) == 0) flags = 0x04;
    else if (r & 0x80) flags = uint16_t((e & 0x80) ? 0x08 : 0x0A);
    if (r >= 0x100) flags |= 0x11;
    return {uint16_t(r), flags};
}

// ---- shifts and rotates ------------------------------------------------------------------------
enum class shift_op : uint8_t { asl, asr, lsl, lsr, rol, ror, roxl, roxr };

constexpr bool rotates_through_x(shift_op op) { return op == shift_op::roxl || op == shift_op::roxr; }
// ROL and ROR leave X in the status register alone.
constexpr bool keeps_x(shift_op op) { return op == shift_op::rol || op == shift_op::ror; }

struct shift_result {
    uint32_t value;
    uint16_t flags;  // alu_flags after the last one-bit step
};

// n one-bit steps (n from 1 to 63) of the operation on a value of the size, with the
// X flag x_in: the value and the flags the last step leaves. Every step moves one bit
// out (into C, and into alu_flags' X as well); the vacated bit takes 0, the sign, the
// bit moved out or the old X as the operation says; N and Z are those of the new
// value; V is 0 except for ASL, where it is set when the top bit changed at any step.
// Computed directly, with no host shift by the width of its operand or more.
template <shift_op Op, int Size>
constexpr shift_result shift(uint32_t v, uint32_t n, uint32_t x_in) {
    constexpr uint32_t bits = 8 * Size;
    constexpr uint32_t m = m68k_alu::mask<Size>();
    v &= m;
    x_in &= 1;
    uint32_t r = 0;
    uint32_t out = 0;
    bool overflow = false;
    switch (Op) {
    case shift_op::asl:
    case shift_op::lsl:
        r = n >= bits ? 0 : uint32_t((uint64_t(v) << n) & m);
        out = n <= bits ? (v >> (bits - n)) & 1 : 0;
        if (Op == shift_op::asl) {
            if (n >= bits) {
                overflow = v != 0;  // a 0 reaches the top at some step, and a 1 was there
            } else {
                // The top bits of the steps are bits s-1 down to s-1-n of v: V when they differ.
                const uint64_t ones = (uint64_t(1) << (n + 1)) - 1;
                const uint64_t window = (uint64_t(v) >> (bits - 1 - n)) & ones;
                overflow = window != 0 && window != ones;
            }
        }
        break;
    case shift_op::lsr:
        r = n >= bits ? 0 : v >> n;
        out = n <= bits ? (v >> (n - 1)) & 1 : 0;
        break;
    case shift_op::asr: {
        const uint32_t fill = (v & m68k_alu::sign_bit<Size>()) ? m : 0;
        r = n >= bits ? fill : ((v >> n) | (fill & ~(m >> n))) & m;
        out = n <= bits ? (v >> (n - 1)) & 1 : fill & 1;
        break;
    }
    case shift_op::rol: {
        const uint32_t k = n % bits;
        r = k == 0 ? v : ((v << k) | (v >> (bits - k))) & m;
        out = r & 1;
        break;
    }
    case shift_op::ror: {
        const uint32_t k = n % bits;
        r = k == 0 ? v : ((v >> k) | (v << (bits - k))) & m;
        out = (r >> (bits - 1)) & 1;
        break;
    }
    case shift_op::roxl:
    case shift_op::roxr: {
        // A rotation of bits + 1 bits, X standing above the top bit.
        constexpr uint32_t width = bits + 1;
        constexpr uint64_t wm = (uint64_t(1) << width) - 1;
        const uint64_t w = (uint64_t(x_in) << bits) | v;
        const uint32_t k = n % width;
        uint64_t t = w;
        if (k != 0) {
            t = Op == shift_op::roxl ? ((w << k) | (w >> (width - k))) & wm : ((w >> k) | (w << (width - k))) & wm;
        }
        r = uint32_t(t) & m;
        out = uint32_t(t >> bits) & 1;
        break;
    }
    }
    return {r, uint16_t((out ? 0x11 : 0) | (overflow ? 0x02 : 0) | m68k_alu::nz<Size>(r))};
}

// The flags of a count of 0 (the pre-test): X from sr (for ROXL and ROXR C as well),
// Z and N of the tested bits at the size.
template <shift_op Op, int Size>
constexpr uint16_t shift_pretest(uint32_t v, uint16_t sr) {
    const uint16_t x = uint16_t(sr & 0x10);
    return uint16_t((rotates_through_x(Op) && x ? 0x11 : x) | m68k_alu::nz<Size>(v));
}

// The copy of a step's flags into the status register: bits 0-4, or 0-3 for ROL and ROR.
template <shift_op Op>
constexpr uint16_t shift_transfer(uint16_t sr, uint16_t f) {
    return keeps_x(Op) ? transfer_nzvc(sr, f) : transfer_xnzvc(sr, f);
}

// ---- multiply --------------------------------------------------------------------------------
// The shift-and-add loop over the pair P (p high, q low) with the multiplicand m: an
// operation step first when `first` is set (bit 0 of the multiplier: an add for
// MULU, a subtract for MULS), then passes until one finds bits 0-5 of the counter at
// 0. Each pass decides the step that follows it from bits 1 and 0 of q, decrements
// the counter and shifts P right by one with the fill bit F at the top (MULU: C of
// the last step's flags; MULS: N XOR V). Every pass and every step costs 2 cycles and
// merges its flags into sr.
struct multiply_loop_result {
    uint16_t p, q, flags, sr;
    uint32_t counter;
    uint32_t cycles;
};

template <bool Signed>
constexpr multiply_loop_result multiply_loop(uint16_t p, uint16_t q, uint16_t m, uint32_t counter, bool first,
                                             uint16_t flags, uint16_t sr) {
    uint32_t cycles = 0;
    auto add = [&] {
        const m68k_alu::result r = m68k_alu::add<2>(m, p);
        p = uint16_t(r.value);
        flags = r.flags;
        sr = merge_high(sr, flags);
        cycles += 2;
    };
    auto subtract = [&] {
        const m68k_alu::result r = m68k_alu::sub<2>(m, p);
        p = uint16_t(r.value);
        flags = r.flags;
        sr = merge_high(sr, flags);
        cycles += 2;
    };
    if (first) {
        if (Signed) subtract();
        else add();
    }
    // The counter's bits 0-5 reach 0 within 64 passes whatever it holds.
    for (int pass = 0; pass < 64; pass++) {
        const bool last = (counter & 63) == 0;
        int next = 0;  // 1 add, -1 subtract
        if (!last) {
            if (Signed) next = (q & 3) == 1 ? 1 : (q & 3) == 2 ? -1 : 0;
            else next = (q & 2) ? 1 : 0;
        }
        counter--;
        const uint32_t fill = Signed ? ((flags >> 3) ^ (flags >> 1)) & 1 : flags & 1;
        const uint32_t pair = (fill << 31) | (uint32_t(p) << 15) | (uint32_t(q) >> 1);
        p = uint16_t(pair >> 16);
        q = uint16_t(pair);
        flags = uint16_t((pair & 0x80000000u) ? 0x08 : p == 0 ? 0x04 : 0);
        sr = merge_high(sr, flags);
        cycles += 2;
        if (last) break;
        if (next > 0) add();
        else if (next < 0) subtract();
    }
    return {p, q, flags, sr, counter, cycles};
}

// The number of operation steps of a multiplier: its 1 bits (MULU), or the positions
// whose bit differs from the bit below it, bit -1 counting as 0 (MULS).
template <bool Signed>
constexpr uint32_t multiply_steps(uint16_t multiplier) {
    const uint32_t bits = Signed ? (uint32_t(multiplier) ^ (uint32_t(multiplier) << 1)) & 0xFFFF : multiplier;
    return m68k_alu::bit_count16(bits);
}

// What multiply_loop leaves when it starts as the set-up leaves it (pair 0:multiplier,
// counter 15, the first step by bit 0, sr with Z set): the 32-bit product in p:q, 16
// passes and one step per multiply_steps, and sr with N, V and C of the last pass's
// shift and Z only if every step and pass left the high word at 0, which is the case
// exactly when the product's high word is 0 and the last pass's N is clear; `flags`
// and `counter` as the loop leaves them.
template <bool Signed>
constexpr multiply_loop_result multiply_closed(uint16_t multiplier, uint16_t m, uint16_t sr) {
    const uint32_t product = Signed ? uint32_t(int32_t(int16_t(m)) * int32_t(int16_t(multiplier)))
                                    : uint32_t(m) * multiplier;
    const uint16_t p = uint16_t(product >> 16), q = uint16_t(product);
    // The last pass shifted the pair right with the fill bit on top: its N is bit 15 of
    // p, its Z p == 0 (V and C clear).
    const uint16_t flags = uint16_t((p & 0x8000) ? 0x08 : p == 0 ? 0x04 : 0);
    const bool all_zero = product == 0;
    const uint16_t out_sr = uint16_t((sr & 0xFFF0) | (flags & 0x08) | (all_zero ? 0x04 : 0));
    return {p, q, flags, out_sr, 0xFFFFFFFFu, 2 * (16 + multiply_steps<Signed>(multiplier))};
}

}  // namespace m68k_logic_alu
