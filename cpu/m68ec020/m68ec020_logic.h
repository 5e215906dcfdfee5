#pragma once
// AND, OR and EOR with their immediate forms: the handler templates and the
// cost tables of their addressing modes. The three operations share every
// shape and differ only in the bit operation and their opcode bases, so each
// is one parameter (and_kind, or_kind, eor_kind) and m68ec020_ops_logic_and.cpp,
// _logic_or.cpp and _logic_eor.cpp instantiate one each.
#include "cpu/m68ec020/m68ec020_mode_costs.h"
#include "cpu/m68ec020/m68ec020_ops.h"

#include <string>

namespace logic_detail {

using u32 = std::uint32_t;
using u16 = std::uint16_t;

// ---- the three operations -----------------------------------------------------------
struct and_kind {
    static constexpr const char* name = "and";
    static constexpr u16 base = 0xC000;       // AND <ea>,Dn and Dn,<ea>
    static constexpr u16 imm_base = 0x0200;   // ANDI
    static constexpr bool has_ea_to_d = true;
    static constexpr u32 apply(u32 a, u32 b) { return a & b; }
};
struct or_kind {
    static constexpr const char* name = "or";
    static constexpr u16 base = 0x8000;
    static constexpr u16 imm_base = 0x0000;
    static constexpr bool has_ea_to_d = true;
    static constexpr u32 apply(u32 a, u32 b) { return a | b; }
};
struct eor_kind {
    static constexpr const char* name = "eor";
    static constexpr u16 base = 0xB000;       // EOR exists only as Dn,<ea>
    static constexpr u16 imm_base = 0x0A00;
    static constexpr bool has_ea_to_d = false;
    static constexpr u32 apply(u32 a, u32 b) { return a ^ b; }
};

// Size field (bits 7-6) of the opcode.
template <unsigned Size>
constexpr u16 size_bits = Size == 1 ? 0x0000 : (Size == 2 ? 0x0040 : 0x0080);

// ---- handlers --------------------------------------------------------------------------
// <ea>,Dn: the source (with its register step, or its immediate) is read first.
template <class Op, unsigned Size, ea_mode M>
struct ea_to_d {
    static void run(m68ec020_cpu& c) {
        const u32 s = ea<M, Size>::locate(c).read(c);
        const unsigned n = (c.ir >> 9) & 7;
        const alu_result r = alu_logic<Size>(Op::apply(c.regs[n], s));
        write_dreg<Size>(c, n, r.value);
        apply_nzvc(c, r);
    }
};

// Dn,<ea> (and EOR Dx,Dy): read-modify-write of the operand at one address.
template <class Op, unsigned Size, ea_mode M>
struct d_to_ea {
    static void run(m68ec020_cpu& c) {
        const u32 s = c.regs[(c.ir >> 9) & 7];
        const auto d = ea<M, Size>::locate(c);
        const alu_result r = alu_logic<Size>(Op::apply(d.read(c), s));
        apply_nzvc(c, r);
        d.write(c, r.value);
    }
};

// ANDI/ORI/EORI: the immediate comes before the destination's extension words.
template <class Op, unsigned Size, ea_mode M>
struct imm_to_ea {
    static void run(m68ec020_cpu& c) {
        const u32 s = ea<ea_mode::imm, Size>::locate(c).where;
        const auto d = ea<M, Size>::locate(c);
        const alu_result r = alu_logic<Size>(Op::apply(d.read(c), s));
        apply_nzvc(c, r);
        d.write(c, r.value);
    }
};

// To CCR: only X N Z V C (bits 4-0) take the result; the system byte stays.
template <class Op>
struct imm_to_ccr {
    static void run(m68ec020_cpu& c) {
        const u32 imm = c.fetch_imm_16();
        c.set_ccr(Op::apply(c.get_ccr(), imm) & 0x1F);
    }
};

// To SR: privileged. The trace mark uses T0 as it was before the write, and
// the new mask is looked at at once, so lowering it takes a waiting request
// before the next instruction.
template <class Op>
struct imm_to_sr {
    static void run(m68ec020_cpu& c) {
        if (!require_supervisor(c)) return;
        const u32 imm = c.fetch_imm_16();
        mark_flow(c);
        c.set_sr(Op::apply(c.get_sr(), imm) & 0xFFFF);
        c.check_interrupts();
    }
};

// Binds the operation and size, leaving the mode for add_ea_rows.
template <template <class, unsigned, ea_mode> class H, class Op, unsigned Size>
struct bind {
    template <ea_mode M>
    using at = H<Op, Size, M>;
};

// ---- addressing modes and base cycles ------------------------------------------------------
// Sources of AND and OR <ea>,Dn (no An: address registers are never operands here);
// the shared tables are in m68ec020_mode_costs.h.
using mode_costs::source_b;
using mode_costs::memory_b;
using mode_costs::memory_wl;
using mode_costs::data_alterable_b;
using mode_costs::data_alterable_wl;
inline constexpr ea_cost source_w[] = {
    {ea_mode::d, 2},    {ea_mode::ind, 6},  {ea_mode::inc, 6},    {ea_mode::dec, 7},    {ea_mode::disp, 7},
    {ea_mode::idx, 9},  {ea_mode::absw, 6}, {ea_mode::absl, 6},   {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9},
    {ea_mode::imm, 4},
};
inline constexpr ea_cost source_l[] = {
    {ea_mode::d, 2},    {ea_mode::ind, 6},  {ea_mode::inc, 6},    {ea_mode::dec, 7},    {ea_mode::disp, 7},
    {ea_mode::idx, 9},  {ea_mode::absw, 6}, {ea_mode::absl, 6},   {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9},
    {ea_mode::imm, 6},
};


template <unsigned Size>
constexpr const auto& source_modes() {
    if constexpr (Size == 1) return source_b;
    else if constexpr (Size == 2) return source_w;
    else return source_l;
}
template <unsigned Size>
constexpr const auto& memory_modes() {
    if constexpr (Size == 1) return memory_b;
    else return memory_wl;
}
template <unsigned Size>
constexpr const auto& alterable_modes() {
    if constexpr (Size == 1) return data_alterable_b;
    else return data_alterable_wl;
}

// "op_and_w_%_d" style names.
template <unsigned Size>
inline std::string op_name(const std::string& mnemonic, const char* operands) {
    return "op_" + mnemonic + "_" + op_size<Size>::token + "_" + operands;
}

// ---- rows of one operation ----------------------------------------------------------------
template <class Op, unsigned Size>
void add_rows_of_size(m68ec020_row_sink& rows) {
    const std::string name = Op::name;
    const u16 sz = size_bits<Size>;
    if constexpr (Op::has_ea_to_d) {
        add_ea_rows<bind<ea_to_d, Op, Size>::template at, source_modes<Size>()>(
            rows, static_cast<u16>(Op::base | sz), op_name<Size>(name, "%_d"), 0xF1C0);
        add_ea_rows<bind<d_to_ea, Op, Size>::template at, memory_modes<Size>()>(
            rows, static_cast<u16>(Op::base | 0x100 | sz), op_name<Size>(name, "d_%"), 0xF1C0);
    } else {
        add_ea_rows<bind<d_to_ea, Op, Size>::template at, alterable_modes<Size>()>(
            rows, static_cast<u16>(Op::base | 0x100 | sz), op_name<Size>(name, "d_%"), 0xF1C0);
    }
    add_ea_rows<bind<imm_to_ea, Op, Size>::template at, alterable_modes<Size>()>(
        rows, static_cast<u16>(Op::imm_base | sz), op_name<Size>(name + "i", "%"));
}

// Every row of AND (or OR, EOR), its immediate form and the CCR and SR forms.
template <class Op>
void add_rows(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::logical);
    add_rows_of_size<Op, 1>(rows);
    add_rows_of_size<Op, 2>(rows);
    add_rows_of_size<Op, 4>(rows);
    const std::string name = std::string(Op::name) + "i";
    rows.add(static_cast<u16>(Op::imm_base | 0x3C), 0xFFFF, 12, handler_of<&imm_to_ccr<Op>::run>(),
             op_name<1>(name, "imm_ccr"));
    rows.add(static_cast<u16>(Op::imm_base | 0x7C), 0xFFFF, 12, handler_of<&imm_to_sr<Op>::run>(),
             op_name<2>(name, "imm_sr"));
}

}  // namespace logic_detail
