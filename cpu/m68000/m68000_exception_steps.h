// Step lists shared by the exception sequences and the instruction traps (TRAP,
// TRAPV, CHK, the divide-by-zero trap): the last two writes of the short frame and
// the vector fetch that refills the prefetch queue from the handler address.
#pragma once
#include "cpu/m68000/m68000_steps.h"

// The vector address of a sequence: a constant, or TRAP's 0x80 + 4n from the opcode.
template <uint32_t V>
struct fixed_vector {
    static uint32_t get(const m68000_device&) { return V; }
};
struct trap_n_vector {
    static uint32_t get(const m68000_device& c) { return 0x80 + 4 * (c.ird & 15u); }
};

// The short frame after its first write (the PC low word at SSP - 2, whose step
// passed the old status register through the ALU): the old status register at
// S' = SSP - 6 (label L), then the PC high word at S' + 2 (label L + 2). Leaves the
// vector address in addr_temp for the vector fetch.
template <int L, class Vector, uint16_t Write>
struct short_frame_writes {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.regs[16] - 6;
        c.data_out = c.alu_result;
        c.regs[16] -= 6;
        c.opcode_constant = uint16_t(Vector::get(c));
        c.prefetch_addr = c.regs[16] + 2;
        c.pass_word(uint16_t(c.pc >> 16));
        M68K_WRITE_WORD(Write, L)
        c.bus_addr = c.regs[16] + 2;
        c.data_out = c.alu_result;
        c.addr_temp = Vector::get(c);
        c.pass_word(c.alu_source);
        M68K_WRITE_WORD(Write, L + 2)
        M68K_END
    }
};

// The vector fetch at addr_temp (its high and low word, status Read, labels L and
// L + 2), the two prefetches at the handler (status First and Second, labels L + 4
// and L + 6, 2 internal cycles between them) and the ending.
template <int L, uint16_t Read, uint16_t First, uint16_t Second>
struct vector_fetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.pc = c.addr_temp;
        c.prefetch_addr = c.addr_temp + 2;
        M68K_READ_WORD(data_space, Read, L)
        c.data_in = c.bus_value;
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(c.bus_value) << 16));
        c.bus_addr = c.pc + 2;
        c.prefetch_addr = c.pc + 4;
        M68K_READ_WORD(data_space, Read, L + 2)
        c.data_in = c.bus_value;
        c.bus_addr = (c.addr_temp & 0xFFFF0000u) | c.bus_value;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_READ_WORD(program_space, First, L + 4)
        c.irc = c.bus_value;
        c.cycles -= 2;
        c.bus_addr = c.prefetch_addr;
        c.ir = c.ird = c.bus_value;
        c.pc = c.prefetch_addr;
        c.prefetch_addr += 2;
        c.sample_interrupt();
        M68K_READ_WORD(program_space, Second, L + 6)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// The instruction trap sequence of TRAP, CHK and the divide-by-zero trap, from its
// first step (labels B+2 ... B+14, 34 cycles): the stacked PC is pc as it stands
// (the address of the next instruction), and a pending trace stays pending.
template <int B>
struct trap_first_write {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.opcode_constant = c.sr;
        c.cycles -= 2;
        c.enter_supervisor();
        c.cycles -= 2;
        c.bus_addr = c.regs[16] - 2;
        c.data_out = uint16_t(c.pc);
        c.prefetch_addr = c.regs[16] - 6;
        c.pass_word(c.opcode_constant);
        M68K_WRITE_WORD(0x01, B + 2)
        M68K_END
    }
};
template <int B, class Vector>
struct trap_sequence {
    template <bool Resume>
    static bool run(m68000_device& c) {
        return trap_first_write<B>::template run<Resume>(c) &&
               short_frame_writes<B + 4, Vector, 0x01>::template run<Resume>(c) &&
               vector_fetch<B + 8, 0x11, 0x12, 0x12>::template run<Resume>(c);
    }
};
