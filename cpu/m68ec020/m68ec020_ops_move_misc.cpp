// CLR, LEA, PEA, EXG and SWAP.
#include "cpu/m68ec020/m68ec020_ops.h"

namespace {

using u32 = std::uint32_t;

// CLR writes a zero without reading the operand first.
template <unsigned Size, ea_mode M>
struct clr_op {
    static void run(m68ec020_cpu& c) {
        ea<M, Size>::locate(c).write(c, 0);
        apply_nzvc(c, alu_logic<Size>(0));
    }
};
template <unsigned Size>
struct clr_of {
    template <ea_mode M>
    using handler = clr_op<Size, M>;
};

template <ea_mode M>
struct lea_op {
    // Only the address is formed; the operand it points to is not read, and no flag changes.
    static void run(m68ec020_cpu& c) { c.areg(c.ir >> 9) = ea<M, 4>::address(c); }
};

// The address is formed from A7 as it stands, before the push lowers it.
template <ea_mode M>
struct pea_op {
    static void run(m68ec020_cpu& c) { c.push_32(ea<M, 4>::address(c)); }
};

// X and Y are offsets into regs, where D0-D7 are entries 0-7 and A0-A7 entries 8-15. With <0, 8>,
// opcode 0xC389 exchanges D1 and A1.
template <unsigned X, unsigned Y>
void exg(m68ec020_cpu& c) {
    u32& rx = c.regs[X + ((c.ir >> 9) & 7)];
    u32& ry = c.regs[Y + (c.ir & 7)];
    // rx and ry are references, so the old value needs a copy; when both name the same register it
    // keeps its value.
    const u32 t = rx;
    rx = ry;
    ry = t;
}

void swap(m68ec020_cpu& c) {
    u32& dn = c.dreg(c.ir);
    // Exchanges the halves, 0x12345678 becoming 0x56781234; N and Z then come from all 32 bits,
    // not from one word.
    dn = (dn << 16) | (dn >> 16);
    apply_nzvc(c, alu_logic<4>(dn));
}

constexpr ea_cost clr_b_modes[] = {
    {ea_mode::d, 2},    {ea_mode::ind, 8},  {ea_mode::inc, 8},  {ea_mode::inc7, 8},  {ea_mode::dec, 9},
    {ea_mode::dec7, 9}, {ea_mode::disp, 9}, {ea_mode::idx, 11}, {ea_mode::absw, 8}, {ea_mode::absl, 8},
};
constexpr ea_cost clr_wl_modes[] = {
    {ea_mode::d, 2},    {ea_mode::ind, 8},  {ea_mode::inc, 8},  {ea_mode::dec, 9},
    {ea_mode::disp, 9}, {ea_mode::idx, 11}, {ea_mode::absw, 8}, {ea_mode::absl, 8},
};
constexpr ea_cost lea_modes[] = {
    {ea_mode::ind, 6},  {ea_mode::disp, 7},   {ea_mode::idx, 9},  {ea_mode::absw, 6},
    {ea_mode::absl, 6}, {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9},
};
// Each mode costs 3 cycles more than the same mode in lea_modes, for the push.
constexpr ea_cost pea_modes[] = {
    {ea_mode::ind, 9},  {ea_mode::disp, 10},   {ea_mode::idx, 12}, {ea_mode::absw, 9},
    {ea_mode::absl, 9}, {ea_mode::pcdisp, 10}, {ea_mode::pcidx, 12},
};

}  // namespace

void m68ec020_rows_move_misc(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::moves);
    add_ea_rows<clr_of<1>::handler, clr_b_modes>(rows, 0x4200, "op_clr_b_%");
    add_ea_rows<clr_of<2>::handler, clr_wl_modes>(rows, 0x4240, "op_clr_w_%");
    add_ea_rows<clr_of<4>::handler, clr_wl_modes>(rows, 0x4280, "op_clr_l_%");
    // The mask 0xF1C0 leaves bits 11-9 free, because lea_op takes its destination register from
    // them.
    add_ea_rows<lea_op, lea_modes>(rows, 0x41C0, "op_lea_l_%", 0xF1C0);
    add_ea_rows<pea_op, pea_modes>(rows, 0x4840, "op_pea_l_%");
    rows.add(0xC140, 0xF1F8, 2, handler_of<&exg<0, 0>>(), "op_exg_l_d_d");
    rows.add(0xC148, 0xF1F8, 2, handler_of<&exg<8, 8>>(), "op_exg_l_a_a");
    // One row covers the mixed pair, since the data register is always the one in bits 11-9.
    rows.add(0xC188, 0xF1F8, 2, handler_of<&exg<0, 8>>(), "op_exg_l_d_a");
    // Shares the base 0x4840 with PEA without a clash: SWAP takes the data register mode, which
    // pea_modes leaves out.
    rows.add(0x4840, 0xFFF8, 4, handler_of<&swap>(), "op_swap_w");
}
