/*
 * Holds the 68000 core's state handling: start-up and reset, slice cycle accounting,
 * interrupt-line priority, and saving, loading and checking the state block. start must come
 * before the core is used, since it sizes the decode table and zeroes the running state. Line
 * changes are reduced to one interrupt level, which is weighed against the mask in sr to give
 * pending_interrupt, the value instruction endings sample into next_state. After load_state,
 * check_loaded_state tells whether the loaded values can be run from.
 */
#include "cpu/m68000/m68000.h"

#include <cstdio>
#include <cstring>

// All three spaces point at this object's own callbacks member, so bus functions filled in later
// reach each of them.
m68000_device::m68000_device() {
    data_space.callbacks = &callbacks;
    program_space.callbacks = &callbacks;
    cpu_space.callbacks = &callbacks;
    cpu_space.space = 1;
}

void m68000_device::build_decode_table() {
    // Without an instruction set every opcode decodes to the illegal-instruction state.
    decode_table.resize(65536, state_illegal);
}

// Zeroing state also selects state_reset_exception, which is number 0, so start needs no separate
// assignment.
void m68000_device::clear_running_state() {
    std::memset(regs, 0, sizeof(regs));
    insn_start = pc = prefetch_addr = addr_temp = bus_addr = data_temp = vector_addr = 0;
    sp_index = 0;
    cycles = 0;
    reserved_word = 0;
    cycles_owed = 0;
    micro_cond = reg_index = 0;
    alu_flags = sr = sr_latch = data_in = data_out = bus_value = 0;
    irc = ir = ird = opcode_constant = 0;
    alu_result = alu_temp = alu_source = alu_aux = opcode = bus_status = fault_status = 0;
    byte_latch = 0;
    input_lines = level7_latch = irq_level = pending_interrupt = 0;
    level7_from_line10 = 0;
    std::memset(reserved_bytes, 0, sizeof(reserved_bytes));
    state = substate = 0;
    next_state = 0;
    slice_end_request = 0;
    slice_end_cycles = 0;
}

void m68000_device::start() {
    build_decode_table();
    clear_running_state();
}

void m68000_device::reset() {
    slice_end_request = 0;
    slice_end_cycles = 0;
    state = state_reset_exception;
    // A leftover label would resume the new state in its middle instead of at its first step.
    substate = 0;
    cycles_owed = 0;
    std::memset(reserved_bytes, 0, sizeof(reserved_bytes));
    select_stack_pointer();
}

// Picks the regs slot that acts as A7 from the S bit of sr: 16 (SSP) in supervisor mode, 15 (USP)
// otherwise. It must run after every change of sr, because areg and reg16 index through sp_index.
uint32_t m68000_device::select_stack_pointer() {
    sp_index = (sr & 0x2000) ? 16 : 15;
    return sp_index;
}

int32_t m68000_device::run() {
    // Charge the overrun of the previous slice first.
    const int64_t d = int64_t(cycles) - cycles_owed;
    // The difference is taken in 64 bits so it cannot overflow. With a budget of 50 and 80 owed, d
    // is -30: the slice gets 0 cycles and 30 stay owed.
    if (d >= 0) {
        cycles = int32_t(d);
        cycles_owed = 0;
    } else {
        cycles = 0;
        cycles_owed = int32_t(-d);
    }
    // No instruction set yet: the core spends its slice as a halted 68000 does.
    cycles = 0;
    return 0;
}

// The low half is the state to enter (4, state_interrupt) and bits 24-31 hold the level. With sr
// 0x2300 the mask is 3, so level 4 gives 0x04000004 while level 3 gives 0. A latched level 7
// ignores the mask.
void m68000_device::update_pending_interrupt() {
    if (level7_latch) pending_interrupt = 0x07000004;
    else if (((uint32_t(sr) >> 8) & 7) < irq_level) pending_interrupt = (irq_level << 24) | 4;
    else pending_interrupt = 0;
}

void m68000_device::set_input_line(int line, int value) {
    uint32_t bit;
    if (line == 10) {
        level7_from_line10 = 1;
        bit = 0x80;
    } else if (line == 7) {
        level7_from_line10 = 0;
        bit = 0x80;
    } else if (line >= 0 && line <= 6) {
        bit = 1u << line;
    } else {
        return;
    }
    if (value == 1) input_lines |= bit;
    else input_lines &= ~bit;
    const bool was7 = irq_level == 7;
    uint32_t level = 0;
    if (input_lines & 0x80) {
        level = 7;
    } else {
        for (uint32_t n = 6; n >= 1; n--) {
            if (input_lines & (1u << n)) {
                level = n;
                break;
            }
        }
    }
    if (level == 7) {
        irq_level = 7;
        // Level 7 is edge-triggered: only the change to 7 sets the latch, and holding the line
        // does not set it again.
        if (!was7) {
            level7_latch = 1;
            pending_interrupt = 0x07000004;
            return;
        }
    } else if (level == 0) {
        irq_level = 0;
        pending_interrupt = level7_latch ? 0x07000004 : 0;
        return;
    } else {
        irq_level = level;
    }
    update_pending_interrupt();
}

