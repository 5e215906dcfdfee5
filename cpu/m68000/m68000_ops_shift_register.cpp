// ASL, ASR, LSL, LSR, ROL, ROR, ROXL and ROXR on a data register, by an immediate
// count (1-8) or by a count register taken modulo 64. The state tests the operand
// and makes its prefetch first; the shift steps follow in one piece, 2 cycles each,
// with no split point among them.
#include "cpu/m68000/m68000_logic_steps.h"

// A named namespace, not an anonymous one: GCC gives instantiations whose template
// template arguments come from an anonymous namespace weak global names, so equal
// names in two families would be merged by the linker.
namespace m68k_shift_register_ops {

using namespace m68k_logic;
namespace alu = m68k_logic_alu;
using alu::shift_op;

template <shift_op Op, int Size, bool CountRegister>
struct shift_register {
    static constexpr uint8_t label = 2;
    // The test and the step results are taken at the byte, or the word for .W and .L.
    static constexpr int tested = Size == 1 ? 1 : 2;

    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        open_ending(c);
        {
            // The count: bits 0-5 of Dx, or the opcode's 1-8. The counter in
            // prefetch_addr is the count's low word sign-extended, minus 1; a count of
            // 0 skips the steps (micro_cond).
            const uint32_t count = CountRegister ? dx_register(c) : c.opcode_constant;
            const uint32_t dy = dy_register(c);
            c.micro_cond = (count & 63) == 0 ? 1 : 0;
            c.alu_temp = uint16_t(dy >> 16);
            c.prefetch_addr = sext16(count) - 1;
            c.alu_flags = alu::shift_pretest<Op, tested>(dy, c.sr);
            c.alu_result = uint16_t(dy);
            c.sr = alu::transfer_nzvc(c.sr, c.alu_flags);
        }
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        if (c.micro_cond == 0) {
            // The counter gives the number of steps: bits 0-5 + 1 (1 to 64, always the
            // count modulo 64 in a state the core runs).
            const uint32_t steps = (c.prefetch_addr & 63) + 1;
            const uint32_t v = Size == 4 ? (uint32_t(c.alu_temp) << 16) | c.alu_result : c.alu_result;
            const alu::shift_result r = alu::shift<Op, Size>(v, steps, (c.sr >> 4) & 1);
            c.cycles -= int32_t(2 * steps);
            c.prefetch_addr -= steps - 1;
            c.alu_result = uint16_t(r.value);
            if (Size == 4) c.alu_temp = uint16_t(r.value >> 16);
            c.alu_flags = r.flags;
            c.sr = alu::shift_transfer<Op>(c.sr, r.flags);
        }
        c.micro_cond = 1;
        {
            uint32_t& dy = dy_register(c);
            if (Size == 4) {
                c.alu_source = c.alu_temp;
                dy = (uint32_t(c.alu_temp) << 16) | c.alu_result;
                c.cycles -= 2;
            } else {
                constexpr uint32_t m = m68k_alu::mask<Size>();
                store_whole(dy, (dy & ~m) | (c.alu_result & m));
            }
        }
        advance_pipeline(c);
        if (Size == 4) {
            // The final fix: N from the high word, Z kept only when the high word is 0
            // too, so that a count of 0 gives N and Z of all 32 bits.
            const uint16_t x = uint16_t(c.sr & flag_x);
            const uint16_t f = uint16_t((alu::rotates_through_x(Op) && x ? 0x11 : x) | m68k_alu::nz<2>(c.alu_temp));
            c.alu_flags = f;
            c.alu_result = c.alu_temp;
            c.sr = uint16_t((c.sr & 0xFFF3) | (c.sr & f & flag_z) | (f & flag_n));
        }
        c.cycles -= 2;
        c.end_instruction();
        M68K_END
    }
};

// The eight states of one operation pair and size in the list's order: the right (or
// left) operations ASx, LSx, ROXx, ROx by an immediate count, then by a register.
template <shift_op A, shift_op L, shift_op X, shift_op R, int Size>
void add_group(m68000_handler_sink& s, uint16_t first) {
    s.add<shift_register<A, Size, false>>(first, 2);
    s.add<shift_register<L, Size, false>>(uint16_t(first + 1), 2);
    s.add<shift_register<X, Size, false>>(uint16_t(first + 2), 2);
    s.add<shift_register<R, Size, false>>(uint16_t(first + 3), 2);
    s.add<shift_register<A, Size, true>>(uint16_t(first + 4), 2);
    s.add<shift_register<L, Size, true>>(uint16_t(first + 5), 2);
    s.add<shift_register<X, Size, true>>(uint16_t(first + 6), 2);
    s.add<shift_register<R, Size, true>>(uint16_t(first + 7), 2);
}

static_assert(state_ror_l_dn_dn == state_asr_b_quick_dn + 23 && state_rol_l_dn_dn == state_asl_b_quick_dn + 23 &&
                  state_asr_w_quick_dn == state_asr_b_quick_dn + 8 && state_roxl_b_dn_dn == state_asl_b_quick_dn + 6,
              "the register shift states lie by direction, size, count source and operation");

}  // namespace m68k_shift_register_ops

using namespace m68k_shift_register_ops;

void m68000_handlers_shift_register(m68000_handler_sink& s) {
    using o = shift_op;
    add_group<o::asr, o::lsr, o::roxr, o::ror, 1>(s, state_asr_b_quick_dn);
    add_group<o::asr, o::lsr, o::roxr, o::ror, 2>(s, uint16_t(state_asr_b_quick_dn + 8));
    add_group<o::asr, o::lsr, o::roxr, o::ror, 4>(s, uint16_t(state_asr_b_quick_dn + 16));
    add_group<o::asl, o::lsl, o::roxl, o::rol, 1>(s, state_asl_b_quick_dn);
    add_group<o::asl, o::lsl, o::roxl, o::rol, 2>(s, uint16_t(state_asl_b_quick_dn + 8));
    add_group<o::asl, o::lsl, o::roxl, o::rol, 4>(s, uint16_t(state_asl_b_quick_dn + 16));
}
