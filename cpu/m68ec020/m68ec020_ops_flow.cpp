// Program flow: Bcc, BRA, BSR, DBcc, JMP, JSR, RTS, RTR, RTD, LINK, UNLK, NOP.
#include "cpu/m68ec020/m68ec020_ops.h"

namespace {

using u32 = std::uint32_t;

// Branch displacements count from the word after the opcode.
template <unsigned CC>
void bcc_b(m68ec020_cpu& c) {
    if (c.test_condition<CC>()) {
        mark_flow(c);
        // The displacement is the opcode's own low byte and pc is already past the opcode, so
        // 0x60FE (-2) branches to itself.
        c.pc += sign_extend<1>(c.ir);
    } else {
        c.cycles -= c.extra_bcc_b_not_taken;
    }
}

template <unsigned CC>
void bcc_w(m68ec020_cpu& c) {
    if (c.test_condition<CC>()) {
        // Saved before the fetch, because fetching the displacement moves pc on by 2 and the
        // target must count from the displacement word itself.
        const u32 base = c.pc;
        const u32 disp = sign_extend<2>(c.fetch_imm_16());
        mark_flow(c);
        c.pc = base + disp;
    } else {
        // An untaken branch steps over the displacement word without reading it.
        c.pc += 2;
        c.cycles -= c.extra_bcc_w_not_taken;
    }
}

template <unsigned CC>
void bcc_l(m68ec020_cpu& c) {
    if (c.test_condition<CC>()) {
        const u32 base = c.pc;
        const u32 disp = c.fetch_imm_32();
        mark_flow(c);
        c.pc = base + disp;
    } else {
        c.pc += 4;
    }
}

void bsr_b(m68ec020_cpu& c) {
    const u32 target = c.pc + sign_extend<1>(c.ir);
    mark_flow(c);
    c.push_32(c.pc);
    c.pc = target;
}

void bsr_w(m68ec020_cpu& c) {
    const u32 base = c.pc;
    const u32 target = base + sign_extend<2>(c.fetch_imm_16());
    mark_flow(c);
    // The fetch has moved pc past the displacement, so the pushed return address is the next
    // instruction, while the target still counts from base.
    c.push_32(c.pc);
    c.pc = target;
}

void bsr_l(m68ec020_cpu& c) {
    const u32 base = c.pc;
    const u32 target = base + c.fetch_imm_32();
    mark_flow(c);
    c.push_32(c.pc);
    c.pc = target;
}

template <unsigned CC>
void dbcc(m68ec020_cpu& c) {
    // A true condition ends the loop at once: Dn is not decremented and only the displacement word
    // is skipped.
    if (c.test_condition<CC>()) {
        c.pc += 2;
        return;
    }
    u32& dn = c.regs[c.ir & 7];
    // Only the low word counts; the high word of Dn is kept and the flags are untouched. A low
    // word of 0 wraps to 0xFFFF and ends the loop, so a body closed by DBcc runs count + 1 times:
    // starting from 2, it branches back at 1 and 0, then falls through.
    const u32 count = (dn - 1) & 0xFFFF;
    dn = (dn & 0xFFFF0000u) | count;
    if (count == 0xFFFF) {
        c.pc += 2;
        c.cycles -= c.extra_dbcc_expired;
        return;
    }
    const u32 base = c.pc;
    const u32 disp = sign_extend<2>(c.fetch_imm_16());
    mark_flow(c);
    c.pc = base + disp;
    c.cycles -= c.extra_dbcc_taken;
}

template <ea_mode M>
struct jmp {
    static void run(m68ec020_cpu& c) {
        c.pc = ea<M, 4>::address(c);
        mark_flow(c);
    }
};

template <ea_mode M>
struct jsr {
    static void run(m68ec020_cpu& c) {
        // The address comes first: it consumes the extension words, leaving pc at the return
        // address, and an A7-based mode must see A7 before the push.
        const u32 target = ea<M, 4>::address(c);
        mark_flow(c);
        c.push_32(c.pc);
        c.pc = target;
    }
};

void rts(m68ec020_cpu& c) {
    mark_flow(c);
    c.pc = c.pull_32();
}

void rtr(m68ec020_cpu& c) {
    mark_flow(c);
    // The condition codes occupy a full word on the stack below the return address, so A7 rises by
    // 6 in all.
    const u32 a = c.regs[15];
    c.regs[15] += 2;
    c.set_ccr(c.read_16_fc(a, c.data_fc()));
    c.pc = c.pull_32();
}

void rtd(m68ec020_cpu& c) {
    // The return address is held back because the displacement must still be fetched at the old
    // pc. A displacement of 8 raises A7 by 12 in all.
    const u32 ret = c.pull_32();
    mark_flow(c);
    c.regs[15] += sign_extend<2>(c.fetch_imm_16());
    c.pc = ret;
}

void nop(m68ec020_cpu& c) { mark_flow(c); }

template <unsigned Size>
u32 link_displacement(m68ec020_cpu& c) {
    if constexpr (Size == 2) return sign_extend<2>(c.fetch_imm_16());
    else return c.fetch_imm_32();
}

template <unsigned Size>
void link(m68ec020_cpu& c) {
    u32& an = c.areg(c.ir);
    // With A7 = 0x1000 and a displacement of -8, the old An is stored at 0xFFC, An becomes 0xFFC
    // and A7 ends at 0xFF4.
    c.regs[15] -= 4;
    c.write_32_fc(c.regs[15], c.data_fc(), an);
    an = c.regs[15];
    c.regs[15] += link_displacement<Size>(c);
}

template <unsigned Size>
void link_a7(m68ec020_cpu& c) {
    c.regs[15] -= 4;
    // The value stored is A7 after the decrement, not before it.
    c.write_32_fc(c.regs[15], c.data_fc(), c.regs[15]);
    c.regs[15] += link_displacement<Size>(c);
}

void unlk(m68ec020_cpu& c) {
    u32& an = c.areg(c.ir);
    const u32 frame = an;
    // A7 is rebuilt from An alone, so whatever was left on the stack below the frame is dropped.
    c.regs[15] = frame + 4;
    an = c.read_32_fc(frame, c.data_fc());
}

// The loaded long replaces A7 itself, so no step of 4 is added.
void unlk_a7(m68ec020_cpu& c) { c.regs[15] = c.read_32_fc(c.regs[15], c.data_fc()); }

constexpr ea_cost jmp_modes[] = {
    {ea_mode::ind, 4},  {ea_mode::disp, 5},   {ea_mode::idx, 7},   {ea_mode::absw, 4},
    {ea_mode::absl, 4}, {ea_mode::pcdisp, 5}, {ea_mode::pcidx, 7},
};

}  // namespace

