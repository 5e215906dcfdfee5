// Bit-field instructions: BFTST, BFEXTU, BFEXTS, BFFFO, BFCHG, BFCLR, BFSET and
// BFINS on a data register or on memory.
//
// A field is 1 to 32 bits named by an offset (0 = most significant bit) and a
// width (0 means 32). In a register the field wraps from bit 0 round to bit 31.
// In memory a register offset is a signed long: the field starts offset >> 3
// bytes from the base (floor division, so negative offsets reach below it) and
// offset & 7 bits into that byte, so it can span five bytes; the window that
// holds it is handled as one 64-bit value and never shifted by its width.
// X never changes; V and C are cleared.
#include "cpu/m68ec020/m68ec020_ops.h"

#include <bit>

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

enum class bf_op { tst, extu, exts, ffo, chg, clr, set, ins };

constexpr bool modifies(bf_op op) { return op == bf_op::chg || op == bf_op::clr || op == bf_op::set || op == bf_op::ins; }
constexpr bool loads_register(bf_op op) { return op == bf_op::extu || op == bf_op::exts || op == bf_op::ffo; }

// The extension word's offset and width fields.
struct bf_spec {
    u32 offset;    // constant 0-31 or the whole register
    u32 width;     // 1-32
    unsigned dn;   // bits 14-12: destination of EXTU/EXTS/FFO, source of INS
};

inline bf_spec decode_spec(m68ec020_cpu& c, u32 ext) {
    const u32 offset = (ext & 0x0800) ? c.regs[(ext >> 6) & 7] : (ext >> 6) & 31;
    const u32 w = ((ext & 0x0020) ? c.regs[ext & 7] : ext) & 31;
    return {offset, w == 0 ? 32u : w, (ext >> 12) & 7};
}

// The low width bits (width 1-32).
inline u32 low_bits(u32 width) { return 0xFFFFFFFFu >> (32 - width); }

// N from the field's first bit, Z from all of it (value holds width bits).
inline void set_field_flags(m68ec020_cpu& c, u32 value, u32 width) {
    c.flag_n = ((value >> (width - 1)) & 1) << 7;
    c.flag_nz = value;
    c.flag_v = 0;
    c.flag_c = 0;
}

// What EXTU, EXTS and FFO put into Dn for a field of width bits; FFO counts
// from start (offset + leading zeros, offset + width when the field is zero).
inline u32 field_result(bf_op op, u32 field, u32 width, u32 start) {
    if (op == bf_op::extu) return field;
    if (op == bf_op::exts) return (field >> (width - 1)) & 1 ? field | ~low_bits(width) : field;
    if (field == 0) return start + width;
    return start + static_cast<u32>(std::countl_zero(field << (32 - width)));
}

// ---- register operand ---------------------------------------------------------------
template <bf_op Op>
struct bf_register {
    static void run(m68ec020_cpu& c) {
        const u32 ext = c.fetch_imm_16();
        const bf_spec s = decode_spec(c, ext);
        const u32 offset = s.offset & 31;
        u32& reg = c.regs[c.ir & 7];
        const u32 mask = std::rotr(0xFFFFFFFFu << (32 - s.width), static_cast<int>(offset));
        const u32 field = std::rotl(reg, static_cast<int>(offset)) >> (32 - s.width);
        if constexpr (Op == bf_op::ins) {
            const u32 value = c.regs[s.dn] & low_bits(s.width);
            set_field_flags(c, value, s.width);
            reg = (reg & ~mask) | std::rotr(value << (32 - s.width), static_cast<int>(offset));
        } else {
            set_field_flags(c, field, s.width);
            if constexpr (Op == bf_op::chg) reg ^= mask;
            else if constexpr (Op == bf_op::clr) reg &= ~mask;
            else if constexpr (Op == bf_op::set) reg |= mask;
            else if constexpr (loads_register(Op)) c.regs[s.dn] = field_result(Op, field, s.width, offset);
        }
    }
};

// ---- memory operand -------------------------------------------------------------------
// Bits of the window an instruction reads for a field ending d bits (1-39)
// below the first byte's top bit: 8, 16, 32 or 40 (a long and the fifth byte).
// A field that ends on a byte boundary still takes the next larger access.
constexpr unsigned window_bits(bf_op op, u32 d) {
    if (d > 32) return 40;
    if (op == bf_op::extu || op == bf_op::exts || op == bf_op::ins) return d <= 7 ? 8 : d <= 15 ? 16 : 32;
    if (op == bf_op::ffo) return d <= 15 ? 16 : 32;
    return 32;
}

template <bf_op Op, ea_mode M>
struct bf_memory {
    // The window with the field changed (bitwise, so it also works on a part).
    static u64 changed(u64 w, u64 field_mask, u64 inserted) {
        if constexpr (Op == bf_op::chg) return w ^ field_mask;
        else if constexpr (Op == bf_op::clr) return w & ~field_mask;
        else if constexpr (Op == bf_op::set) return w | field_mask;
        else return (w & ~field_mask) | inserted;
    }

