// The sound CPU's 196-byte block of the machine state, and the check a load must
// pass before the core may run from it.
#include <cstdio>
#include <cstring>

#include "cpu/m68000/m68000.h"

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
    // The S bit decides the active stack pointer, whatever the block said.
    select_stack_pointer();
}

namespace {
// 0, or an interrupt word (level << 24) | 4 with a level of 1-7.
bool interrupt_word(uint32_t w) { return w == 0 || ((w & 0xF8FFFFFFu) == 4 && (w >> 24) >= 1); }
// The most one instruction can leave owed: the longest run of internal cycles
// between two accesses (a divide) plus a faulting access and a bus-error charge.
constexpr int32_t max_debt = 256;
// A slice's budget at this clock stays far below this.
constexpr int32_t max_saved_cycles = 1 << 22;
}  // namespace

bool m68000_device::check_loaded_state(char* error, size_t error_size) const {
    const char* why = nullptr;
    if (state >= state_count) why = "sound CPU state number out of range";
    else if (substate != 0 && ((substate & 1) || substate > highest_label_table()[state]))
        why = "sound CPU resume point is not one of its state's";
    else if (!(next_state == 5 || interrupt_word(next_state))) why = "sound CPU next state out of range";
    else if (!interrupt_word(pending_interrupt)) why = "sound CPU pending interrupt out of range";
    else if (irq_level > 7) why = "sound CPU interrupt level out of range";
    else if (level7_latch > 1 || level7_from_line10 > 1) why = "sound CPU flag out of range";
    else if (slice_end_request > 1) why = "sound CPU slice-end request out of range";
    else if (slice_end_request == 0 ? slice_end_cycles != 0
                                    : (slice_end_cycles < -max_debt || slice_end_cycles > max_saved_cycles))
        why = "sound CPU saved slice cycles out of range";
    else if (reg_index > 16) why = "sound CPU register index out of range";
    else if (cycles_owed < 0 || cycles_owed > max_debt) why = "sound CPU cycle debt out of range";
    if (!why) return true;
    if (error && error_size) std::snprintf(error, error_size, "%s", why);
    return false;
}
