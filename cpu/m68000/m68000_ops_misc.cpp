// MOVEQ, SWAP and EXT: one-word data-register instructions whose only access is
// the ending's prefetch (4 cycles). Each sets N and Z from its result, clears V and
// C and keeps X.
#include "cpu/m68000/m68000_alu.h"
#include "cpu/m68000/m68000_steps.h"

namespace {

// The operations on Dn, with the size whose N and Z they set.
struct swap_op {
    static constexpr int size = 4;
    static uint32_t apply(uint32_t d) { return (d << 16) | (d >> 16); }
};
struct ext_w_op {
    static constexpr int size = 2;
    static uint32_t apply(uint32_t d) { return (d & 0xFFFF0000u) | (m68k_alu::sign_extend_byte(d) & 0xFFFF); }
};
struct ext_l_op {
    static constexpr int size = 4;
    static uint32_t apply(uint32_t d) { return m68k_alu::sign_extend_word(d); }
};

template <class Op>
struct dn_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        {
            uint32_t& d = c.regs[c.opcode & 7];
            d = Op::apply(d);
            const m68k_alu::result r = m68k_alu::logic<Op::size>(d, c.sr);
            c.alu_result = uint16_t(r.value);
            c.alu_flags = r.flags;
            c.sr = uint16_t((c.sr & 0xFFF0) | (c.alu_flags & 0x0F));
        }
        M68K_PREFETCH(2)
        c.end_instruction();
        M68K_END
    }
};

// MOVEQ #d8,Dx: the opcode constant (the low byte sign-extended by the previous
// ending) into all of Dx.
struct moveq_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.regs[(c.opcode >> 9) & 7] = m68k_alu::sign_extend_word(c.opcode_constant);
        c.pass_word(c.opcode_constant);
        c.sr = uint16_t((c.sr & 0xFFF0) | (c.alu_flags & 0x0F));
        M68K_PREFETCH(2)
        c.end_instruction();
        M68K_END
    }
};

}  // namespace

void m68000_handlers_misc(m68000_handler_sink& s) {
    s.add<moveq_state>(state_moveq_l_dn, 2);
    s.add<dn_state<swap_op>>(state_swap_w_dn, 2);
    s.add<dn_state<ext_w_op>>(state_ext_w_dn, 2);
    s.add<dn_state<ext_l_op>>(state_ext_l_dn, 2);
}