    static void run(m68ec020_cpu& c) {
        const u32 ext = c.fetch_imm_16();
        const u32 base = ea<M, 4>::address(c);
        const bf_spec s = decode_spec(c, ext);
        const u32 first = base + static_cast<u32>(static_cast<std::int32_t>(s.offset) >> 3);
        const u32 d = (s.offset & 7) + s.width;
        const unsigned bits = window_bits(Op, d);
        const unsigned shift = bits - d;
        const u64 field_mask = u64{low_bits(s.width)} << shift;
        const u32 insert = c.regs[s.dn] & low_bits(s.width);
        const u64 inserted = u64{insert} << shift;
        const u32 fc = c.data_fc();

        u64 w;
        if (bits == 8) {
            c.latch(fc, 1, 1);
            w = c.read_8(first);
            if constexpr (modifies(Op)) c.write_data_8(first, static_cast<u32>(changed(w, field_mask, inserted)));
        } else if (bits == 16) {
            w = c.read_16_fc(first, fc);
            if constexpr (modifies(Op)) c.write_16_fc(first, fc, static_cast<u32>(changed(w, field_mask, inserted)));
        } else if (bits == 32) {
            w = c.read_32_fc(first, fc);
            if constexpr (modifies(Op)) c.write_32_fc(first, fc, static_cast<u32>(changed(w, field_mask, inserted)));
        } else {
            // The long, then the fifth byte, each read (and written back) in turn.
            const u64 high = u64{c.read_32_fc(first, fc)} << 8;
            if constexpr (modifies(Op))
                c.write_32_fc(first, fc, static_cast<u32>(changed(high, field_mask, inserted) >> 8));
            c.latch(fc, 1, 1);
            const u64 low = c.read_8(first + 4);
            if constexpr (modifies(Op))
                c.write_data_8(first + 4, static_cast<u32>(changed(low, field_mask, inserted) & 0xFF));
            w = high | low;
        }
        const u32 field = static_cast<u32>(w >> shift) & low_bits(s.width);
        if constexpr (Op == bf_op::ins) {
            set_field_flags(c, insert, s.width);
        } else {
            set_field_flags(c, field, s.width);
            if constexpr (loads_register(Op)) c.regs[s.dn] = field_result(Op, field, s.width, s.offset);
        }
    }
};

template <bf_op Op>
struct bf_of {
    template <ea_mode M>
    using handler = bf_memory<Op, M>;
};

// Base cycles of one instruction: register, (An), (d16,An), index, abs.w, abs.l,
// (d16,PC), (d8,PC,Xn) (the last two only for the instructions that do not write).
struct bf_costs {
    std::uint8_t d, ind, disp, idx, absw, absl, pcdisp, pcidx;
};

template <bf_op Op, const bf_costs& K>
struct bf_rows {
    static constexpr ea_cost memory_modes[] = {
        {ea_mode::ind, K.ind},   {ea_mode::disp, K.disp},     {ea_mode::idx, K.idx},    {ea_mode::absw, K.absw},
        {ea_mode::absl, K.absl}, {ea_mode::pcdisp, K.pcdisp}, {ea_mode::pcidx, K.pcidx},
    };
    static constexpr ea_cost writable_modes[] = {
        {ea_mode::ind, K.ind}, {ea_mode::disp, K.disp}, {ea_mode::idx, K.idx},
        {ea_mode::absw, K.absw}, {ea_mode::absl, K.absl},
    };
    static void add(m68ec020_row_sink& rows, std::uint16_t base, const std::string& name) {
        rows.add(base, 0xFFF8, K.d, handler_of<&bf_register<Op>::run>(), "op_" + name + "_d");
        if constexpr (modifies(Op))
            add_ea_rows<bf_of<Op>::template handler, writable_modes>(rows, base, "op_" + name + "_%");
        else
            add_ea_rows<bf_of<Op>::template handler, memory_modes>(rows, base, "op_" + name + "_%");
    }
};

constexpr bf_costs tst_costs{6, 17, 18, 20, 17, 17, 18, 20};
constexpr bf_costs ext_costs{8, 19, 20, 22, 19, 19, 20, 22};
constexpr bf_costs ffo_costs{18, 32, 33, 35, 32, 32, 33, 35};
constexpr bf_costs change_costs{12, 24, 25, 27, 24, 24, 0, 0};
constexpr bf_costs ins_costs{10, 21, 22, 24, 21, 21, 0, 0};

}  // namespace

void m68ec020_rows_bitfield(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::bitfield);
    bf_rows<bf_op::tst, tst_costs>::add(rows, 0xE8C0, "bftst");
    bf_rows<bf_op::extu, ext_costs>::add(rows, 0xE9C0, "bfextu");
    bf_rows<bf_op::chg, change_costs>::add(rows, 0xEAC0, "bfchg");
    bf_rows<bf_op::exts, ext_costs>::add(rows, 0xEBC0, "bfexts");
    bf_rows<bf_op::clr, change_costs>::add(rows, 0xECC0, "bfclr");
    bf_rows<bf_op::ffo, ffo_costs>::add(rows, 0xEDC0, "bfffo");
    bf_rows<bf_op::set, change_costs>::add(rows, 0xEEC0, "bfset");
    bf_rows<bf_op::ins, ins_costs>::add(rows, 0xEFC0, "bfins");
}
