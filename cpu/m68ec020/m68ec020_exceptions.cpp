// Exception entry, stack frames, interrupts and the exceptions that handlers raise.
#include "cpu/m68ec020/m68ec020.h"

// Cycles of taking each exception vector on the 68EC020.
const m68ec020_cpu::u8 m68ec020_cpu::exception_cycle_tables[256] = {
    4,  4,  50, 50, 20, 38, 40, 20, 34, 25, 20, 20, 4,  4,  4,  30,  // 0-15
    4,  4,  4,  4,  4,  4,  4,  4,  30, 30, 30, 30, 30, 30, 30, 30,  // 16-31
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // 32-47 TRAP #n
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // 48-63
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
};

void m68ec020_cpu::raise_address_error(u32 address, u32 access, u32 fc) {
    fault_address = address;
    fault_access = access;
    fault_fc = fc;
    throw static_cast<int>(address_error_throw);
}

m68ec020_cpu::u32 m68ec020_cpu::begin_exception() {
    const u32 sr = get_sr();
    flag_t1 = 0;
    flag_t0 = 0;
    trace_pending = 0;
    sp_bank[bank_index()] = regs[15];
    flag_s = 4;
    regs[15] = (flag_m & 2) ? sp_bank[6] : sp_bank[4];
    return sr;
}

// Frames are pushed from their highest field down to the SR, on the
// supervisor data space (function code 5).
void m68ec020_cpu::push_frame_0(u32 frame_pc, u32 sr, u32 vector) {
    push_16((vector & 0xFF) << 2);
    push_32(frame_pc);
    push_16(sr);
}

void m68ec020_cpu::push_frame_1(u32 frame_pc, u32 sr, u32 vector) {
    push_16(0x1000 | ((vector & 0xFF) << 2));
    push_32(frame_pc);
    push_16(sr);
}

void m68ec020_cpu::push_frame_2(u32 frame_pc, u32 sr, u32 vector, u32 address) {
    push_32(address);
    push_16(0x2000 | ((vector & 0xFF) << 2));
    push_32(frame_pc);
    push_16(sr);
}

void m68ec020_cpu::push_frame_b(u32 frame_pc, u32 sr, u32 vector, u32 fault, u32 ssw) {
    for (int i = 0; i < 18; ++i) push_32(0);  // +20 to +91
    push_32(fault);                           // +16
    push_16(0);                               // +14
    push_16(0);                               // +12
    push_16(ssw);                             // +10
    push_16(0);                               // +8
    push_16(0xB000 | ((vector & 0xFF) << 2));
    push_32(frame_pc);
    push_16(sr);
}

// Exceptions that take the place of their instruction: the frame holds the
// instruction's own address and its base cycles are given back.
void m68ec020_cpu::illegal_exception() {
    const u32 sr = begin_exception();
    push_frame_0(insn_start, sr, 4);
    pc = read_32_fc(vbr + 4 * 4, data_fc());
    cycles -= replacing_exception_cost(4);
}

void m68ec020_cpu::privilege_exception() {
    const u32 sr = begin_exception();
    push_frame_0(insn_start, sr, 8);
    pc = read_32_fc(vbr + 8 * 4, data_fc());
    cycles -= replacing_exception_cost(8);
}

void m68ec020_cpu::line_a_exception() {
    const u32 sr = begin_exception();
    push_frame_0(insn_start, sr, 10);
    pc = read_32_fc(vbr + 10 * 4, data_fc());
    cycles -= replacing_exception_cost(10);
}

void m68ec020_cpu::line_f_exception() {
    const u32 sr = begin_exception();
    push_frame_0(insn_start, sr, 11);
    pc = read_32_fc(vbr + 11 * 4, data_fc());
    cycles -= replacing_exception_cost(11);
}

// Exceptions that follow their instruction (zero divide, CHK, TRAPV, TRAPcc):
// the frame holds the next instruction and the instruction's address.
void m68ec020_cpu::trap_exception(u32 vector) {
    vector &= 0xFF;
    const u32 sr = begin_exception();
    push_frame_2(pc, sr, vector, insn_start);
    pc = read_32_fc(vbr + vector * 4, data_fc());
    cycles -= exception_cycles[vector];
}

void m68ec020_cpu::trap_n_exception(u32 n) {
    const u32 vector = 32 + (n & 15);
    const u32 sr = begin_exception();
    push_frame_0(pc, sr, vector);
    pc = read_32_fc(vbr + vector * 4, data_fc());
    cycles -= exception_cycles[vector];
}

// RTE found a frame format it does not know: the new frame goes on top of it.
void m68ec020_cpu::format_error_exception() {
    instr_mode = 0;
    run_mode = 0;
    const u32 sr = begin_exception();
    push_frame_0(pc, sr, 14);
    pc = read_32_fc(vbr + 14 * 4, data_fc());
    cycles -= replacing_exception_cost(14);
}

m68ec020_cpu::u32 m68ec020_cpu::acknowledge_interrupt(u32 address) {
    const u32 level = (address >> 1) & 7;
    if (vector_callback) return static_cast<u32>(vector_callback(static_cast<int>(level), address >> 1));
    return 24 + level;
}

void m68ec020_cpu::take_interrupt(u32 level) {
    level &= 7;
    stop_state &= ~1u;
    // The acknowledge may lower the line at once (re-entering set_input_line).
    if (irq_ack_callback) irq_ack_callback(static_cast<int>(level));
    const u32 vector = acknowledge_interrupt(0xFFFFFFF1u | (level << 1)) & 0xFF;
    const u32 sr = begin_exception();
    int_mask = level << 8;
    u32 new_pc = read_32_fc(vbr + vector * 4, data_fc());
    if (new_pc == 0) new_pc = read_32_fc(vbr + 15 * 4, data_fc());
    push_frame_0(pc, sr, vector);
    if (flag_m & 2) {
        sp_bank[6] = regs[15];
        flag_m = 0;
        regs[15] = sp_bank[4];
        push_frame_1(pc, sr | 0x2000, vector);
    }
    pc = new_pc;
    cycles -= exception_cycles[vector];
}

void m68ec020_cpu::check_interrupts() {
    if (nmi_pending) {
        nmi_pending = 0;
        take_interrupt(7);
    } else if (int_mask < irq_level) {
        take_interrupt(irq_level >> 8);
    }
}

// Stack pointer and PC come from addresses 0 and 4 through the instruction path.
void m68ec020_cpu::take_reset_exception() {
    pc = 0;
    regs[15] = fetch_imm_32();
    pc = fetch_imm_32();
}

void m68ec020_cpu::trace_exception() {
    const u32 sr = begin_exception();
    push_frame_2(pc, sr, 9, insn_start);
    pc = read_32_fc(vbr + 9 * 4, data_fc());
    stop_state &= ~1u;
    cycles -= exception_cycles[9];
}

void m68ec020_cpu::address_error_exception() {
    // A fault taken straight after another one (an odd address-error vector)
    // has no instruction of its own to give back; giving the same base cycles
    // back again would let a loop of faults gain cycles and never end the slice.
    const bool repeated = run_mode == 2;
    trace_pending = 0;
    address_error_pending = 0;
    const u32 sr = begin_exception();
    run_mode = 1;
    push_frame_b(insn_start, sr, 3, bus_error_address, 0x0100);
    pc = read_32_fc(vbr + 3 * 4, data_fc());
    run_mode = 2;
    cycles -= repeated ? static_cast<i32>(exception_cycles[3]) : replacing_exception_cost(3);
}