void m68ec020_rows_flow(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::flow);
    rows.add(0x6000, 0xFF00, 10, handler_of<&bcc_b<0>>(), "op_bra_b");
    // Low bytes 00 and FF also match the byte row's mask; these full-mask rows must win, since
    // they select the word and long displacements.
    rows.add(0x6000, 0xFFFF, 10, handler_of<&bcc_w<0>>(), "op_bra_w");
    rows.add(0x60FF, 0xFFFF, 10, handler_of<&bcc_l<0>>(), "op_bra_l");
    rows.add(0x6100, 0xFF00, 7, handler_of<&bsr_b>(), "op_bsr_b");
    rows.add(0x6100, 0xFFFF, 7, handler_of<&bsr_w>(), "op_bsr_w");
    rows.add(0x61FF, 0xFFFF, 7, handler_of<&bsr_l>(), "op_bsr_l");
    for_each_index<16>([&](auto cc) {
        constexpr unsigned n = decltype(cc)::value;
        const std::string name = condition_names[n];
        const auto op = static_cast<std::uint16_t>(n << 8);
        // Conditions 0 and 1 are left out because their opcodes are BRA and BSR, added above; DBcc
        // exists for all 16.
        if constexpr (n >= 2) {
            rows.add(0x6000 | op, 0xFF00, 6, handler_of<&bcc_b<n>>(), "op_b" + name + "_b");
            rows.add(0x6000 | op, 0xFFFF, 6, handler_of<&bcc_w<n>>(), "op_b" + name + "_w");
            rows.add(0x60FF | op, 0xFFFF, 6, handler_of<&bcc_l<n>>(), "op_b" + name + "_l");
        }
        rows.add(0x50C8 | op, 0xFFF8, 6, handler_of<&dbcc<n>>(), "op_db" + name + "_w");
    });
    add_ea_rows<jmp, jmp_modes>(rows, 0x4EC0, "op_jmp_%");
    add_ea_rows<jsr, jmp_modes>(rows, 0x4E80, "op_jsr_%");
    rows.add(0x4E74, 0xFFFF, 10, handler_of<&rtd>(), "op_rtd");
    rows.add(0x4E75, 0xFFFF, 10, handler_of<&rts>(), "op_rts");
    rows.add(0x4E77, 0xFFFF, 14, handler_of<&rtr>(), "op_rtr");
    rows.add(0x4E71, 0xFFFF, 2, handler_of<&nop>(), "op_nop");
    rows.add(0x4E50, 0xFFF8, 5, handler_of<&link<2>>(), "op_link_w");
    // This opcode also fits the mask of the general row before it, and the A7 form has to take
    // precedence.
    rows.add(0x4E57, 0xFFFF, 5, handler_of<&link_a7<2>>(), "op_link_w_a7");
    rows.add(0x4808, 0xFFF8, 6, handler_of<&link<4>>(), "op_link_l");
    rows.add(0x480F, 0xFFFF, 6, handler_of<&link_a7<4>>(), "op_link_l_a7");
    rows.add(0x4E58, 0xFFF8, 6, handler_of<&unlk>(), "op_unlk");
    rows.add(0x4E5F, 0xFFFF, 6, handler_of<&unlk_a7>(), "op_unlk_a7");
}
