// The operand forms of the arithmetic family as state templates over an operation,
// a mode and a size: <ea> into a data or address register (byte and word; long with
// the high half after the ending's prefetch, or both halves before it), a data
// register into memory (read, operate, prefetch, write), and the two predecremented
// memory operands of SBCD, ADDX and SUBX.
//
// An operation `Op` gives
//   template <int Size> static void apply(m68000_device&, uint32_t d, uint32_t s);
//       a byte or word: alu_result, alu_flags and its transfer into sr;
//   static uint16_t low(m68000_device&, uint16_t d, uint16_t s);
//   static uint16_t high(m68000_device&, uint16_t d, uint16_t s);
//       the halves of a long, low first, returning the half's result (the high half
//       takes its carry or borrow from where the low half left it);
//   static uint32_t whole(m68000_device&, uint32_t d, uint32_t s);
//       both halves at once: the 32-bit result, every member left as low and high
//       leave it;
// where d is the destination operand and s the source.
#pragma once
#include "cpu/m68000/m68000_arith_operand_steps.h"
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_mode_states.h"
#include "cpu/m68000/m68000_rmw_steps.h"

namespace m68k_arith {

// ---- endings of <ea>,Rx ---------------------------------------------------------------
// Byte or word: the operation, the register write (bits 0-7 or 0-15) and the pipeline
// advance, all before the ending's prefetch (label L).
template <class Op, int Size, class Src, class Dest, int L>
struct register_ending {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        open_ending(c);
        {
            constexpr uint32_t m = size_mask(Size);
            uint32_t& r = Dest::get(c);
            Op::template apply<Size>(c, r & m, Src::get(c) & m);
            store_whole(r, (r & ~m) | (c.alu_result & m));
        }
        advance_pipeline(c);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// A long whose high half follows the ending's prefetch (label L): the low half and
// the register's low word before it; the high half (its source word from High), 2
// cycles, the pipeline advance with the high word, and 2 closing cycles after it.
// A high-word source that reads the operand itself (not a value an earlier step works out).
template <class High>
concept reads_its_operand = requires { requires High::reads_operand; };

template <class Op, class Low, class High, class Dest, int L>
struct register_ending_late : ending_read_state<register_ending_late<Op, Low, High, Dest, L>, L, false> {
    M68000_ALWAYS_INLINE static void before(m68000_device& c) {
        open_ending(c);
        uint32_t& r = Dest::get(c);
        store_whole(r, (r & 0xFFFF0000u) | Op::low(c, uint16_t(r), Low::get(c)));
    }
    M68000_ALWAYS_INLINE static bool after(m68000_device& c) {
        c.irc = c.data_in = c.bus_value;
        {
            uint32_t& r = Dest::get(c);
            const uint16_t high = Op::high(c, uint16_t(r >> 16), High::get(c));
            c.cycles -= 2;
            latch_decode(c);
            store_whole(r, (r & 0xFFFF) | (uint32_t(high) << 16));
            c.prefetch_addr = c.pc + 2;
        }
        c.cycles -= 2;  // charged in the closing; no later step reads cycles
        c.end_instruction();
        return true;
    }
    // Both halves at once, where the high source word is the operand's, not one the
    // low half works out.
    M68000_ALWAYS_INLINE static bool whole(m68000_device& c)
        requires reads_its_operand<High>
    {
        open_ending_with_word(c);
        uint32_t& r = Dest::get(c);
        r = Op::whole(c, r, (uint32_t(High::get(c)) << 16) | Low::get(c));
        return close_whole_ending(c, 4);
    }
};

// A long from memory: both halves before the ending's prefetch (label L), the low word
// written before it, the high word (carried in alu_result) in the pipeline advance
// after it, and 2 closing cycles.
template <class Op, class Dest, int L>
struct register_ending_early {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        open_ending(c);
        {
            // Both halves, with no access between them, as one 32-bit operation.
            uint32_t& r = Dest::get(c);
            const uint32_t v = Op::whole(c, r, (uint32_t(c.alu_source) << 16) | c.data_in);
            store_whole(r, (r & 0xFFFF0000u) | (v & 0xFFFF));
        }
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        latch_decode(c);
        {
            uint32_t& r = Dest::get(c);
            store_whole(r, (r & 0xFFFF) | (uint32_t(c.alu_result) << 16));
        }
        c.prefetch_addr = c.pc + 2;
        c.cycles -= 2;
        c.end_instruction();
        M68K_END
    }
};

// ---- endings of Dx,<ea> ----------------------------------------------------------------
// The read-modify-write ending (m68000_rmw_steps.h) on the operand read and Dx: a byte
// or word masked to its size, a long's low half on Dx's low word and its high half
// (the high operand word in alu_temp) on Dx's high word.
template <class Op>
struct with_data_register {
    template <int Size>
    static void apply(m68000_device& c, uint32_t d) {
        constexpr uint32_t m = size_mask(Size);
        Op::template apply<Size>(c, d & m, data_register::get(c) & m);
    }
    static void low(m68000_device& c, uint32_t w) { Op::low(c, uint16_t(w), uint16_t(data_register::get(c))); }
    static void high(m68000_device& c, uint32_t w) {
        Op::high(c, uint16_t(w), uint16_t(data_register::get(c) >> 16));
    }
};

// ---- whole states ----------------------------------------------------------------------
// <ea>,Dx (or Ax) of a byte or word.
template <class Op, mode M, int Size, class Dest = data_register>
struct register_form {
    static constexpr int operand_accesses = source_accesses(M, Size);
    static constexpr int accesses = operand_accesses + 1;
    static constexpr uint8_t highest = highest_label(M, accesses);
    template <bool Resume>
    static bool run(m68000_device& c) {
        using ending = register_ending<Op, Size, low_source<M>, Dest, 2 * operand_accesses + 2>;
        return phase_chain<source_steps<M, Size, 2 * accesses + 2>, ending>::template run<Resume>(c);
    }
};

// <ea>,Dx (or Ax) of a long: the late order for the register and immediate sources,
// the early order for memory.
template <class Op, mode M, class Dest = data_register>
struct register_form_long {
    static constexpr int operand_accesses = source_accesses(M, 4);
    static constexpr int accesses = operand_accesses + 1;
    static constexpr uint8_t highest = highest_label(M, accesses);
    using ending = std::conditional_t<in_memory(M), register_ending_early<Op, Dest, 2 * operand_accesses + 2>,
                                      register_ending_late<Op, low_source<M>, high_source<M>, Dest,
                                                           2 * operand_accesses + 2>>;
    using chain = phase_chain<source_steps<M, 4, 2 * accesses + 2>, ending>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return chain::template run<Resume>(c);
    }
    static bool fast(m68000_device& c)
        requires has_shorter_form<chain>
    {
        return chain::fast(c);
    }
};

