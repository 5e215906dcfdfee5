#pragma once
// Shifts and rotates: one result-and-flags routine per kind, direction and
// size, shared by the register forms (count 1-8 from the opcode or 0-63 from a
// register) and the memory forms (one word by one bit).
//
// Host safety: a count can reach 63 while the operand has 8, 16 or 32 bits, so
// counts of at least the operand size take their own branch and every host
// shift is either below 32 on a 32-bit value or below 64 on a 64-bit value (the
// rotates through X work on the S + 1-bit value X:op held in 64 bits).

#include "cpu/m68ec020/m68ec020_ops.h"

#include <array>
#include <cstdint>

namespace shift_detail {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

enum class shift_kind : unsigned { as = 0, ls = 1, rox = 2, ro = 3 };  // opcode bits 4-3 (register form)

// Entry n has the n most significant bits of the size set; from n = the size
// on, all ones. ASR ORs entry n in to fill the vacated bits with the sign; ASL
// tests entry n + 1 for the bits that pass through the sign position.
template <unsigned Bits>
constexpr std::array<u32, 65> make_shift_masks() {
    std::array<u32, 65> t{};
    const u32 all = Bits == 32 ? 0xFFFFFFFFu : ((1u << Bits) - 1);
    for (unsigned n = 0; n <= 64; ++n) {
        if (n >= Bits) t[n] = all;
        else if (n == 0) t[n] = 0;
        else t[n] = (all >> (Bits - n)) << (Bits - n);
    }
    return t;
}
inline constexpr std::array<u32, 65> shift_mask_8 = make_shift_masks<8>();
inline constexpr std::array<u32, 65> shift_mask_16 = make_shift_masks<16>();
inline constexpr std::array<u32, 65> shift_mask_32 = make_shift_masks<32>();
static_assert(shift_mask_8[3] == 0xE0 && shift_mask_16[9] == 0xFF80 && shift_mask_32[32] == 0xFFFFFFFFu &&
              shift_mask_32[64] == 0xFFFFFFFFu && shift_mask_16[0] == 0 && shift_mask_8[8] == 0xFF);

template <unsigned Size>
constexpr const std::array<u32, 65>& shift_masks() {
    if constexpr (Size == 1) return shift_mask_8;
    else if constexpr (Size == 2) return shift_mask_16;
    else return shift_mask_32;
}

constexpr const char* kind_name(shift_kind k, bool left) {
    switch (k) {
    case shift_kind::as: return left ? "asl" : "asr";
    case shift_kind::ls: return left ? "lsl" : "lsr";
    case shift_kind::rox: return left ? "roxl" : "roxr";
    case shift_kind::ro: return left ? "rol" : "ror";
    }
    return "?";
}

// Shifts op (the low Size bytes) by n (1 to 63), stores N, Z, V, C and X where
// the instruction changes it, and returns the result cut to the size.
template <shift_kind K, bool Left, unsigned Size>
inline u32 shift_by(m68ec020_cpu& c, u32 op, unsigned n) {
    using sz = op_size<Size>;
    constexpr unsigned bits = Size * 8;
    constexpr u32 mask = sz::mask;
    constexpr u32 sign = 1u << (bits - 1);
    op &= mask;
    u32 r = 0;
    u32 carry = 0;  // 0 or 1
    u32 v = 0;
    if constexpr (K == shift_kind::as && !Left) {
        const bool negative = op & sign;
        if (n < bits) {
            r = (op >> n) | (negative ? shift_masks<Size>()[n] : 0);
            carry = (op >> (n - 1)) & 1;
        } else {
            r = negative ? mask : 0;
            carry = negative ? 1 : 0;
        }
    } else if constexpr (K == shift_kind::ls && !Left) {
        // 64-bit so that n up to 63 stays a defined shift; bits above op are 0.
        r = static_cast<u32>(u64{op} >> n);
        carry = static_cast<u32>(u64{op} >> (n - 1)) & 1;
    } else if constexpr (K == shift_kind::as || K == shift_kind::ls) {
        // Left: bit S of the 64-bit shifted value is bit S - n of op (0 once n > S).
        const u64 wide = u64{op} << n;
        r = static_cast<u32>(wide) & mask;
        carry = static_cast<u32>(wide >> bits) & 1;
        if constexpr (K == shift_kind::as) {
            if (n < bits) {
                const u32 top = shift_masks<Size>()[n + 1];
                const u32 t = op & top;
                v = (t != 0 && t != top) ? 0x80 : 0;
            } else {
                v = op != 0 ? 0x80 : 0;
            }
        }
    } else if constexpr (K == shift_kind::ro) {
        const unsigned k = n % bits;
        if constexpr (Left) {
            r = k == 0 ? op : (((op << k) | (op >> (bits - k))) & mask);
            carry = r & 1;
        } else {
            r = k == 0 ? op : (((op >> k) | (op << (bits - k))) & mask);
            carry = (r >> (bits - 1)) & 1;
        }
    } else {
        // Through X: the S + 1-bit value X:op rotated by n mod (S + 1).
        constexpr unsigned width = bits + 1;
        constexpr u64 wmask = (u64{1} << width) - 1;
        const u64 value = (u64{(c.flag_x >> 8) & 1} << bits) | op;
        const unsigned k = n % width;
        u64 rot = value;
        if (k != 0) {
            if constexpr (Left) rot = ((value << k) | (value >> (width - k))) & wmask;
            else rot = ((value >> k) | (value << (width - k))) & wmask;
        }
        r = static_cast<u32>(rot) & mask;
        carry = static_cast<u32>(rot >> bits) & 1;
    }
    c.flag_n = (r >> sz::flag_shift) & 0x80;
    c.flag_nz = r;
    c.flag_v = v;
    c.flag_c = carry << 8;
    if constexpr (K != shift_kind::ro) c.flag_x = carry << 8;
    return r;
}

// A register count of 0: the operand stays, N and Z from it, V cleared, C
// cleared (C = X for the rotates through X), X kept.
template <shift_kind K, unsigned Size>
inline void shift_by_zero(m68ec020_cpu& c, u32 op) {
    using sz = op_size<Size>;
    op &= sz::mask;
    c.flag_n = (op >> sz::flag_shift) & 0x80;
    c.flag_nz = op;
    c.flag_v = 0;
    c.flag_c = K == shift_kind::rox ? (c.flag_x & 0x100) : 0;
}

}  // namespace shift_detail
