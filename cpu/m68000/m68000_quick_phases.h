// The steps of ADDQ and SUBQ as phases: the arithmetic steps with their transfers
// into sr, the address phases of the seven alterable memory modes and the operation
// of the read-modify-write ending (the reads and the ending themselves are the shared
// ones of m68000_address_steps.h and m68000_rmw_steps.h).
//
// Every state takes its quick value q from opcode_constant (the previous ending
// derived it from the opcode) and copies it, sign-extended, into data_temp. The
// memory forms read the operand, make the operation (a long: its low half), prefetch
// the word after the next opcode with the operand address parked in prefetch_addr,
// then write the result back (a long: the high half after the prefetch, the low word
// written first); the interrupt is sampled before the last write.
//
// Labels: the k-th access of a state stores 2k; the program read behind the index
// word of (d8,An,Xi) stores `LI` (2n + 2 for a state of n accesses) instead when the
// index word selects a long index.
#pragma once
#include <type_traits>

#include "cpu/m68000/m68000_address_steps.h"
#include "cpu/m68000/m68000_mode_states.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_quick_alu.h"
#include "cpu/m68000/m68000_rmw_steps.h"

namespace m68k_quick {

using mode = ea_mode;
namespace alu = m68k_quick_alu;

// The address register of the opcode's register field (A7 the active stack pointer).
inline uint32_t& address_register(m68000_device& c) { return c.areg(c.opcode); }
inline uint32_t& data_register(m68000_device& c) { return c.regs[c.opcode & 7]; }

// The quick value as the states keep it: q sign-extended into data_temp.
inline void latch_quick(m68000_device& c) { c.data_temp = m68k_alu::sign_extend_word(c.opcode_constant); }

// The add or subtract of q on a byte or word: alu_result and alu_flags, then all five
// flags into sr.
template <bool Sub, int Size>
inline void operate(m68000_device& c, uint32_t d) {
    const alu::step r = alu::low<Sub, Size>(d, c.opcode_constant);
    c.alu_result = r.value;
    c.alu_flags = r.flags;
    c.sr = alu::transfer_xnzvc(c.sr, r.flags);
}
// A long's high half on `h` with the upper half of data_temp and the carry in
// alu_flags; `Flags` false for an address register, which takes no condition codes.
template <bool Sub, bool Flags>
inline void operate_high(m68000_device& c, uint32_t h) {
    const alu::step r = alu::high<Sub>(h, c.data_temp >> 16, c.alu_flags);
    c.alu_result = r.value;
    c.alu_flags = r.flags;
    if (Flags) c.sr = alu::transfer_xnvc_keep_z(c.sr, r.flags);
}

// ---- memory address phases -----------------------------------------------------------------
// The shared address steps (m68000_address_steps.h), but for the byte and word (An)+
// and -(An), which leave prefetch_addr where it stands and move pc only in the word
// -(An) form (what an address error of its read stacks).
template <mode M, int Size>
struct short_register_address {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (M == mode::predec) {
            if (Size == 2) c.pc = c.prefetch_addr;
            c.cycles -= 2;
            address_register(c) -= operand_step<Size>(c.opcode);
        }
        c.bus_addr = address_register(c);
        c.addr_temp = c.bus_addr;
        if (M == mode::postinc) address_register(c) += operand_step<Size>(c.opcode);
        M68K_END
    }
};
template <mode M, int Size, int LI>
using address_phase = std::conditional_t<(M == mode::postinc || M == mode::predec) && Size != 4,
                                         short_register_address<M, Size>, m68k_ea::address_steps<M, Size, 0, LI>>;

using m68k_ea::operand_read;

// ---- the read-modify-write ending ---------------------------------------------------------------
// The operation of ADDQ/SUBQ as the shared ending (m68000_rmw_steps.h) takes it: q
// latched into data_temp, then the byte or word, or a long's low half (its flags into
// sr), before the prefetch; a long's high half after it.
template <bool Sub>
struct memory_operation {
    template <int Size>
    static void apply(m68000_device& c, uint32_t d) {
        latch_quick(c);
        operate<Sub, Size>(c, d);
    }
    static void low(m68000_device& c, uint32_t w) { apply<2>(c, w); }
    static void high(m68000_device& c, uint32_t h) { operate_high<Sub, true>(c, h); }
};

}  // namespace m68k_quick
