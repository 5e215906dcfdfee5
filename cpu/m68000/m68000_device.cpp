// The device's life, input lines and interrupt bookkeeping, and the small helpers
// every state calls.
#include <cstring>

#include "cpu/m68000/m68000.h"

// Keeps the processor's state between instructions: it clears and resets it, parks the cycle count
// when a slice must end early, and turns input lines into a pending interrupt. A line change sets
// irq_level, which is compared with the mask in sr to give pending_interrupt, so a change of the
// mask needs update_pending_interrupt again. The interrupt sequence calls acknowledge_interrupt
// before its vector read and take_interrupt_vector after it.
void (*m68000_instruction_hook)(m68000_device&) = nullptr;
bool m68000_step_by_step = false;
const uint16_t* const m68000_device::no_read_pages[256] = {};
uint16_t* const m68000_device::no_write_pages[256] = {};

m68000_device::m68000_device() {
    full_handlers = full_handler_table();
    partial_handlers = partial_handler_table();
}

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

// Registers, sr and the input lines keep their values here; the reset exception loads the stack
// pointer and pc when it runs.
void m68000_device::reset() {
    slice_end_request = 0;
    slice_end_cycles = 0;
    state = state_reset_exception;
    substate = 0;
    cycles_owed = 0;
    std::memset(reserved_bytes, 0, sizeof(reserved_bytes));
    select_stack_pointer();
}

uint32_t m68000_device::select_stack_pointer() {
    sp_index = (sr & 0x2000) ? 16 : 15;
    return sp_index;
}

// Zeroing cycles ends the slice; the unspent count waits in slice_end_cycles until
// serve_slice_end_request puts it back.
int32_t m68000_device::request_at_slice_end(int request) {
    slice_end_request = uint32_t(request);
    slice_end_cycles = cycles;
    cycles = 0;
    return slice_end_cycles;
}

int32_t m68000_device::serve_slice_end_request() {
    cycles = slice_end_cycles;
    slice_end_cycles = 0;
    if (slice_end_request == 1) {
        state = state_bus_error;
        substate = 0;
        cycles -= 10;
    }
    slice_end_request = 0;
    return cycles;
}

void m68000_device::update_pending_interrupt() {
    // The latched edge goes ahead of the mask. Otherwise level 5 under mask 3 gives 0x05000004,
    // the level in the top byte and the interrupt state's number 4 below, while an equal mask
    // blocks it.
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
    // Taken before irq_level changes, so a level 7 that is merely held does not latch a second
    // edge.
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
        if (!was7) {
            // A rise to 7 is an edge, taken whatever the mask.
            level7_latch = 1;
            pending_interrupt = 0x07000004;
            return;
        }
    } else if (level == 0) {
        irq_level = 0;
        // An edge already latched outlives the line's release.
        pending_interrupt = level7_latch ? 0x07000004 : 0;
        return;
    } else {
        irq_level = level;
    }
    update_pending_interrupt();
}

void m68000_device::acknowledge_interrupt() {
    const uint32_t level = (next_state >> 24) & 0xFF;
    if (level != 7) {
        if (execute_record) execute_record->irq_acknowledge(int(level));
        return;
    }
    if (execute_record) execute_record->irq_acknowledge(level7_from_line10 ? 10 : 7);
    level7_latch = 0;
    // The interrupt sequence has already raised the mask to 7, so 7 < 7 fails and a held line does
    // not interrupt again.
    pending_interrupt = (((uint32_t(sr) >> 8) & 7) < irq_level) ? (irq_level << 24) | 4 : 0;
}

uint32_t m68000_device::take_interrupt_vector() {
    // Four bytes per vector, the number taken from the low byte: 0xFF1C gives 0x70.
    vector_addr = (uint32_t(bus_value) << 2) & 0x3FC;
    pending_interrupt = 0;
    return vector_addr;
}
