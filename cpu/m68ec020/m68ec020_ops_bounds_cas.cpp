// CAS and CAS2: compare memory with Dc; when equal store Du there, otherwise
// load Dc with the memory operand. Read, compare and write happen within one
// handler call, so no other device runs in between. Both count as a change of
// flow for the trace. X never changes.
#include "cpu/m68ec020/m68ec020_ops.h"

namespace {

using u32 = std::uint32_t;

// A successful swap costs this much more than its base cycles.
constexpr int swap_extra_cycles = 3;

// CAS Dc,Du,<ea>: the effective address (with its register step) once.
template <unsigned Size, ea_mode M>
struct cas {
    static void run(m68ec020_cpu& c) {
        const u32 ext = c.fetch_imm_16();
        const u32 address = ea<M, Size>::address(c);
        const u32 dest = read_data<Size>(c, address);
        mark_flow(c);
        const unsigned dc = ext & 7;
        const alu_result r = alu_sub<Size>(c.regs[dc], dest);
        apply_nzvc(c, r);
        if (r.value == 0) {
            c.cycles -= swap_extra_cycles;
            write_data<Size>(c, address, c.regs[(ext >> 6) & 7]);
        } else {
            write_dreg<Size>(c, dc, dest);
        }
    }
};

// CAS2 Dc1:Dc2,Du1:Du2,(Rn1):(Rn2): both operands are read before anything is
// written; the second comparison only counts when the first was equal.
template <unsigned Size>
struct cas2 {
    // On failure a word operand replaces the low word of Dc, or the whole
    // register sign-extended when the address came from an address register.
    static void load_compare(m68ec020_cpu& c, u32 ext, u32 value) {
        const unsigned dc = ext & 7;
        if constexpr (Size == 4) c.regs[dc] = value;
        else if (ext & 0x8000) c.regs[dc] = sign_extend<2>(value);
        else write_dreg<2>(c, dc, value);
    }

    static void run(m68ec020_cpu& c) {
        const u32 both = c.fetch_imm_32();
        const u32 ext1 = both >> 16;
        const u32 ext2 = both & 0xFFFF;
        const u32 address1 = c.regs[(ext1 >> 12) & 15];
        const u32 address2 = c.regs[(ext2 >> 12) & 15];
        const u32 op1 = read_data<Size>(c, address1);
        const alu_result r1 = alu_sub<Size>(c.regs[ext1 & 7], op1);
        const u32 op2 = read_data<Size>(c, address2);
        mark_flow(c);
        apply_nzvc(c, r1);
        if (r1.value == 0) {
            const alu_result r2 = alu_sub<Size>(c.regs[ext2 & 7], op2);
            apply_nzvc(c, r2);
            if (r2.value == 0) {
                c.cycles -= swap_extra_cycles;
                write_data<Size>(c, address1, c.regs[(ext1 >> 6) & 7]);
                write_data<Size>(c, address2, c.regs[(ext2 >> 6) & 7]);
                return;
            }
        }
        // Dc1 first: with Dc1 == Dc2 the register ends with the second operand.
        load_compare(c, ext1, op1);
        load_compare(c, ext2, op2);
    }
};

template <unsigned Size>
struct cas_of {
    template <ea_mode M>
    using handler = cas<Size, M>;
};

constexpr ea_cost cas_b_modes[] = {
    {ea_mode::ind, 16},  {ea_mode::inc, 16},  {ea_mode::inc7, 16},  {ea_mode::dec, 17},  {ea_mode::dec7, 17},
    {ea_mode::disp, 17}, {ea_mode::idx, 19},  {ea_mode::absw, 16},  {ea_mode::absl, 16},
};
constexpr ea_cost cas_wl_modes[] = {
    {ea_mode::ind, 16},  {ea_mode::inc, 16},  {ea_mode::dec, 17},   {ea_mode::disp, 17},
    {ea_mode::idx, 19},  {ea_mode::absw, 16}, {ea_mode::absl, 16},
};

}  // namespace

void m68ec020_rows_bounds_cas(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::bounds);
    add_ea_rows<cas_of<1>::handler, cas_b_modes>(rows, 0x0AC0, "op_cas_b_%");
    add_ea_rows<cas_of<2>::handler, cas_wl_modes>(rows, 0x0CC0, "op_cas_w_%");
    add_ea_rows<cas_of<4>::handler, cas_wl_modes>(rows, 0x0EC0, "op_cas_l_%");
    rows.add(0x0CFC, 0xFFFF, 12, handler_of<&cas2<2>::run>(), "op_cas2_w");
    rows.add(0x0EFC, 0xFFFF, 12, handler_of<&cas2<4>::run>(), "op_cas2_l");
}
