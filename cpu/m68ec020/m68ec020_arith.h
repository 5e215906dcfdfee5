#pragma once
// Integer add, subtract, compare, negate and test: the handler templates and
// the cost tables of their addressing modes. ADD and SUB share every shape and
// differ only in the operation, so each is one parameter (add_kind, sub_kind)
// and m68ec020_ops_arith_add.cpp / _arith_sub.cpp instantiate one each.
#include "cpu/m68ec020/m68ec020_mode_costs.h"
#include "cpu/m68ec020/m68ec020_ops.h"

#include <string>

namespace arith_detail {

using u32 = std::uint32_t;
using u16 = std::uint16_t;

// ---- the two operations ----------------------------------------------------------
struct add_kind {
    static constexpr const char* name = "add";
    static constexpr u16 base = 0xD000;   // ADD, ADDA, ADDX
    static constexpr u16 imm_base = 0x0600;
    static constexpr u16 quick_base = 0x5000;
    template <unsigned Size>
    static alu_result alu(u32 src, u32 dst, u32 x_in = 0) { return alu_add<Size>(src, dst, x_in); }
    static u32 address(u32 an, u32 src) { return an + src; }
};
struct sub_kind {
    static constexpr const char* name = "sub";
    static constexpr u16 base = 0x9000;   // SUB, SUBA, SUBX
    static constexpr u16 imm_base = 0x0400;
    static constexpr u16 quick_base = 0x5100;
    template <unsigned Size>
    static alu_result alu(u32 src, u32 dst, u32 x_in = 0) { return alu_sub<Size>(src, dst, x_in); }
    static u32 address(u32 an, u32 src) { return an - src; }
};

// Size field (bits 7-6) of the opcode.
template <unsigned Size>
constexpr u16 size_bits = Size == 1 ? 0x0000 : (Size == 2 ? 0x0040 : 0x0080);

// The immediate of ADDI, SUBI and CMPI, fetched before anything of the destination.
template <unsigned Size>
inline u32 fetch_immediate(m68ec020_cpu& c) {
    return ea<ea_mode::imm, Size>::locate(c).where;
}

// Quick data of ADDQ and SUBQ (bits 11-9; 0 stands for 8).
inline u32 quick_data(const m68ec020_cpu& c) { return (((c.ir >> 9) - 1) & 7) + 1; }

// The step of a -(An) or (An)+ operand of the two-memory-operand forms: a byte
// on A7 moves it by 2 so the stack stays even.
template <unsigned Size, bool A7>
constexpr u32 step_of = (Size == 1 && A7) ? 2 : Size;

// ---- ADD/SUB handlers ----------------------------------------------------------------
// <ea>,Dn: the source is read (with its register step) before Dn is combined.
template <class Op, unsigned Size, ea_mode M>
struct ea_to_d {
    static void run(m68ec020_cpu& c) {
        const u32 s = ea<M, Size>::locate(c).read(c);
        const unsigned n = (c.ir >> 9) & 7;
        const alu_result r = Op::template alu<Size>(s, c.regs[n]);
        write_dreg<Size>(c, n, r.value);
        apply_xnzvc(c, r);
    }
};

// Dn,<ea>: read-modify-write of the memory operand at one address.
template <class Op, unsigned Size, ea_mode M>
struct d_to_ea {
    static void run(m68ec020_cpu& c) {
        const u32 s = c.regs[(c.ir >> 9) & 7];
        const auto d = ea<M, Size>::locate(c);
        const alu_result r = Op::template alu<Size>(s, d.read(c));
        d.write(c, r.value);
        apply_xnzvc(c, r);
    }
};

// ADDA/SUBA: the whole register, a word source sign-extended, no flags. The
// source's own step on the same register happens first.
template <class Op, unsigned Size, ea_mode M>
struct to_a {
    static void run(m68ec020_cpu& c) {
        const u32 s = sign_extend<Size>(ea<M, Size>::locate(c).read(c));
        u32& an = c.regs[8 + ((c.ir >> 9) & 7)];
        an = Op::address(an, s);
    }
};

// ADDI/SUBI: immediate first, then the destination's extension words.
template <class Op, unsigned Size, ea_mode M>
struct imm_to_ea {
    static void run(m68ec020_cpu& c) {
        const u32 s = fetch_immediate<Size>(c);
        const auto d = ea<M, Size>::locate(c);
        const alu_result r = Op::template alu<Size>(s, d.read(c));
        d.write(c, r.value);
        apply_xnzvc(c, r);
    }
};

// ADDQ/SUBQ: on An all 32 bits change and the flags stay (word size too).
template <class Op, unsigned Size, ea_mode M>
struct quick_to_ea {
    static void run(m68ec020_cpu& c) {
        const u32 q = quick_data(c);
        if constexpr (M == ea_mode::a) {
            u32& an = c.regs[8 + (c.ir & 7)];
            an = Op::address(an, q);
        } else {
            const auto d = ea<M, Size>::locate(c);
            const alu_result r = Op::template alu<Size>(q, d.read(c));
            d.write(c, r.value);
            apply_xnzvc(c, r);
        }
    }
};

// ADDX/SUBX Dy,Dx.
template <class Op, unsigned Size>
struct extended_d {
    static void run(m68ec020_cpu& c) {
        const unsigned x = (c.ir >> 9) & 7;
        const alu_result r = Op::template alu<Size>(c.regs[c.ir & 7], c.regs[x], x_bit(c));
        write_dreg<Size>(c, x, r.value);
        apply_xnzvc_extended(c, r);
    }
};

// ADDX/SUBX -(Ay),-(Ax): Ay stepped and read, then Ax stepped and read; with
// x = y the register moves twice and the result goes to the second address.
// Y7/X7 name A7 for the byte forms whose step is 2.
template <class Op, unsigned Size, bool Y7, bool X7>
struct extended_mem {
    static void run(m68ec020_cpu& c) {
        u32& ay = c.regs[8 + (Y7 ? 7 : (c.ir & 7))];
        ay -= step_of<Size, Y7>;
        const u32 s = read_data<Size>(c, ay);
        u32& ax = c.regs[8 + (X7 ? 7 : ((c.ir >> 9) & 7))];
        ax -= step_of<Size, X7>;
        const u32 address = ax;
        const alu_result r = Op::template alu<Size>(s, read_data<Size>(c, address), x_bit(c));
        write_data<Size>(c, address, r.value);
        apply_xnzvc_extended(c, r);
    }
};

// Binds the operation and size, leaving the mode for add_ea_rows.
template <template <class, unsigned, ea_mode> class H, class Op, unsigned Size>
struct bind {
    template <ea_mode M>
    using at = H<Op, Size, M>;
};

// ---- addressing modes and base cycles ----------------------------------------------------
// Source operand forms (ADD/SUB <ea>,Dn, ADDA/SUBA, CMP); the shared tables are in
// m68ec020_mode_costs.h.
using mode_costs::source_b;
using mode_costs::memory_b;
using mode_costs::memory_wl;
using mode_costs::data_alterable_b;
using mode_costs::data_alterable_wl;
inline constexpr ea_cost source_w[] = {
    {ea_mode::d, 2},    {ea_mode::a, 2},      {ea_mode::ind, 6},   {ea_mode::inc, 6},
    {ea_mode::dec, 7},  {ea_mode::disp, 7},   {ea_mode::idx, 9},   {ea_mode::absw, 6},
    {ea_mode::absl, 6}, {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9}, {ea_mode::imm, 4},
};
inline constexpr ea_cost source_l[] = {
    {ea_mode::d, 2},    {ea_mode::a, 2},      {ea_mode::ind, 6},   {ea_mode::inc, 6},
    {ea_mode::dec, 7},  {ea_mode::disp, 7},   {ea_mode::idx, 9},   {ea_mode::absw, 6},
    {ea_mode::absl, 6}, {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9}, {ea_mode::imm, 6},
};

// ADDQ/SUBQ word and long also take An.
inline constexpr ea_cost quick_wl[] = {
    {ea_mode::d, 2},   {ea_mode::a, 2},    {ea_mode::ind, 8},  {ea_mode::inc, 8}, {ea_mode::dec, 9},
    {ea_mode::disp, 9}, {ea_mode::idx, 11}, {ea_mode::absw, 8}, {ea_mode::absl, 8},
};

template <unsigned Size>
constexpr const auto& source_modes() {
    if constexpr (Size == 1) return source_b;
    else if constexpr (Size == 2) return source_w;
    else return source_l;
}

// "op_add_w_%_d" style names.
template <unsigned Size>
inline std::string op_name(const char* mnemonic, const char* operands) {
    return std::string("op_") + mnemonic + "_" + op_size<Size>::token + "_" + operands;
}

// ---- rows of one operation ------------------------------------------------------------------
template <class Op, unsigned Size>
void add_binary_rows_of_size(m68ec020_row_sink& rows) {
    const std::string add = Op::name;
    const u16 sz = size_bits<Size>;
    add_ea_rows<bind<ea_to_d, Op, Size>::template at, source_modes<Size>()>(
        rows, static_cast<u16>(Op::base | sz), op_name<Size>(Op::name, "%_d"), 0xF1C0);
    if constexpr (Size == 1) {
        add_ea_rows<bind<d_to_ea, Op, Size>::template at, memory_b>(rows, static_cast<u16>(Op::base | 0x100 | sz),
                                                                    op_name<Size>(Op::name, "d_%"), 0xF1C0);
        add_ea_rows<bind<imm_to_ea, Op, Size>::template at, data_alterable_b>(rows, static_cast<u16>(Op::imm_base | sz),
                                                                              op_name<Size>((add + "i").c_str(), "%"));
        add_ea_rows<bind<quick_to_ea, Op, Size>::template at, data_alterable_b>(
            rows, static_cast<u16>(Op::quick_base | sz), op_name<Size>((add + "q").c_str(), "%"), 0xF1C0);
    } else {
        add_ea_rows<bind<d_to_ea, Op, Size>::template at, memory_wl>(rows, static_cast<u16>(Op::base | 0x100 | sz),
                                                                     op_name<Size>(Op::name, "d_%"), 0xF1C0);
        add_ea_rows<bind<imm_to_ea, Op, Size>::template at, data_alterable_wl>(
            rows, static_cast<u16>(Op::imm_base | sz), op_name<Size>((add + "i").c_str(), "%"));
        add_ea_rows<bind<quick_to_ea, Op, Size>::template at, quick_wl>(
            rows, static_cast<u16>(Op::quick_base | sz), op_name<Size>((add + "q").c_str(), "%"), 0xF1C0);
        // ADDA/SUBA: size in bit 8.
        add_ea_rows<bind<to_a, Op, Size>::template at, source_modes<Size>()>(
            rows, static_cast<u16>(Op::base | (Size == 4 ? 0x1C0 : 0x0C0)), op_name<Size>((add + "a").c_str(), "%"),
            0xF1C0);
    }
    const std::string x = add + "x";
    rows.add(static_cast<u16>(Op::base | 0x100 | sz), 0xF1F8, 2, handler_of<&extended_d<Op, Size>::run>(),
             op_name<Size>(x.c_str(), "d_d"));
    rows.add(static_cast<u16>(Op::base | 0x108 | sz), 0xF1F8, 12,
             handler_of<&extended_mem<Op, Size, false, false>::run>(), op_name<Size>(x.c_str(), "dec_dec"));
    if constexpr (Size == 1) {
        rows.add(static_cast<u16>(Op::base | 0x10F), 0xF1FF, 12, handler_of<&extended_mem<Op, 1, true, false>::run>(),
                 op_name<1>(x.c_str(), "dec7_dec"));
        rows.add(static_cast<u16>(Op::base | 0xF08), 0xFFF8, 12, handler_of<&extended_mem<Op, 1, false, true>::run>(),
                 op_name<1>(x.c_str(), "dec_dec7"));
        rows.add(static_cast<u16>(Op::base | 0xF0F), 0xFFFF, 12, handler_of<&extended_mem<Op, 1, true, true>::run>(),
                 op_name<1>(x.c_str(), "dec7_dec7"));
    }
}

// Every row of ADD (or SUB) and its A, I, Q and X forms.
template <class Op>
void add_binary_rows(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::arith);
    add_binary_rows_of_size<Op, 1>(rows);
    add_binary_rows_of_size<Op, 2>(rows);
    add_binary_rows_of_size<Op, 4>(rows);
}

}  // namespace arith_detail
