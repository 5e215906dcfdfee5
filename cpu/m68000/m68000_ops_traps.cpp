// TRAP, TRAPV and RTE, and NOP: the instructions that enter or leave an exception
// handler, and the instruction that is only its ending.
#include "cpu/m68000/m68000_exception_steps.h"

namespace {

// TRAP #n: the instruction trap sequence to 0x80 + 4n (34 cycles).
using trap_state = trap_sequence<0, trap_n_vector>;

// TRAPV: traps to 0x1C when V is set in sr (the flag the conditional instructions
// test), else costs only its prefetch.
struct trapv_start {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        c.micro_cond = c.sr & flag_v;
        c.alu_source = c.data_in;
        c.opcode_constant = c.sr;
        if (c.micro_cond == 0) {
            c.ird = c.irc;
            c.sample_interrupt();
            c.pc = c.prefetch_addr;
            c.prefetch_addr += 2;
            M68K_PROGRAM_READ(2)
            c.irc = c.data_in = c.bus_value;
            c.end_instruction();
            return false;
        }
        c.enter_supervisor();
        c.prefetch_addr = c.regs[16] - 2;
        c.pass_word(uint16_t(c.pc));
        M68K_PROGRAM_READ(4)
        c.data_in = c.bus_value;
        c.bus_addr = c.regs[16] - 2;
        c.data_out = c.alu_result;
        c.prefetch_addr = c.regs[16] - 6;
        c.pass_word(c.opcode_constant);
        M68K_DATA_WRITE_WORD(6)
        M68K_END
    }
};
struct trapv_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        return trapv_start::run<Resume>(c) && short_frame_writes<8, fixed_vector<0x1C>, 0x01>::run<Resume>(c) &&
               vector_fetch<12, 0x11, 0x12, 0x12>::run<Resume>(c);
    }
};

// RTE: pops the status register and the program counter (20 cycles); the restored
// status register takes effect before the third read's address test, so both
// prefetches run in the restored mode.
struct rte_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (!c.privileged()) return false;
        c.bus_addr = c.regs[c.sp_index];
        c.prefetch_addr = c.bus_addr + 2;
        c.pass_word(c.data_in);
        M68K_DATA_READ_WORD(2)
        c.data_in = c.bus_value;
        c.opcode_constant = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr += 2;
        M68K_DATA_READ_WORD(4)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.regs[c.sp_index] + 4;
        c.prefetch_addr = c.bus_addr + 2;
        c.addr_temp = uint32_t(c.bus_value) * 0x10001u;
        c.regs[c.sp_index] += 6;
        c.sr_latch = c.alu_flags = uint16_t(c.opcode_constant & 0xA71F);
        c.bus_status = 0x11;
        c.bus_value = m68k_bus_read_word(c, c.data_space, c.bus_addr);
        c.cycles -= 4;
        M68K_SPLIT(6)
        c.set_sr(c.sr_latch);
        M68K_ODD_TEST
        c.data_in = c.bus_value;
        c.bus_addr = (c.addr_temp & 0xFFFF0000u) | c.bus_value;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_PROGRAM_READ(8)
        c.irc = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.ir = c.ird = c.bus_value;
        c.pc = c.prefetch_addr;
        c.prefetch_addr += 2;
        c.sample_interrupt();
        M68K_PROGRAM_READ(10)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

struct nop_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        M68K_PREFETCH(2)
        c.end_instruction();
        M68K_END
    }
};

}  // namespace

void m68000_handlers_traps(m68000_handler_sink& s) {
    s.add<trap_state>(state_trap, 14);
    s.add<trapv_state>(state_trapv, 18);
    s.add<rte_state>(state_rte, 10);
    s.add<nop_state>(state_nop, 2);
}
