// BRA, BSR and the fourteen conditional branches, each with an 8-bit displacement
// in the opcode (.B) and with a 16-bit displacement word (.W). The target is the
// address of the displacement word (X + 2) plus the displacement; a zero low byte
// decodes to the .W form.
#include "cpu/m68000/m68000_alu.h"
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_flow_steps.h"

namespace {

// What micro_cond holds after a taken branch: the tested flag bit for CS, EQ, VS
// and MI, 1 for every other condition (and 0 whenever the branch is not taken).
constexpr uint32_t taken_mark(uint32_t cc) {
    switch (cc) {
    case 7: return flag_z;   // EQ
    case 9: return flag_v;   // VS
    case 11: return flag_n;  // MI
    default: return 1;       // CS's mark is its C bit, 1 as well
    }
}

// The first half of a not-taken branch's ending, run before its last fetch: the
// next-state sample, the opcode constant and the trace check.
inline void not_taken_ending(m68000_device& c) {
    advance_pipeline(c);
    c.derive_opcode_constant();
    c.cycles -= 2;
    if (c.sr & 0x8000) c.next_state = 5;
}

// Bcc.W (and BRA.W, condition 0): taken 10 cycles (target fetch label 6, ending 4);
// not taken 12 cycles, skipping the displacement word (fetch label 2, ending 4).
template <uint32_t Cc>
struct branch_word {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.micro_cond = m68k_alu::condition(Cc, c.sr) ? taken_mark(Cc) : 0;
        c.prefetch_addr = c.pc + m68k_alu::sign_extend_word(c.data_in);
        c.cycles -= 2;
        if (c.micro_cond) {
            M68K_TARGET_FETCH(c.prefetch_addr, 6)
        } else {
            not_taken_ending(c);
            c.alu_aux = c.data_in;
            c.pc += 2;
            M68K_TARGET_FETCH(c.pc, 2)
        }
        M68K_PREFETCH(4)
        c.end_instruction();
        M68K_END
    }
};

// Bcc.B (and BRA.B): taken 10 cycles (target fetch label 4, ending 2); not taken
// 8 cycles (the ending alone, label 2).
template <uint32_t Cc>
struct branch_byte {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.micro_cond = m68k_alu::condition(Cc, c.sr) ? taken_mark(Cc) : 0;
        c.prefetch_addr = c.pc + m68k_alu::sign_extend_word(c.opcode_constant);
        c.cycles -= 2;
        if (c.micro_cond) {
            M68K_TARGET_FETCH(c.prefetch_addr, 4)
        } else {
            not_taken_ending(c);
        }
        M68K_PREFETCH(2)
        c.end_instruction();
        M68K_END
    }
};

// BSR: pushes the return address (BSR.B X + 2, BSR.W X + 4), high word first at
// SP - 4, then branches; 18 cycles, labels 2-8.
template <bool Word>
struct bsr_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.addr_temp = Word ? c.prefetch_addr : c.pc;
        c.pass_word(uint16_t(c.addr_temp));
        c.cycles -= 2;
        c.bus_addr = c.regs[c.sp_index] - 4;
        c.data_out = uint16_t(c.addr_temp >> 16);
        c.regs[c.sp_index] = c.bus_addr;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_DATA_WRITE_WORD(2)
        c.bus_addr = c.prefetch_addr;
        c.data_out = c.alu_result;
        c.prefetch_addr =
            c.pc + (Word ? m68k_alu::sign_extend_word(c.data_in) : m68k_alu::sign_extend_word(c.opcode_constant));
        M68K_DATA_WRITE_WORD(4)
        c.alu_aux = c.data_in;
        c.pc = c.prefetch_addr;
        M68K_TARGET_FETCH(c.pc, 6)
        M68K_PREFETCH(8)
        c.end_instruction();
        M68K_END
    }
};

template <uint32_t Cc>
void add_branch_pair(m68000_handler_sink& s, uint16_t word_state) {
    s.add<branch_word<Cc>>(word_state, 6);
    s.add<branch_byte<Cc>>(uint16_t(word_state + 1), 4);
}

}  // namespace

void m68000_handlers_branch(m68000_handler_sink& s) {
    add_branch_pair<0>(s, state_bra_w);
    s.add<bsr_state<true>>(state_bsr_w, 8);
    s.add<bsr_state<false>>(state_bsr_b, 8);
    add_branch_pair<2>(s, state_bhi_w);
    add_branch_pair<3>(s, state_bls_w);
    add_branch_pair<4>(s, state_bcc_w);
    add_branch_pair<5>(s, state_bcs_w);
    add_branch_pair<6>(s, state_bne_w);
    add_branch_pair<7>(s, state_beq_w);
    add_branch_pair<8>(s, state_bvc_w);
    add_branch_pair<9>(s, state_bvs_w);
    add_branch_pair<10>(s, state_bpl_w);
    add_branch_pair<11>(s, state_bmi_w);
    add_branch_pair<12>(s, state_bge_w);
    add_branch_pair<13>(s, state_blt_w);
    add_branch_pair<14>(s, state_bgt_w);
    add_branch_pair<15>(s, state_ble_w);
}
