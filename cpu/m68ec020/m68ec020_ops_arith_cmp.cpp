// CMP, CMPA, CMPI, CMPM and TST: flags only, no register or memory written,
// X never touched.
#include "cpu/m68ec020/m68ec020_arith.h"

namespace {

using namespace arith_detail;

// CMP <ea>,Dn: Dn - source.
template <unsigned Size, ea_mode M>
struct cmp {
    static void run(m68ec020_cpu& c) {
        const u32 s = ea<M, Size>::locate(c).read(c);
        // alu_sub takes the subtrahend first. With 5 in Dn and a source of 7 it forms 5 - 7, which
        // sets N and C; Dn keeps its 5.
        apply_nzvc(c, alu_sub<Size>(s, c.regs[(c.ir >> 9) & 7]));
    }
};

// CMPA <ea>,An: all 32 bits of An against the source, a word sign-extended.
template <unsigned Size, ea_mode M>
struct cmpa {
    static void run(m68ec020_cpu& c) {
        // A source word 0xFFFF becomes 0xFFFFFFFF, so it equals an An of 0xFFFFFFFF but not one of
        // 0x0000FFFF.
        const u32 s = sign_extend<Size>(ea<M, Size>::locate(c).read(c));
        // An is read after the source operand, so if both name the same register, a postincrement
        // or predecrement has already changed the value compared. The width is 4 for the word form
        // too.
        apply_nzvc(c, alu_sub<4>(s, c.regs[8 + ((c.ir >> 9) & 7)]));
    }
};

// CMPI #data,<ea>: the immediate comes first, so a PC-relative operand takes
// the address of its displacement word after the immediate as base.
template <unsigned Size, ea_mode M>
struct cmpi {
    static void run(m68ec020_cpu& c) {
        // Kept as its own statement because the immediate and the extension words come from the
        // same instruction stream, and C++ would not fix their order inside one argument list.
        const u32 s = fetch_immediate<Size>(c);
        apply_nzvc(c, alu_sub<Size>(s, ea<M, Size>::locate(c).read(c)));
    }
};

// CMPM (Ay)+,(Ax)+: source first; with x = y the register advances twice.
template <unsigned Size, bool Y7, bool X7>
struct cmpm {
    static void run(m68ec020_cpu& c) {
        u32& ay = c.regs[8 + (Y7 ? 7 : (c.ir & 7))];
        const u32 sa = ay;
        ay += step_of<Size, Y7>;
        const u32 s = read_data<Size>(c, sa);
        // Ax must be looked up after Ay has stepped. For a long compare with both fields naming A0
        // = 0x1000, the source comes from 0x1000, the destination from 0x1004, and A0 ends at
        // 0x1008.
        u32& ax = c.regs[8 + (X7 ? 7 : ((c.ir >> 9) & 7))];
        const u32 da = ax;
        ax += step_of<Size, X7>;
        apply_nzvc(c, alu_sub<Size>(s, read_data<Size>(c, da)));
    }
};

// TST <ea>: An tests its low word or all of it; #data its own extension words.
template <unsigned Size, ea_mode M>
struct tst {
    static void run(m68ec020_cpu& c) { apply_nzvc(c, alu_logic<Size>(ea<M, Size>::locate(c).read(c))); }
};

// Fixes the size of a handler template, since add_ea_rows expects a template over the mode alone.
template <template <unsigned, ea_mode> class H, unsigned Size>
struct sized {
    template <ea_mode M>
    using at = H<Size, M>;
};

constexpr ea_cost cmpa_w[] = {
    {ea_mode::d, 4},    {ea_mode::a, 4},      {ea_mode::ind, 8},    {ea_mode::inc, 8},
    {ea_mode::dec, 9},  {ea_mode::disp, 9},   {ea_mode::idx, 11},   {ea_mode::absw, 8},
    {ea_mode::absl, 8}, {ea_mode::pcdisp, 9}, {ea_mode::pcidx, 11}, {ea_mode::imm, 6},
};
// Differs from the word table only in the immediate, 8 cycles against 6.
constexpr ea_cost cmpa_l[] = {
    {ea_mode::d, 4},    {ea_mode::a, 4},      {ea_mode::ind, 8},    {ea_mode::inc, 8},
    {ea_mode::dec, 9},  {ea_mode::disp, 9},   {ea_mode::idx, 11},   {ea_mode::absw, 8},
    {ea_mode::absl, 8}, {ea_mode::pcdisp, 9}, {ea_mode::pcidx, 11}, {ea_mode::imm, 8},
};
// CMPI only reads its operand, so PC-relative modes are allowed here, unlike in the data-alterable
// tables.
constexpr ea_cost cmpi_b[] = {
    {ea_mode::d, 2},    {ea_mode::ind, 6},  {ea_mode::inc, 6},  {ea_mode::inc7, 6},   {ea_mode::dec, 7},
    {ea_mode::dec7, 7}, {ea_mode::disp, 7}, {ea_mode::idx, 9},  {ea_mode::absw, 6},   {ea_mode::absl, 6},
    {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9},
};
constexpr ea_cost cmpi_wl[] = {
    {ea_mode::d, 2},    {ea_mode::ind, 6},  {ea_mode::inc, 6},    {ea_mode::dec, 7},   {ea_mode::disp, 7},
    {ea_mode::idx, 9},  {ea_mode::absw, 6}, {ea_mode::absl, 6},   {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9},
};
constexpr ea_cost tst_b[] = {
    {ea_mode::d, 2},    {ea_mode::ind, 6},  {ea_mode::inc, 6},    {ea_mode::inc7, 6},   {ea_mode::dec, 7},
    {ea_mode::dec7, 7}, {ea_mode::disp, 7}, {ea_mode::idx, 9},    {ea_mode::absw, 6},   {ea_mode::absl, 6},
    {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9}, {ea_mode::imm, 6},
};
// An appears only in this table: bytes cannot be tested in an address register.
constexpr ea_cost tst_wl[] = {
    {ea_mode::d, 2},    {ea_mode::a, 2},      {ea_mode::ind, 6},   {ea_mode::inc, 6},
    {ea_mode::dec, 7},  {ea_mode::disp, 7},   {ea_mode::idx, 9},   {ea_mode::absw, 6},
    {ea_mode::absl, 6}, {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9}, {ea_mode::imm, 6},
};

template <unsigned Size>
void add_rows_of_size(m68ec020_row_sink& rows) {
    const u16 sz = size_bits<Size>;
    // Mask 0xF1C0 leaves bits 11-9 open for Dn.
    add_ea_rows<sized<cmp, Size>::template at, source_modes<Size>()>(rows, static_cast<u16>(0xB000 | sz),
                                                                      op_name<Size>("cmp", "%"), 0xF1C0);
    if constexpr (Size == 1) {
        add_ea_rows<sized<cmpi, Size>::template at, cmpi_b>(rows, static_cast<u16>(0x0C00 | sz),
                                                            op_name<Size>("cmpi", "%"));
        add_ea_rows<sized<tst, Size>::template at, tst_b>(rows, static_cast<u16>(0x4A00 | sz), op_name<Size>("tst", "%"));
    } else {
        add_ea_rows<sized<cmpi, Size>::template at, cmpi_wl>(rows, static_cast<u16>(0x0C00 | sz),
                                                             op_name<Size>("cmpi", "%"));
        add_ea_rows<sized<tst, Size>::template at, tst_wl>(rows, static_cast<u16>(0x4A00 | sz),
                                                           op_name<Size>("tst", "%"));
        // CMPA has no ordinary size field: bits 8-6 are 011 for word and 111 for long, hence
        // literal bases instead of sz.
        if constexpr (Size == 2)
            add_ea_rows<sized<cmpa, Size>::template at, cmpa_w>(rows, 0xB0C0, op_name<Size>("cmpa", "%"), 0xF1C0);
        else
            add_ea_rows<sized<cmpa, Size>::template at, cmpa_l>(rows, 0xB1C0, op_name<Size>("cmpa", "%"), 0xF1C0);
    }
    // Bits 5-3 are 001, which would mean An as the operand of EOR Dn,<ea>; EOR has no such mode,
    // so the two can share this opcode range.
    rows.add(static_cast<u16>(0xB108 | sz), 0xF1F8, 9, &cmpm<Size, false, false>::run,
             op_name<Size>("cmpm", "inc_inc"));
    // A byte step through A7 is 2 to keep the stack even, so these forms need their own handlers;
    // word and long steps are the same for every register. Opcode 0xBF0F matches all four byte
    // masks, and the rows run from the widest mask to the exact opcode.
    if constexpr (Size == 1) {
        rows.add(0xB10F, 0xF1FF, 9, &cmpm<1, true, false>::run, "op_cmpm_b_inc7_inc");
        rows.add(0xBF08, 0xFFF8, 9, &cmpm<1, false, true>::run, "op_cmpm_b_inc_inc7");
        rows.add(0xBF0F, 0xFFFF, 9, &cmpm<1, true, true>::run, "op_cmpm_b_inc7_inc7");
    }
}

}  // namespace

void m68ec020_rows_arith_cmp(m68ec020_row_sink& rows) {
    // Set before the rows are added, as in the other row functions.
    rows.set_group(m68ec020_group::arith);
    add_rows_of_size<1>(rows);
    add_rows_of_size<2>(rows);
    add_rows_of_size<4>(rows);
}
