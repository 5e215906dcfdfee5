// MULU.W and MULS.W <ea>,Dx: the low word of Dx times a source word into all of Dx,
// by the shift-and-add loop of 2-cycle steps (Booth recoding for MULS), so that the
// time depends on the multiplier's bits; the loop's outcome is taken from its closed
// form (m68000_logic_alu.h). The loop runs after the state's last access
// with no split point: once the final prefetch has passed, the whole loop and the
// ending are charged in that call.
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_logic_steps.h"

// A named namespace, not an anonymous one: GCC gives instantiations whose template
// template arguments come from an anonymous namespace weak global names, so equal
// names in two families would be merged by the linker.
namespace m68k_multiply_ops {

using namespace m68k_logic;
namespace alu = m68k_logic_alu;

// The set-up (multiplicand, multiplier and pair; sr showing Z; Dx's low word
// cleared), the final prefetch (label L), the loop and the ending.
template <bool Signed>
struct multiply_closing {
    template <src_mode M, int L>
    struct type {
        // The set-up behind the source word: multiplicand, multiplier and pair; sr
        // showing Z; Dx's low word cleared; the counter (15, from the ending's opcode
        // constant) in prefetch_addr.
        M68000_ALWAYS_INLINE static void set_up(m68000_device& c) {
            c.bus_addr = c.prefetch_addr;
            c.ir = c.irc;
            uint32_t& dx = dx_register(c);
            c.alu_source = uint16_t(dx);
            c.alu_temp = uint16_t(source_operand<M, 2>(c));
            c.addr_temp = c.prefetch_addr;
            c.prefetch_addr = sext16(c.opcode_constant);
            c.alu_flags = uint16_t((c.sr & flag_x) | flag_z);
            c.alu_result = 0;
            c.sr = uint16_t((c.sr & 0xFFF0) | flag_z);
            c.micro_cond = c.alu_temp & 1u;
            dx &= 0xFFFF0000u;
        }
        // Behind the final prefetch: the loop's outcome r, the product into Dx, the
        // ending.
        M68000_ALWAYS_INLINE static bool finish(m68000_device& c, const alu::multiply_loop_result& r) {
            c.cycles -= int32_t(r.cycles);
            c.alu_result = r.p;
            c.alu_temp = r.q;
            c.sr = r.sr;
            c.micro_cond = 0;
            latch_decode(c);
            c.pc = c.addr_temp;
            dx_register(c) = (uint32_t(r.p) << 16) | r.q;
            c.prefetch_addr = c.addr_temp + 2;
            c.alu_flags = uint16_t((c.sr & flag_x) | (r.p == 0 ? flag_z : (r.p & 0x8000) ? flag_n : 0));
            c.sr = alu::merge_high(c.sr, c.alu_flags);
            c.cycles -= 2;
            c.end_instruction();
            return true;
        }
        template <bool Resume>
        static bool run(m68000_device& c) {
            M68K_BEGIN
            take_source_word<M>(c);
            set_up(c);
            M68K_PROGRAM_READ(L)
            c.irc = c.data_in = c.bus_value;
            {
                // From the set-up above the loop's outcome has a closed form: the
                // product from host arithmetic, 2 cycles for each of the 16 passes and
                // each operation step, and the flags of the whole product. Members that
                // a loaded state block set otherwise run the loop itself.
                const bool as_set_up = !m68000_step_by_step && c.prefetch_addr == 15 && c.alu_result == 0 && (c.sr & flag_z) &&
                                       (c.alu_flags & 0x0B) == 0 && c.micro_cond == (c.alu_temp & 1u);
                return finish(c, as_set_up ? alu::multiply_closed<Signed>(c.alu_temp, c.alu_source, c.sr)
                                           : alu::multiply_loop<Signed>(c.alu_result, c.alu_temp, c.alu_source,
                                                                        c.prefetch_addr, c.micro_cond != 0,
                                                                        c.alu_flags, c.sr));
            }
            M68K_END
        }
        // The shorter form: the prefetch ahead of the set-up (program_read_first), and
        // the closed form, which the set-up just made valid.
        static bool fast(m68000_device& c) {
            take_source_word<M>(c);
            return program_read_first<type, L>(c, c.prefetch_addr, set_up, [](m68000_device& c) {
                set_up(c);
                c.irc = c.data_in = c.bus_value;
                return finish(c, alu::multiply_closed<Signed>(c.alu_temp, c.alu_source, c.sr));
            });
        }
    };
};

template <src_mode M>
using mulu = read_form<M, 2, dx_latch, multiply_closing<false>::type>;
template <src_mode M>
using muls = read_form<M, 2, dx_latch, multiply_closing<true>::type>;

static_assert(state_mulu_w_imm_dn == state_mulu_w_dn_dn + 10 && state_muls_w_imm_dn == state_muls_w_dn_dn + 10,
              "the multiply states lie in the list by source mode");

}  // namespace m68k_multiply_ops

using namespace m68k_multiply_ops;

void m68000_handlers_multiply(m68000_handler_sink& s) {
    add_mode_states<mulu>(s, state_mulu_w_dn_dn, mode_lists::data{});
    add_mode_states<muls>(s, state_muls_w_dn_dn, mode_lists::data{});
}
