// The ten special states: the reset exception, bus and address error (group 0),
// halt, interrupt, and trace, illegal instruction, privilege violation, line A and
// line F (groups 1 and 2).
#include "cpu/m68000/m68000_exception_steps.h"

namespace {

// ---- reset (34 cycles, labels 2-12) ------------------------------------------------
struct reset_exception {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        c.ird = c.ir;
        c.sample_interrupt();
        // A set T bit is noted from the old sr, before enter_supervisor; the mark is dropped again
        // below, once the stack pointer is loaded.
        if (c.sr & 0x8000) c.next_state = 5;
        c.opcode_constant = 0;
        c.cycles -= 4;
        c.enter_supervisor();
        c.sr |= 0x0700;
        // pending_interrupt was worked out against the old mask; under mask 7 only a latched
        // level-7 edge stays pending.
        c.update_pending_interrupt();
        c.cycles -= 2;
        c.bus_addr = 0;
        c.prefetch_addr = 2;
        M68K_READ_WORD(program_space, 0x3A, 2)
        c.data_in = c.bus_value;
        // Each half is joined as its word arrives, the other half kept: 0x00FF then 0x8000 make
        // 0x00FF8000.
        store_whole(c.regs[16], (c.regs[16] & 0xFFFF) | (uint32_t(c.bus_value) << 16));
        c.bus_addr = 2;
        c.prefetch_addr = 4;
        M68K_READ_WORD(program_space, 0x3A, 4)
        c.data_in = c.bus_value;
        c.bus_addr = 4;
        c.enter_supervisor();
        store_whole(c.regs[16], (c.regs[16] & 0xFFFF0000u) | c.data_in);
        c.prefetch_addr = 6;
        M68K_READ_WORD(program_space, 0x3A, 6)
        c.data_in = c.bus_value;
        if (c.next_state == 5) c.next_state = 0;
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(c.bus_value) << 16));
        c.bus_addr = 6;
        c.prefetch_addr = 8;
        M68K_READ_WORD(program_space, 0x3A, 8)
        c.data_in = c.bus_value;
        c.bus_addr = (c.addr_temp & 0xFFFF0000u) | c.bus_value;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_READ_WORD(program_space, 0x3A, 10)
        c.irc = c.bus_value;
        c.cycles -= 2;
        c.bus_addr = c.prefetch_addr;
        c.ir = c.ird = c.bus_value;
        c.pc = c.prefetch_addr;
        c.prefetch_addr += 2;
        c.sample_interrupt();
        M68K_READ_WORD(program_space, 0x1A, 12)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// ---- bus error and address error (50 cycles, labels 2-22) ---------------------------
