// ORI, ANDI and EORI to CCR and to SR (6 states, 20 cycles each). After the
// immediate they read the next opcode, combine, spend 8 internal cycles, read the
// next opcode again and end with the plain prefetch. The SR forms are privileged: in
// user mode they enter the privilege violation before any access or cycle. Their new
// status register reselects the stack pointer and recomputes the pending interrupt at
// once, so the interrupt sample and the trace check of this very ending see it.
#include "cpu/m68000/m68000_imm_phases.h"

namespace {

using namespace m68k_imm;
using m68k_imm_alu::operation;

struct privilege_check {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (!c.privileged()) return false;
        M68K_END
    }
};

// The second read of the next opcode (label 4) and the ending's prefetch (label 6).
struct reread_and_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_PROGRAM_READ(4)
        c.irc = c.data_in = c.bus_value;
        M68K_PREFETCH(6)
        c.end_instruction();
        M68K_END
    }
};

// CCR: the five flags take the result; T, S and the mask stay; alu_flags the new sr.
template <operation O>
struct to_ccr {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        {
            const m68k_imm_alu::step r = m68k_imm_alu::to_ccr<O>(c.sr, uint16_t(c.data_temp));
            c.alu_result = r.value;
            c.alu_aux = c.data_in;
            c.sr = c.alu_flags = r.flags;
            c.cycles -= 8;
            c.bus_addr = c.pc;
            c.opcode_constant = c.data_in;
            c.prefetch_addr = c.pc + 2;
        }
        M68K_END
    }
};

// SR: the whole status register, masked to the bits that exist, through the
// status-register update.
template <operation O>
struct to_sr {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        {
            const m68k_imm_alu::step r = m68k_imm_alu::to_sr<O>(c.sr, uint16_t(c.data_temp));
            c.alu_result = r.value;
            c.alu_aux = c.data_in;
            c.opcode_constant = r.value;
            c.prefetch_addr = c.pc;
            c.cycles -= 6;
            c.alu_flags = r.flags;
            c.set_sr(r.flags);
            c.cycles -= 2;
            c.bus_addr = c.pc = c.prefetch_addr;
            c.alu_aux = c.opcode_constant = c.data_in;
            c.prefetch_addr = c.pc + 2;
        }
        M68K_END
    }
};

template <operation O>
struct ccr_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        return m68k_ea::immediate_fetch<2>::run<Resume>(c) && to_ccr<O>::template run<Resume>(c) &&
               reread_and_end::run<Resume>(c);
    }
};
template <operation O>
struct sr_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        return privilege_check::run<Resume>(c) && m68k_ea::immediate_fetch<2>::run<Resume>(c) &&
               to_sr<O>::template run<Resume>(c) && reread_and_end::run<Resume>(c);
    }
};

}  // namespace

void m68000_handlers_imm_sr(m68000_handler_sink& s) {
    s.add<ccr_state<operation::ori>>(state_ori_b_imm_ccr, 6);
    s.add<sr_state<operation::ori>>(state_ori_w_imm_sr, 6);
    s.add<ccr_state<operation::andi>>(state_andi_b_imm_ccr, 6);
    s.add<sr_state<operation::andi>>(state_andi_w_imm_sr, 6);
    s.add<ccr_state<operation::eori>>(state_eori_b_imm_ccr, 6);
    s.add<sr_state<operation::eori>>(state_eori_w_imm_sr, 6);
}
