// ASL, ASR, LSL, LSR, ROL, ROR, ROXL and ROXR of a word in memory by one bit: the
// address steps and the read of the seven memory modes, then the modify-write stage
// with one step of the operation (all five flags, ROL and ROR leaving sr's X alone).
#include "cpu/m68000/m68000_logic_steps.h"

// A named namespace, not an anonymous one: GCC gives instantiations whose template
// template arguments come from an anonymous namespace weak global names, so equal
// names in two families would be merged by the linker.
namespace m68k_shift_memory_ops {

using namespace m68k_logic;
namespace alu = m68k_logic_alu;
using alu::shift_op;

template <shift_op Op>
struct one_bit {
    template <int Size>
    static void apply(m68000_device& c, uint32_t w) {
        static_assert(Size == 2, "memory shifts move a word");
        const alu::shift_result r = alu::shift<Op, 2>(w, 1, (c.sr >> 4) & 1);
        c.alu_result = uint16_t(r.value);
        c.alu_flags = r.flags;
        c.sr = alu::shift_transfer<Op>(c.sr, r.flags);
    }
};

template <shift_op Op>
struct forms {
    template <src_mode M>
    using form = memory_destination<M, 2, one_bit<Op>>;
};

template <shift_op Op>
void add_operation(m68000_handler_sink& s, uint16_t first) {
    add_mode_states<forms<Op>::template form>(s, first, mode_lists::alterable_memory{});
}

static_assert(state_asr_w_absl == state_asr_w_ind + 6 && state_lsl_w_ind == state_asl_w_ind + 14 &&
                  state_rol_w_absl == state_roxr_w_ind + 27,
              "the memory shift states of an operation lie together, by mode");

}  // namespace m68k_shift_memory_ops

using namespace m68k_shift_memory_ops;

void m68000_handlers_shift_memory(m68000_handler_sink& s) {
    add_operation<shift_op::asr>(s, state_asr_w_ind);
    add_operation<shift_op::asl>(s, state_asl_w_ind);
    add_operation<shift_op::lsr>(s, state_lsr_w_ind);
    add_operation<shift_op::lsl>(s, state_lsl_w_ind);
    add_operation<shift_op::roxr>(s, state_roxr_w_ind);
    add_operation<shift_op::roxl>(s, state_roxl_w_ind);
    add_operation<shift_op::ror>(s, state_ror_w_ind);
    add_operation<shift_op::rol>(s, state_rol_w_ind);
}