// The seven-word frame: status word, fault address, ird, old sr, pc. The stack
// writes go -2, -6, -4, -8, -10, -14, -12 from the old SSP.
template <uint32_t V>
struct group0_frame {
    template <bool Resume>
    static bool run(m68000_device& c) {
        // The status is formed from the old sr, before enter_supervisor: the S bit 0x2000 shifted
        // down by 11 becomes 4, bit 2 of the status word.
        M68K_BEGIN
        c.fault_status = uint16_t(c.bus_status | ((c.sr >> 11) & 4));
        // The frame's own writes reuse bus_addr, so the fault address is saved first.
        c.addr_temp = c.bus_addr;
        c.opcode_constant = c.sr;
        c.cycles -= 2;
        c.enter_supervisor();
        c.cycles -= 2;
        if (c.next_state == 5) c.next_state = 0;
        c.bus_addr = c.regs[16] - 2;
        c.data_out = uint16_t(c.pc);
        c.prefetch_addr = c.regs[16] - 6;
        // Words after the first go through the ALU one step before their write: the sr passed here
        // is what data_out takes from alu_result for the write at -6.
        c.pass_word(c.opcode_constant);
        M68K_WRITE_WORD(0x29, 2)
        c.bus_addr = c.regs[16] - 6;
        c.data_out = c.alu_result;
        // The old sr is already in alu_result, so opcode_constant is free to keep ird before the
        // step at -8 replaces it.
        c.opcode_constant = c.ird;
        c.prefetch_addr = c.regs[16] - 4;
        c.pass_word(uint16_t(c.pc >> 16));
        M68K_WRITE_WORD(0x29, 4)
        c.bus_addr = c.regs[16] - 4;
        c.data_out = c.alu_result;
        c.prefetch_addr = c.regs[16] - 8;
        c.pass_word(c.opcode_constant);
        M68K_WRITE_WORD(0x29, 6)
        c.bus_addr = c.regs[16] - 8;
        c.ird = c.ir;
        c.sample_interrupt();
        c.data_out = c.alu_result;
        c.pc = c.addr_temp;  // from here the frame's fault address rides in pc
        // Bits 15-5 come from the saved ird: 0x303C with fault_status 0x15 gives 0x3035.
        c.opcode_constant = uint16_t((c.opcode_constant & 0xFFE0) | c.fault_status);
        c.prefetch_addr = c.regs[16] - 10;
        c.pass_word(uint16_t(c.addr_temp));
        M68K_WRITE_WORD(0x29, 8)
        c.bus_addr = c.regs[16] - 10;
        c.data_out = c.alu_result;
        c.prefetch_addr = c.regs[16] - 14;
        c.pass_word(c.opcode_constant);
        M68K_WRITE_WORD(0x29, 10)
        c.bus_addr = c.regs[16] - 14;
        c.data_out = c.alu_result;
        // The stack pointer moves only now, so the offsets above count from the old value: from
        // 0x1000 it becomes 0xFF2, with the status word at 0xFF2 and the fault address at 0xFF4.
        c.regs[16] -= 14;
        c.opcode_constant = uint16_t(V);
        c.prefetch_addr = c.regs[16] + 2;
        c.pass_word(uint16_t(c.pc >> 16));
        M68K_WRITE_WORD(0x29, 12)
        c.bus_addr = c.regs[16] + 2;
        c.data_out = c.alu_result;
        c.addr_temp = V;
        c.pass_word(c.alu_source);
        M68K_WRITE_WORD(0x29, 14)
        M68K_END
    }
};
template <uint32_t V>
struct group0_exception {
    template <bool Resume>
    static bool run(m68000_device& c) {
        // The frame's seven writes use labels 2-14, so the fetch starts at 16; a false return from
        // the frame keeps the fetch from running.
        return group0_frame<V>::template run<Resume>(c) &&
               vector_fetch<16, 0x39, 0x3A, 0x1A>::template run<Resume>(c);
    }
};

// ---- halt: every slice ends at once, until a reset or a state load ----------------
struct halted {
    template <bool Resume>
    static bool run(m68000_device& c) {
        // State and substate stay as they are, so the next slice comes back here.
        c.cycles = 0;
        return false;
    }
};

