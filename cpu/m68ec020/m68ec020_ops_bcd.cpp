// Packed-decimal arithmetic: ABCD, SBCD and NBCD on bytes of two BCD digits
// with X as carry or borrow in (Z only ever cleared, so a chain over several
// bytes tests the whole number), and PACK and UNPK, which convert between one
// packed byte and two unpacked digits with a 16-bit adjustment and touch no
// flag. Digits above 9 are not refused: they go through the same arithmetic.
#include "cpu/m68ec020/m68ec020_ops.h"

#include <cstdint>
#include <string>

namespace {

using u32 = std::uint32_t;
using i32 = std::int32_t;

struct bcd_result {
    u32 value;  // the result byte
    u32 carry;  // 0 or 1
    u32 v;      // overflow in bit 7
};

// destination + source + X.
constexpr bcd_result bcd_add(u32 src, u32 dst, u32 x) {
    const u32 lo = (src & 0x0F) + (dst & 0x0F) + x;
    const u32 sum = src + dst + x;
    u32 t = lo > 9 ? sum + 6 : sum;
    u32 carry = 0;
    if (t > 0x9F) {
        carry = 1;
        t -= 0xA0;
    }
    const u32 r = t & 0xFF;
    return {r, carry, r & ~sum & 0x80};
}

// destination - source - X. Small signed values: nothing can overflow.
constexpr bcd_result bcd_sub(u32 src, u32 dst, u32 x) {
    const i32 lo = static_cast<i32>(dst & 0x0F) - static_cast<i32>(src & 0x0F) - static_cast<i32>(x);
    const i32 diff = lo + static_cast<i32>(dst & 0xF0) - static_cast<i32>(src & 0xF0);
    i32 t;
    u32 carry;
    if (lo < 0) {
        // Only digits above 9 reach 0 <= diff <= 5 here.
        t = diff < 0 ? diff + 0xA0 - 6 : diff - 6;
        carry = diff < 6 ? 1 : 0;
    } else {
        t = diff < 0 ? diff + 0xA0 : diff;
        carry = diff < 0 ? 1 : 0;
    }
    const u32 r = static_cast<u32>(t) & 0xFF;
    return {r, carry, static_cast<u32>(diff) & ~r & 0x80};
}

inline void store_bcd_flags(m68ec020_cpu& c, const bcd_result& r) {
    c.flag_x = c.flag_c = r.carry << 8;
    c.flag_n = r.value;
    c.flag_v = r.v;
    c.flag_nz |= r.value;
}

constexpr u32 x_of(const m68ec020_cpu& c) { return (c.flag_x >> 8) & 1; }

// Source register field (bits 2-0) and destination field (bits 11-9) of the
// two-operand forms; A7 steps by 2 so that the stack stays even.
template <bool A7>
inline u32 predecrement(m68ec020_cpu& c, unsigned field) {
    if constexpr (A7) return c.regs[15] -= 2;
    else return c.regs[8 + field] -= 1;
}

constexpr bool is_add = true;

template <bool Add, bool Memory, bool SrcA7, bool DstA7>
struct abcd_sbcd {
    static void run(m68ec020_cpu& c) {
        const u32 x = x_of(c);
        if constexpr (!Memory) {
            const u32 src = c.regs[c.ir & 7] & 0xFF;
            u32& dx = c.regs[(c.ir >> 9) & 7];
            const bcd_result r = Add ? bcd_add(src, dx & 0xFF, x) : bcd_sub(src, dx & 0xFF, x);
            dx = (dx & ~0xFFu) | r.value;
            store_bcd_flags(c, r);
        } else {
            const u32 src = read_data<1>(c, predecrement<SrcA7>(c, c.ir & 7));
            const u32 address = predecrement<DstA7>(c, (c.ir >> 9) & 7);
            const u32 dst = read_data<1>(c, address);
            const bcd_result r = Add ? bcd_add(src, dst, x) : bcd_sub(src, dst, x);
            write_data<1>(c, address, r.value);
            store_bcd_flags(c, r);
        }
    }
};

template <ea_mode M>
struct nbcd {
    static void run(m68ec020_cpu& c) {
        const auto operand = ea<M, 1>::locate(c);
        const u32 value = operand.read(c);
        const u32 b = value + x_of(c);
        if (b == 0) {
            // 0 - 0 - 0: nothing is written and Z keeps its value.
            c.flag_x = c.flag_c = 0;
            c.flag_v = 0;
            c.flag_n = 0;
            return;
        }
        const u32 r = 0u - b;
        const u32 t = ((value | r) & 0x0F) != 0 ? r : ((r & 0xF0) | 6);
        const u32 result = (t + 0x9A) & 0xFF;
        operand.write(c, result);
        c.flag_x = c.flag_c = 0x100;
        c.flag_v = r & ~result & 0x80;
        c.flag_n = result;
        c.flag_nz |= result;
    }
};

// Bits 11-8 of the adjusted word become the high digit, bits 3-0 the low one.
constexpr u32 pack_word(u32 w, u32 adjustment) {
    const u32 t = (w + adjustment) & 0xFFFF;
    return ((t >> 4) & 0xF0) | (t & 0x0F);
}
constexpr u32 unpack_byte(u32 s, u32 adjustment) {
    return ((((s << 4) & 0x0F00) | (s & 0x0F)) + adjustment) & 0xFFFF;
}

template <bool Memory, bool SrcA7, bool DstA7>
struct pack {
    static void run(m68ec020_cpu& c) {
        if constexpr (!Memory) {
            const u32 w = c.regs[c.ir & 7];
            const u32 result = pack_word(w, c.fetch_imm_16());
            write_dreg<1>(c, (c.ir >> 9) & 7, result);
        } else {
            // The byte at the lower address is the high byte of the source word.
            const u32 low = read_data<1>(c, predecrement<SrcA7>(c, c.ir & 7));
            const u32 high = read_data<1>(c, predecrement<SrcA7>(c, c.ir & 7));
            const u32 result = pack_word((high << 8) | low, c.fetch_imm_16());
            write_data<1>(c, predecrement<DstA7>(c, (c.ir >> 9) & 7), result);
        }
    }
};

template <bool Memory, bool SrcA7, bool DstA7>
struct unpk {
    static void run(m68ec020_cpu& c) {
        if constexpr (!Memory) {
            const u32 u = unpack_byte(c.regs[c.ir & 7] & 0xFF, c.fetch_imm_16());
            write_dreg<2>(c, (c.ir >> 9) & 7, u);
        } else {
            const u32 s = read_data<1>(c, predecrement<SrcA7>(c, c.ir & 7));
            const u32 u = unpack_byte(s, c.fetch_imm_16());
            // Low byte first, so the high byte ends at the lower address.
            write_data<1>(c, predecrement<DstA7>(c, (c.ir >> 9) & 7), u & 0xFF);
            write_data<1>(c, predecrement<DstA7>(c, (c.ir >> 9) & 7), u >> 8);
        }
    }
};

// The register form and the four -(Ay),-(Ax) forms of one two-register
// instruction (match has bit 3 clear); H<Memory, SrcA7, DstA7>::run.
template <template <bool, bool, bool> class H>
void add_pair_rows(m68ec020_row_sink& rows, std::uint16_t match, const std::string& stem, std::uint8_t reg_cycles,
                   std::uint8_t mem_cycles) {
    const auto m = static_cast<std::uint16_t>(match | 0x08);
    rows.add(match, 0xF1F8, reg_cycles, handler_of<&H<false, false, false>::run>(), stem + "_d_d");
    rows.add(m, 0xF1F8, mem_cycles, handler_of<&H<true, false, false>::run>(), stem + "_dec_dec");
    rows.add(static_cast<std::uint16_t>(m | 0x0007), 0xF1FF, mem_cycles, handler_of<&H<true, true, false>::run>(),
             stem + "_dec7_dec");
    rows.add(static_cast<std::uint16_t>(m | 0x0E00), 0xFFF8, mem_cycles, handler_of<&H<true, false, true>::run>(),
             stem + "_dec_dec7");
    rows.add(static_cast<std::uint16_t>(m | 0x0E07), 0xFFFF, mem_cycles, handler_of<&H<true, true, true>::run>(),
             stem + "_dec7_dec7");
}

template <bool Memory, bool SrcA7, bool DstA7>
using abcd = abcd_sbcd<is_add, Memory, SrcA7, DstA7>;
template <bool Memory, bool SrcA7, bool DstA7>
using sbcd = abcd_sbcd<!is_add, Memory, SrcA7, DstA7>;

constexpr ea_cost nbcd_modes[] = {
    {ea_mode::d, 6},     {ea_mode::ind, 10},  {ea_mode::inc, 10}, {ea_mode::inc7, 10}, {ea_mode::dec, 11},
    {ea_mode::dec7, 11}, {ea_mode::disp, 11}, {ea_mode::idx, 13}, {ea_mode::absw, 10}, {ea_mode::absl, 10},
};

}  // namespace

void m68ec020_rows_bcd(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::bcd);
    add_pair_rows<abcd>(rows, 0xC100, "op_abcd_b", 4, 16);
    add_pair_rows<sbcd>(rows, 0x8100, "op_sbcd_b", 4, 16);
    add_pair_rows<pack>(rows, 0x8140, "op_pack", 6, 13);
    add_pair_rows<unpk>(rows, 0x8180, "op_unpk", 8, 13);
    add_ea_rows<nbcd, nbcd_modes>(rows, 0x4800, "op_nbcd_b_%");
}
