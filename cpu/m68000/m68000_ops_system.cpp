// STOP and RESET, the stack-frame instructions LINK and UNLK, and the moves to and
// from the user stack pointer.
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_flow_steps.h"

namespace {

// STOP #imm: loads the status register from the immediate and repeats itself, 4
// cycles a pass with no bus access, until a pass finds an interrupt (or a pending
// trace) in next_state. pc is left at X + 6, so an interrupt stacks X + 4, the
// instruction after STOP. An immediate that clears S makes the next pass a
// privilege violation.
struct stop_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        if (!c.privileged()) return false;
        latch_decode(c);
        c.opcode_constant = c.data_in;
        c.cycles -= 2;
        c.pc = c.prefetch_addr + 2;
        c.alu_flags = uint16_t(c.data_in & 0xA71F);
        c.set_sr(c.alu_flags);
        c.cycles -= 2;
        // The dispatch of the ending without its trace check.
        c.state = c.next_state ? uint16_t(c.next_state) : uint16_t(m68000_device::dispatch_entries[c.ird]);
        return false;
    }
};

// RESET: 128 internal cycles and the ending, 132 in all. Nothing outside the core
// is reset.
struct reset_instruction_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (!c.privileged()) return false;
        c.sample_interrupt();
        c.pc = c.prefetch_addr;
        c.alu_flags = uint16_t((c.sr & flag_x) | flag_z);
        c.alu_result = 0;
        c.cycles -= 128;
        c.micro_cond = 1;
        M68K_PREFETCH(2)
        c.end_instruction();
        M68K_END
    }
};

// LINK An,#d16: the next opcode is fetched first (label 2), then the old An is
// pushed high word first (labels 4, 6); An := SP - 4, SP := An + d16. 16 cycles.
struct link_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.addr_temp = c.areg(c.opcode);
        c.pass_word(uint16_t(c.addr_temp));
        c.pc = c.prefetch_addr + 2;
        c.prefetch_addr = c.regs[c.sp_index] - 4;
        M68K_PROGRAM_READ(2)
        c.irc = c.ir = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.data_out = uint16_t(c.addr_temp >> 16);
        c.areg(c.opcode) = c.bus_addr;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_DATA_WRITE_WORD(4)
        c.bus_addr = c.prefetch_addr;
        c.data_out = c.alu_result;
        c.prefetch_addr = c.areg(c.opcode) + m68k_alu::sign_extend_word(c.data_in);
        M68K_DATA_WRITE_WORD(6)
        c.bus_addr = c.pc;
        latch_decode(c);
        c.regs[c.sp_index] = c.prefetch_addr;
        c.prefetch_addr = c.pc + 2;
        M68K_PROGRAM_READ(8)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// UNLK An: SP := An + 4, then An := the long word at the old An (for A7 the load
// wins). Reads at An (label 2) and An + 2 (label 4), then the ending (6); 12 cycles.
// Between the two reads the register-mask step of MOVEM runs on whatever alu_aux
// holds (a by-product that the state block keeps).
struct unlk_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.areg(c.opcode);
        c.pc = c.prefetch_addr;
        c.addr_temp = c.bus_addr;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_DATA_READ_WORD(2)
        c.data_in = c.bus_value;
        register_walk(c);
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(c.data_in) << 16));
        c.prefetch_addr = c.bus_addr + 2;
        M68K_DATA_READ_WORD(4)
        c.data_in = c.bus_value;
        c.bus_addr = c.pc;
        c.regs[c.sp_index] = c.prefetch_addr;
        c.prefetch_addr = c.pc + 2;
        latch_decode(c);
        c.areg(c.opcode) = (c.addr_temp & 0xFFFF0000u) | c.data_in;
        M68K_PROGRAM_READ(6)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// MOVE An,USP and MOVE USP,An: privileged; the move rides on the ending (4 cycles).
// USP is entry 15 in every mode; An = A7 is the active stack pointer.
template <bool ToUsp>
struct move_usp_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (!c.privileged()) return false;
        if (ToUsp) {
            c.alu_aux = c.data_in;
            c.addr_temp = c.areg(c.opcode);
            c.regs[15] = c.addr_temp;
        } else {
            c.byte_latch = uint8_t(c.regs[15]);
            c.addr_temp = c.regs[15];
            c.areg(c.opcode) = c.addr_temp;
        }
        M68K_PREFETCH(2)
        c.end_instruction();
        M68K_END
    }
};

}  // namespace

void m68000_handlers_system(m68000_handler_sink& s) {
    s.add<stop_state>(state_stop_imm, 0);
    s.add<reset_instruction_state>(state_reset_instruction, 2);
    s.add<link_state>(state_link_an, 8);
    s.add<unlk_state>(state_unlk_an, 6);
    s.add<move_usp_state<true>>(state_move_l_an_usp, 2);
    s.add<move_usp_state<false>>(state_move_l_usp_an, 2);
}