// ---- interrupt (44 cycles, labels 2-16) ----------------------------------------------
struct interrupt_frame {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        // An instruction that set T while an interrupt was chosen left the trace in
        // next_state: the trace exception runs first and the interrupt, still
        // pending, is taken at the next ending at its own level.
        if (c.next_state == 5) {
            c.state = state_trace;
            return false;
        }
        {
            // The level comes from the sampled next_state, since irq_level may have changed after
            // the choice.
            const uint32_t level = (c.next_state >> 24) & 7;
            c.opcode_constant = c.sr;
            c.prefetch_addr = c.pc - 2;
            c.cycles -= 2;
            c.enter_supervisor();
            c.alu_source = c.opcode_constant;
            c.pc -= 2;
            // The mask becomes the level being served, so only a higher level or a level-7 edge
            // can interrupt the handler: level 4 turns 0x2000 into 0x2400.
            c.sr = uint16_t((c.sr & 0xF8FF) | (level << 8));
            c.update_pending_interrupt();
            c.opcode_constant = uint16_t(0xFFF0 | (level << 1));
            c.cycles -= 4;
            c.bus_addr = c.regs[16] - 2;
            c.data_out = uint16_t(c.pc);
            // The acknowledge address carries the level in bits 3-1: level 4 gives 0xFFFFFFF8.
            c.addr_temp = 0xFFFFFFF0u | (level << 1);
            c.prefetch_addr = c.regs[16] - 6;
            c.pass_word(c.alu_source);
        }
        M68K_WRITE_WORD(0x09, 2)
        c.bus_addr = c.addr_temp;
        c.bus_status = 0x1B;
        // Must come before the sample below, as it reads the level from next_state.
        c.acknowledge_interrupt();
        M68K_READ_WORD(cpu_space, 0x1B, 4)
        c.take_interrupt_vector();
        c.irc = c.ir = c.ird = c.bus_value;
        c.cycles -= 2;
        c.sample_interrupt();
        c.cycles -= 2;
        c.bus_addr = c.regs[16] - 6;
        // alu_result still holds the old sr, passed before the first write; no step since then has
        // passed another word.
        c.data_out = c.alu_result;
        c.regs[16] -= 6;
        c.opcode_constant = uint16_t(c.vector_addr);
        c.prefetch_addr = c.regs[16] + 2;
        c.pass_word(uint16_t(c.pc >> 16));
        M68K_WRITE_WORD(0x09, 6)
        c.bus_addr = c.regs[16] + 2;
        c.data_out = c.alu_result;
        c.addr_temp = c.vector_addr;
        c.pass_word(c.alu_source);
        M68K_WRITE_WORD(0x09, 8)
        M68K_END
    }
};
struct interrupt_exception {
    template <bool Resume>
    static bool run(m68000_device& c) {
        // The acknowledge read falls between the first and second stack writes, so this sequence
        // has its own frame steps instead of short_frame_writes.
        return interrupt_frame::run<Resume>(c) && vector_fetch<10, 0x19, 0x1A, 0x1A>::template run<Resume>(c);
    }
};

// ---- trace, illegal, privilege violation, line A, line F (34 cycles, labels 2-14) ---
// The stacked PC is pc - 2: the opcode that raised the exception, or for trace the
// next instruction.
template <uint32_t V>
struct group12_first_write {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.opcode_constant = c.sr;
        c.prefetch_addr = c.pc - 2;
        c.cycles -= 2;
        c.enter_supervisor();
        c.pc -= 2;
        c.cycles -= 2;
        // A trace chosen before this point is dropped, whereas trap_first_write leaves one
        // pending.
        if (c.next_state == 5) c.next_state = 0;
        c.bus_addr = c.regs[16] - 2;
        c.data_out = uint16_t(c.pc);
        c.prefetch_addr = c.regs[16] - 6;
        // short_frame_writes relies on this step: it takes the old sr from alu_result for its
        // first write.
        c.pass_word(c.opcode_constant);
        M68K_WRITE_WORD(0x09, 2)
        M68K_END
    }
};
template <uint32_t V>
struct group12_exception {
    template <bool Resume>
    static bool run(m68000_device& c) {
        // The labels run on without a gap: 2 in the first write, 4 and 6 in the short frame, 8 to
        // 14 in the fetch.
        return group12_first_write<V>::template run<Resume>(c) &&
               short_frame_writes<4, fixed_vector<V>, 0x09>::template run<Resume>(c) &&
               vector_fetch<8, 0x19, 0x1A, 0x1A>::template run<Resume>(c);
    }
};

}  // namespace

// The number beside each state is the last label it stores, 0 for halted, which makes no access,
// so it has to follow a change in the count of accesses. The template argument, where there is
// one, is the vector's address, four times its number: 0x24 for trace is vector 9.
void m68000_handlers_exceptions(m68000_handler_sink& s) {
    s.add<reset_exception>(state_reset_exception, 12);
    s.add<group0_exception<0x08>>(state_bus_error, 22);
    s.add<group0_exception<0x0C>>(state_address_error, 22);
    s.add<halted>(state_halted, 0);
    s.add<interrupt_exception>(state_interrupt, 16);
    s.add<group12_exception<0x24>>(state_trace, 14);
    s.add<group12_exception<0x10>>(state_illegal, 14);
    s.add<group12_exception<0x20>>(state_privilege_violation, 14);
    s.add<group12_exception<0x28>>(state_line_a, 14);
    s.add<group12_exception<0x2C>>(state_line_f, 14);
}
