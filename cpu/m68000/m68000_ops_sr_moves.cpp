// MOVE from SR, MOVE to CCR and MOVE to SR.
//
// MOVE from SR stores the whole status word; its memory forms read the destination
// before they write it. MOVE to CCR and MOVE to SR load the status register from a
// word source, then read the next instruction's first word again (the refill)
// before the ending's own prefetch. MOVE to SR is privileged (the check is the first
// step: in user mode no access is made and no cycle charged), keeps only the
// implemented bits, selects the stack pointer the new S bit names and recomputes
// the pending interrupt, so an interrupt the new mask lets through is taken before
// the next instruction.
#include "cpu/m68000/m68000_unary_steps.h"

namespace {

using namespace m68k_unary;
namespace alu = m68k_unary_alu;

// ---- MOVE from SR ------------------------------------------------------------------------
// In the memory forms the read-modify-write frame with the status word as the
// result: alu_result := sr, alu_flags its test (N from the T bit), sr unchanged.
struct move_from_sr_op : standard_incidentals {
    template <int Size>
    static void apply(m68000_device& c, uint32_t) {
        c.opcode_constant = c.sr;
        c.alu_result = c.sr;
        c.alu_flags = alu::test<2>(c.sr, c.sr);
    }
};

// SR,Dn: the register takes the word before the prefetch; E2 after it, then 2
// closing cycles. alu_flags and alu_result keep what the previous instruction left.
struct move_from_sr_register {
    static constexpr int accesses = 1;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        load_instruction_register(c, c.prefetch_addr);
        c.opcode_constant = c.sr;
        store_whole(operand_dreg(c), (operand_dreg(c) & 0xFFFF0000u) | c.sr);
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        latch_decode(c);
        c.prefetch_addr = c.pc + 2;
        c.cycles -= 2;
        c.end_instruction();
        M68K_END
    }
};

template <mode M, int Size>
using move_from_sr_form =
    std::conditional_t<M == mode::dn, move_from_sr_register, rmw_memory<M, 2, move_from_sr_op>>;

// ---- MOVE to CCR and MOVE to SR ----------------------------------------------------------
// MOVE to CCR: bits 0-4 of the source become the flags; T, S and the mask stay and
// bits 5-7, 11, 12 and 14 clear. 4 internal cycles.
struct ccr_load : standard_incidentals {
    static constexpr bool privileged = false;
    static void load(m68000_device& c, uint16_t s) {
        c.sr = uint16_t((c.sr & 0xA700) | (s & 0x001F));
        c.alu_flags = c.sr;
        c.cycles -= 4;
    }
};

// MOVE to SR: the implemented bits of the source, then the stack pointer and the
// pending interrupt follow the new word; 2 internal cycles on each side. Its test of
// data_in puts X and C together.
struct sr_load : carry_with_x_incidentals {
    static constexpr bool privileged = true;
    static void load(m68000_device& c, uint16_t s) {
        c.cycles -= 2;
        c.set_sr(uint16_t(s & 0xA71F));
        c.alu_flags = c.sr;
        c.cycles -= 2;
    }
};

template <class Op>
struct privilege_check {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (Op::privileged && !c.privileged()) return false;
        M68K_END
    }
};

// Where the source word comes from.
struct source_read {
    static uint16_t get(const m68000_device& c) { return c.data_in; }
};
struct source_register {
    static uint16_t get(const m68000_device& c) { return uint16_t(c.regs[c.opcode & 7]); }
};
struct source_immediate {
    static uint16_t get(const m68000_device& c) { return uint16_t(c.data_temp); }
};

// The load, the refill of the next instruction's first word (label L) and the
// ending's prefetch (label L + 2).
template <class Op, class Source, int L>
struct status_load_end {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.alu_aux = c.opcode_constant = c.data_in;
        Op::load(c, Source::get(c));
        c.bus_addr = c.pc = c.prefetch_addr - 2;
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        M68K_PREFETCH(L + 2)
        c.end_instruction();
        M68K_END
    }
};

template <mode M, class Op>
struct status_load {
    static constexpr int ext = extension_words(M);
    static constexpr int accesses = ext + 3;
    using address = address_steps<M, 2, Op, 0, 2 * accesses + 2>;
    using read = operand_read<M, 2, 2 * ext + 2>;
    using end = status_load_end<Op, source_read, 2 * ext + 4>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return privilege_check<Op>::template run<Resume>(c) && address::template run<Resume>(c) &&
               read::template run<Resume>(c) && end::template run<Resume>(c);
    }
};

template <class Op>
struct status_load<mode::dn, Op> {
    static constexpr int accesses = 2;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return privilege_check<Op>::template run<Resume>(c) &&
               status_load_end<Op, source_register, 2>::template run<Resume>(c);
    }
};

template <class Op>
struct status_load<mode::imm, Op> {
    static constexpr int accesses = 3;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return privilege_check<Op>::template run<Resume>(c) &&
               address_steps<mode::imm, 2, Op, 0, 0>::template run<Resume>(c) &&
               status_load_end<Op, source_immediate, 4>::template run<Resume>(c);
    }
};

template <class Op>
struct status_loads {
    template <mode M>
    using form = status_load<M, Op>;
};

static_assert(state_move_w_sr_absl == state_move_w_sr_dn + 7 && state_move_w_imm_ccr == state_move_w_dn_ccr + 10 &&
              state_move_w_imm_sr == state_move_w_dn_sr + 10,
              "the status-register moves lie in the list by mode");

}  // namespace

void m68000_handlers_sr_moves(m68000_handler_sink& s) {
    add_mode_states<move_from_sr_form, 2>(s, state_move_w_sr_dn, mode_lists::data_alterable{});
    add_mode_states<status_loads<ccr_load>::form>(s, state_move_w_dn_ccr, mode_lists::data{});
    add_mode_states<status_loads<sr_load>::form>(s, state_move_w_dn_sr, mode_lists::data{});
}