void m68000_device::acknowledge_interrupt(int level) {
    if (execute_record) execute_record->irq_acknowledge(level);
}

// Field order and widths are the format and must match load_state exactly. The widths add up to
// state_block_size, 196 bytes, 68 of them regs. Pointers, callbacks and page tables are left out,
// as they belong to the running process.
void m68000_device::save_state(mv::state_writer& w) const {
    for (uint32_t r : regs) w.write(r);
    w.write(insn_start);
    w.write(pc);
    w.write(prefetch_addr);
    w.write(addr_temp);
    w.write(bus_addr);
    w.write(data_temp);
    w.write(vector_addr);
    w.write(sp_index);
    w.write(cycles);
    w.write(reserved_word);
    w.write(cycles_owed);
    w.write(micro_cond);
    w.write(reg_index);
    for (uint16_t v : {alu_flags, sr, sr_latch, data_in, data_out, bus_value, irc, ir, ird, opcode_constant,
                       alu_result, alu_temp, alu_source, alu_aux, opcode, bus_status, fault_status})
        w.write(v);
    w.write(byte_latch);
    w.write(input_lines);
    w.write(level7_latch);
    w.write(irq_level);
    w.write(pending_interrupt);
    w.write(level7_from_line10);
    w.write_bytes(reserved_bytes, sizeof(reserved_bytes));
    w.write(state);
    w.write(substate);
    w.write(next_state);
    w.write(slice_end_request);
    w.write(slice_end_cycles);
}

void m68000_device::load_state(mv::state_reader& r) {
    uint8_t raw[sizeof(regs)];
    r.read_bytes(raw, sizeof(raw));
    // Each register is assembled from four bytes, lowest first, whatever the host's byte order.
    for (size_t i = 0; i < 17; i++)
        regs[i] = uint32_t(raw[4 * i]) | uint32_t(raw[4 * i + 1]) << 8 | uint32_t(raw[4 * i + 2]) << 16 |
                  uint32_t(raw[4 * i + 3]) << 24;
    r.read_into(insn_start);
    r.read_into(pc);
    r.read_into(prefetch_addr);
    r.read_into(addr_temp);
    r.read_into(bus_addr);
    r.read_into(data_temp);
    r.read_into(vector_addr);
    r.read_into(sp_index);
    r.read_into(cycles);
    r.read_into(reserved_word);
    r.read_into(cycles_owed);
    r.read_into(micro_cond);
    r.read_into(reg_index);
    for (uint16_t* v : {&alu_flags, &sr, &sr_latch, &data_in, &data_out, &bus_value, &irc, &ir, &ird,
                        &opcode_constant, &alu_result, &alu_temp, &alu_source, &alu_aux, &opcode, &bus_status,
                        &fault_status})
        r.read_into(*v);
    r.read_into(byte_latch);
    r.read_into(input_lines);
    r.read_into(level7_latch);
    r.read_into(irq_level);
    r.read_into(pending_interrupt);
    r.read_into(level7_from_line10);
    r.read_bytes(reserved_bytes, sizeof(reserved_bytes));
    r.read_into(state);
    r.read_into(substate);
    r.read_into(next_state);
    r.read_into(slice_end_request);
    r.read_into(slice_end_cycles);
    // Derived again from the loaded sr, so a bad sp_index in the data cannot index outside regs.
    select_stack_pointer();
}

bool m68000_device::check_loaded_state(char* error, size_t error_size) const {
    const char* why = nullptr;
    // The first failed test gives the reason. state indexes the handler tables and reg_index the
    // 17 registers, hence their limits.
    if (state >= state_count) why = "sound CPU state number out of range";
    else if (irq_level > 7) why = "sound CPU interrupt level out of range";
    else if (level7_latch > 1 || level7_from_line10 > 1) why = "sound CPU flag out of range";
    else if (slice_end_request > 1) why = "sound CPU slice-end request out of range";
    else if (reg_index > 16) why = "sound CPU register index out of range";
    else if (cycles_owed < 0) why = "sound CPU cycle debt is negative";
    if (!why) return true;
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}