// Dx,<ea> of every size.
template <class Op, mode M, int Size>
struct memory_form {
    static constexpr int operand_accesses = source_accesses(M, Size);
    static constexpr int accesses = operand_accesses + (Size == 4 ? 3 : 2);
    static constexpr uint8_t highest = highest_label(M, accesses);
    using ending = rmw_ending<Size, with_data_register<Op>, 2 * operand_accesses + 2>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return phase_chain<source_steps<M, Size, 2 * accesses + 2>, ending>::template run<Resume>(c);
    }
};

// -(Ay),-(Ax) of a byte or word (SBCD, ADDX, SUBX): 2 cycles, Ay lowered and written,
// the destination address from Ax (lowered once more when Ax is Ay) parked in
// prefetch_addr; the source read (label 2) into alu_source, Ax written, the
// destination read (4), the operation, the prefetch (6), the write back (8).
template <class Op, int Size>
struct predecrement_pair {
    static constexpr uint8_t highest = 8;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        c.pc = c.prefetch_addr;
        {
            uint32_t& ay = c.areg(c.opcode);
            ay -= operand_step<Size>(c.opcode);
            c.bus_addr = ay;
        }
        c.prefetch_addr = address_register::get(c) - operand_step<Size>(uint32_t(c.opcode) >> 9);
        M68K_OPERAND_READ(Size, false, 2)
        c.data_in = c.alu_source = c.bus_value;
        c.bus_addr = c.addr_temp = c.prefetch_addr;
        c.ir = c.irc;
        address_register::get(c) = c.prefetch_addr;
        M68K_OPERAND_READ(Size, false, 4)
        c.data_in = c.bus_value;
        c.bus_addr = c.pc;
        c.prefetch_addr = c.addr_temp;
        {
            constexpr uint32_t m = size_mask(Size);
            Op::template apply<Size>(c, c.data_in & m, c.alu_source & m);
        }
        M68K_PROGRAM_READ(6)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        latch_decode(c);
        c.data_out = out_word<Size>(c.alu_result);
        c.prefetch_addr = c.pc + 2;
        M68K_OPERAND_WRITE(Size, 8)
        c.end_instruction();
        M68K_END
    }
};

// ---- registration ----------------------------------------------------------------------
template <class Body>
void add_state(m68000_handler_sink& s, uint16_t state) {
    s.add<Body>(state, Body::highest);
}

}  // namespace m68k_arith
