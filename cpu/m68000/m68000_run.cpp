// The run loop: one slice of the scheduler.
#include "cpu/m68000/m68000_steps.h"

namespace {
constexpr uintptr_t chain_stack_bytes = 64 * 1024;
}  // namespace

void m68000_device::start_after_stop() {
    if (bus_miss != 0) {
        // The access the state left: made through the bus functions as the access
        // step would make it, then the step's charge and split, and the state goes on
        // right behind it (the label in substate) as a resumed state does.
        const uint32_t kind = bus_miss;
        bus_miss = 0;
        const uint32_t a = bus_addr & 0xFFFFFF;
        const uint16_t lanes = !(kind & bus_miss_byte) ? 0xFFFF : (bus_addr & 1) ? 0x00FF : 0xFF00;
        if (kind & bus_miss_write) {
            callbacks.write(callbacks.user, a & ~1u, data_out, lanes);
        } else {
            const uint32_t tag = (kind & bus_miss_cpu_space) ? 1 : 0;
            const uint16_t w = callbacks.read(callbacks.user, (a & ~1u) | (tag << 24), lanes);
            bus_value = (kind & bus_miss_byte) ? read_byte_lane(w, bus_addr) : w;
        }
        if (charge_access(cycles)) return;
        return partial_handlers[state](*this);
    }
    start_next_instruction();
}

int32_t m68000_device::run() {
    // The overrun of the previous slice is paid first; a debt larger than the
    // budget shrinks by the budget and nothing runs.
    const int64_t d = int64_t(cycles) - cycles_owed;
    if (d >= 0) {
        cycles = int32_t(d);
        cycles_owed = 0;
    } else {
        cycles = 0;
        cycles_owed = int32_t(-d);
    }
    // Handlers chain the next instruction while the stack lies above this floor
    // (with tail calls it never sinks; without them it bounds the nesting).
    chain_floor = stack_position() - chain_stack_bytes;
    full_handlers = m68000_step_by_step ? step_by_step_handler_table() : full_handler_table();
    for (;;) {
        if (cycles > 0) {
            // A state split in the previous slice resumes behind its last access.
            if (substate != 0) partial_handlers[state](*this);
            while (cycles > 0) {
                if (state > state_trace) {
                    insn_start = pc - 2;
                    opcode = ird;
                    if (m68000_instruction_hook) m68000_instruction_hook(*this);
                }
                full_handlers[state](*this);
            }
        }
        if (slice_end_request == 0) break;
        serve_slice_end_request();
    }
    chain_floor = UINTPTR_MAX;
    if (cycles < 0) {
        cycles_owed = -cycles;
        cycles = 0;
        return cycles_owed;
    }
    return 0;
}
