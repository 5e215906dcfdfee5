// The read-modify-write endings of a memory operand, shared by every family whose
// memory destinations take the same steps after the operand read (the
// single-operand, quick, immediate, logic and arithmetic states): the operation
// before the ending's prefetch, the prefetch with the operand address parked in
// prefetch_addr, the decode latch and the interrupt sample, then the write back; a
// long writes its low word first, the high half computed between.
//
// They follow the operand read (m68000_address_steps.h or a family's own), which
// leaves a byte or word in bus_value with its address in addr_temp, or a long's low
// word in bus_value, its high word in alu_temp and addr_temp at EA + 2. The ending
// takes the word into data_in itself (the reads that already did so leave bus_value
// equal to it).
//
// An `Op` of these endings gives
//   template <int Size> static void apply(m68000_device&, uint32_t operand);  // byte, word
//   static void low(m68000_device&, uint32_t word);   // a long's low half
//   static void high(m68000_device&, uint32_t word);  // its high half (carry or borrow
//                                                     // from alu_flags)
// each setting alu_result and alu_flags and making its transfer into sr.
#pragma once
#include <type_traits>

#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_steps.h"

// Ending step E1 of a memory destination: the operand word into data_in, the queue
// moves on, pc to the prefetch address, and the operand address waits in
// prefetch_addr for the write.
inline void park_operand_address(m68000_device& c) {
    c.data_in = c.bus_value;
    open_ending(c);
    c.prefetch_addr = c.addr_temp;
}

// Byte or word: E1, the operation, the prefetch (label L), E2, the write back at EA
// (label L + 2), E3.
template <int Size, class Op, int L>
struct rmw_word_ending {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        park_operand_address(c);
        Op::template apply<Size>(c, c.data_in);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        latch_decode(c);
        c.data_out = out_word<Size>(c.alu_result);
        c.prefetch_addr = c.pc + 2;
        M68K_OPERAND_WRITE(Size, L + 2)
        c.end_instruction();
        M68K_END
    }
};

// A long: E1, the low half, the prefetch (label L), the high half, the low word
// written at EA + 2 (label L + 2), E2, the high word written at EA (label L + 4), E3.
template <class Op, int L>
struct rmw_long_ending {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        park_operand_address(c);
        Op::low(c, c.data_in);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.data_out = c.alu_result;
        c.prefetch_addr = c.bus_addr - 2;
        Op::high(c, c.alu_temp);
        M68K_DATA_WRITE_WORD(L + 2)
        c.bus_addr = c.prefetch_addr;
        latch_decode(c);
        c.data_out = c.alu_result;
        c.prefetch_addr = c.pc + 2;
        M68K_DATA_WRITE_WORD(L + 4)
        c.end_instruction();
        M68K_END
    }
};

// The ending of a size.
template <int Size, class Op, int L>
using rmw_ending = std::conditional_t<Size == 4, rmw_long_ending<Op, L>, rmw_word_ending<Size, Op, L>>;
