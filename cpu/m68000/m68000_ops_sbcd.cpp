// SBCD Dy,Dx and SBCD -(Ay),-(Ax): the packed-decimal subtraction of two bytes with X
// as the borrow in. X, N, V and C are replaced and Z is only ever cleared, so that a
// chain over a multi-byte number leaves Z set only when every byte is zero.
#include "cpu/m68000/m68000_arith_alu.h"
#include "cpu/m68000/m68000_arith_forms.h"
#include "cpu/m68000/m68000_ending_steps.h"

namespace {

using namespace m68k_arith;

struct sbcd_op {
    template <int Size>
    static void apply(m68000_device& c, uint32_t d, uint32_t s) {
        static_assert(Size == 1, "SBCD works on bytes");
        const m68k_arith_alu::bcd_result r = m68k_arith_alu::sbcd(d, s, (c.sr >> 4) & 1);
        c.alu_result = r.value;
        c.alu_flags = r.flags;
        c.sr = m68k_arith_alu::transfer_xnvc_keep_z(c.sr, r.flags);
    }
};

// Dy,Dx: the flags before the ending's prefetch, the low byte of Dx after it, then 2
// cycles.
struct sbcd_registers {
    static constexpr uint8_t highest = 2;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        open_ending(c);
        sbcd_op::apply<1>(c, data_register::get(c) & 0xFF, ea_dreg(c) & 0xFF);
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        latch_decode(c);
        {
            uint32_t& dx = data_register::get(c);
            store_whole(dx, (dx & 0xFFFFFF00u) | (c.alu_result & 0xFF));
        }
        c.prefetch_addr = c.pc + 2;
        c.cycles -= 2;  // charged in the closing; no later step reads cycles
        c.end_instruction();
        M68K_END
    }
};

}  // namespace

void m68000_handlers_sbcd(m68000_handler_sink& s) {
    add_state<sbcd_registers>(s, state_sbcd_b_dn_dn);
    add_state<predecrement_pair<sbcd_op, 1>>(s, state_sbcd_b_predec_predec);
}
