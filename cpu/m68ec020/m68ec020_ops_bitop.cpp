// BTST, BCHG, BCLR and BSET: Z reports the selected bit before the change;
// N, V, C and X are untouched. A data register is a 32-bit operand (bit number
// mod 32), memory is one byte (bit number mod 8). The bit number comes from Dx
// (bits 11-9) or from an extension word that precedes the operand's own.
#include "cpu/m68ec020/m68ec020_ops.h"

#include <cstdint>
#include <string>

namespace {

using u32 = std::uint32_t;

enum class bit_op : unsigned { tst = 0, chg = 1, clr = 2, set = 3 };  // opcode bits 7-6

constexpr const char* bit_op_name(bit_op o) {
    switch (o) {
    case bit_op::tst: return "btst";
    case bit_op::chg: return "bchg";
    case bit_op::clr: return "bclr";
    case bit_op::set: return "bset";
    }
    return "?";
}

template <bit_op O>
constexpr u32 bit_apply(u32 value, u32 mask) {
    if constexpr (O == bit_op::chg) return value ^ mask;
    else if constexpr (O == bit_op::clr) return value & ~mask;
    else return value | mask;
}

// Static is true when the bit number is in an extension word.
template <bit_op O, bool Static, ea_mode M>
struct bit_handler {
    static void run(m68ec020_cpu& c) {
        const u32 number = Static ? c.fetch_imm_16() : c.regs[(c.ir >> 9) & 7];
        if constexpr (M == ea_mode::d) {
            u32& dn = c.regs[c.ir & 7];
            const u32 mask = 1u << (number & 31);
            c.flag_nz = dn & mask;
            if constexpr (O != bit_op::tst) dn = bit_apply<O>(dn, mask);
        } else {
            const u32 mask = 1u << (number & 7);
            const auto operand = ea<M, 1>::locate(c);
            const u32 value = operand.read(c);
            c.flag_nz = value & mask;
            if constexpr (O != bit_op::tst) operand.write(c, bit_apply<O>(value, mask));
        }
    }
};

template <bit_op O, bool Static>
struct bit_of {
    template <ea_mode M>
    using handler = bit_handler<O, Static, M>;
};

// Base cycles: the same for both bit-number sources and all four operations.
constexpr ea_cost memory_modes[] = {
    {ea_mode::ind, 8},   {ea_mode::inc, 8},   {ea_mode::inc7, 8}, {ea_mode::dec, 9},   {ea_mode::dec7, 9},
    {ea_mode::disp, 9},  {ea_mode::idx, 11},  {ea_mode::absw, 8}, {ea_mode::absl, 8},
};
constexpr ea_cost btst_program_modes[] = {{ea_mode::pcdisp, 9}, {ea_mode::pcidx, 11}};
constexpr ea_cost btst_immediate[] = {{ea_mode::imm, 6}};

template <bit_op O, bool Static>
void add_source_rows(m68ec020_row_sink& rows) {
    // Dynamic: 0000 xxx1 tt mmm rrr (Dx open); static: 0000 1000 tt mmm rrr.
    const std::uint16_t base = static_cast<std::uint16_t>((Static ? 0x0800 : 0x0100) | (static_cast<unsigned>(O) << 6));
    const std::uint16_t fixed = Static ? 0xFFC0 : 0xF1C0;
    const std::string src = Static ? "imm" : "d";
    rows.add(base, static_cast<std::uint16_t>(fixed | 0x38), 4, handler_of<&bit_handler<O, Static, ea_mode::d>::run>(),
             std::string("op_") + bit_op_name(O) + "_l_" + src + "_d");
    const std::string pattern = std::string("op_") + bit_op_name(O) + "_b_" + src + "_%";
    add_ea_rows<bit_of<O, Static>::template handler, memory_modes>(rows, base, pattern, fixed);
    if constexpr (O == bit_op::tst) {
        add_ea_rows<bit_of<O, Static>::template handler, btst_program_modes>(rows, base, pattern, fixed);
        if constexpr (!Static) add_ea_rows<bit_of<O, Static>::template handler, btst_immediate>(rows, base, pattern, fixed);
    }
}

template <bit_op O>
void add_op_rows(m68ec020_row_sink& rows) {
    add_source_rows<O, false>(rows);
    add_source_rows<O, true>(rows);
}

}  // namespace

void m68ec020_rows_bitop(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::bit);
    add_op_rows<bit_op::tst>(rows);
    add_op_rows<bit_op::chg>(rows);
    add_op_rows<bit_op::clr>(rows);
    add_op_rows<bit_op::set>(rows);
}
