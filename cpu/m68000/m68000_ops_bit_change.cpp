// BCHG, BCLR and BSET: the bit tested into Z as BTST does, then inverted, cleared or
// set. A data register is changed as 32 bits, one 16-bit half at a time (BCLR costs
// 2 cycles more); a memory byte is read, changed and written back (always, even
// unchanged) in the seven alterable memory modes. The bit number comes from a data
// register or an immediate word.
#include "cpu/m68000/m68000_bit_phases.h"
#include "cpu/m68000/m68000_ending_steps.h"

namespace {

using namespace m68k_bit;

// BCHG.L, BCLR.L, BSET.L on Dn: before the prefetch the low word with the bit flipped
// (BCHG) or set (BCLR, BSET) in alu_result; after it the sample and the change of the
// half that bit 4 of the bit number chooses (BCLR clears the low word's bit by
// flipping the set one back; the high half is changed from the register itself), the
// test of the old half, and 2 closing cycles. BCLR spends 2 cycles more.
template <change Op, bool Immediate>
struct change_register {
    static constexpr int accesses = Immediate ? 2 : 1;
    template <bool Resume>
    static bool run(m68000_device& c) {
        if (Immediate && !bit_number_phase::run<Resume>(c)) return false;
        return body<Resume>(c);
    }
    template <bool Resume>
    static bool body(m68000_device& c) {
        M68K_BEGIN
        register_form_setup<bit_number_source<Immediate>>(c);
        c.alu_result = alu::changed(Op == change::flip ? change::flip : change::set, c.alu_source,
                                    alu::half_mask(c.byte_latch));
        M68K_PROGRAM_READ(2 * accesses)
        c.irc = c.data_in = c.bus_value;
        if (c.micro_cond == 0) {
            if (Op == change::clear) c.cycles -= 2;
            latch_decode(c);
            {
                const uint16_t low = Op == change::clear ? uint16_t(c.alu_result ^ alu::half_mask(c.byte_latch))
                                                         : c.alu_result;
                uint32_t& d = data_register(c);
                store_whole(d, (d & 0xFFFF0000u) | low);
            }
        } else {
            c.alu_source = uint16_t(data_register(c) >> 16);
            c.cycles -= Op == change::clear ? 4 : 2;
            latch_decode(c);
            uint32_t& d = data_register(c);
            store_whole(d, (d & 0xFFFF) | (uint32_t(alu::changed(Op, c.alu_source, alu::half_mask(c.byte_latch))) << 16));
        }
        test_half(c, c.alu_source);
        c.cycles -= 2;
        c.end_instruction();
        M68K_END
    }
};

template <change Op, bool Immediate>
struct change_forms {
    template <mode M>
    using memory = memory_form<Immediate, M, 2, change_ending_of<Op>::template type>;
};

// One instruction with one bit-number source: the Dn form, then the seven memory
// modes from the state of (An).
template <change Op, bool Immediate>
void add_change(m68000_handler_sink& s, uint16_t dn, uint16_t first) {
    using body = change_register<Op, Immediate>;
    s.add<body>(dn, highest_label_of<body, mode::dn>());
    add_mode_states<change_forms<Op, Immediate>::template memory>(s, first, mode_lists::alterable_memory{});
}

static_assert(state_bchg_b_dn_absl == state_bchg_b_dn_ind + 6 && state_bclr_b_dn_absl == state_bclr_b_dn_ind + 6 &&
                  state_bset_b_dn_absl == state_bset_b_dn_ind + 6 &&
                  state_bchg_b_imm_absl == state_bchg_b_imm_ind + 6 &&
                  state_bclr_b_imm_absl == state_bclr_b_imm_ind + 6 &&
                  state_bset_b_imm_absl == state_bset_b_imm_ind + 6,
              "the bit-change states lie in the list by mode");

}  // namespace

void m68000_handlers_bit_change(m68000_handler_sink& s) {
    add_change<change::flip, false>(s, state_bchg_l_dn_dn, state_bchg_b_dn_ind);
    add_change<change::clear, false>(s, state_bclr_l_dn_dn, state_bclr_b_dn_ind);
    add_change<change::set, false>(s, state_bset_l_dn_dn, state_bset_b_dn_ind);
    add_change<change::flip, true>(s, state_bchg_l_imm_dn, state_bchg_b_imm_ind);
    add_change<change::clear, true>(s, state_bclr_l_imm_dn, state_bclr_b_imm_ind);
    add_change<change::set, true>(s, state_bset_l_imm_dn, state_bset_b_imm_ind);
}
