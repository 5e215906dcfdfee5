// BTST: one bit of the destination reported in Z (set when the bit is 0), with the
// bit number in a data register or in an immediate word; a data register is tested
// as 32 bits, memory and an immediate destination as one byte. The operand is only
// read, in every memory mode including the PC-relative ones.
#include "cpu/m68000/m68000_bit_phases.h"
#include "cpu/m68000/m68000_ending_steps.h"

namespace {

using namespace m68k_bit;

// BTST.L on Dn: the prefetch, then the sample and the test of the half that bit 4 of
// the bit number chooses, then 2 closing cycles.
template <bool Immediate>
struct test_register {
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
        M68K_PROGRAM_READ(2 * accesses)
        c.irc = c.data_in = c.bus_value;
        latch_decode(c);
        test_half(c, c.micro_cond ? uint16_t(data_register(c) >> 16) : c.alu_source);
        c.cycles -= 2;
        c.end_instruction();
        M68K_END
    }
};

// BTST Dx,#imm: the immediate destination word is kept in the high half of addr_temp
// and in both halves of data_temp while the next two words are read; the test of its
// low byte and the sample come after the second read, then 2 closing cycles.
struct test_immediate_destination {
    static constexpr int accesses = 2;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.prefetch_addr;
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(c.data_in) << 16));
        store_whole(c.data_temp, (c.data_temp & 0xFFFF0000u) | c.data_in);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        open_ending(c);
        latch_bit_number<register_bit_number>(c);
        c.data_temp = (c.addr_temp & 0xFFFF0000u) | (c.data_temp & 0xFFFF);
        c.micro_cond = register_bit_number::get(c) & 0x10;
        c.alu_source = uint16_t(c.data_temp);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(4)
        c.irc = c.data_in = c.bus_value;
        latch_decode(c);
        // The same word either way: the copy in data_temp's high half or alu_source.
        test_byte(c, c.micro_cond ? uint16_t(c.data_temp >> 16) : c.alu_source);
        c.cycles -= 2;
        c.end_instruction();
        M68K_END
    }
};

template <class Body>
void add_bit_form(m68000_handler_sink& s, uint16_t state, mode m) {
    s.add<Body>(state, highest_label(m, Body::accesses));
}
template <bool Immediate>
struct test_forms {
    template <mode M>
    using memory = memory_form<Immediate, M, 1, test_ending>;
};

static_assert(state_btst_b_dn_ind == state_btst_l_dn_dn + 2 && state_btst_b_dn_pcindex == state_btst_b_dn_ind + 8 &&
                  state_btst_b_dn_imm == state_btst_b_dn_pcindex + 1 &&
                  state_btst_b_imm_ind == state_btst_l_imm_dn + 1 &&
                  state_btst_b_imm_pcindex == state_btst_b_imm_ind + 8,
              "the bit-test states lie in the list by mode");

}  // namespace

void m68000_handlers_bit_test(m68000_handler_sink& s) {
    add_bit_form<test_register<false>>(s, state_btst_l_dn_dn, mode::dn);
    add_mode_states<test_forms<false>::memory>(s, state_btst_b_dn_ind, mode_lists::memory{});
    add_bit_form<test_immediate_destination>(s, state_btst_b_dn_imm, mode::imm);
    add_bit_form<test_register<true>>(s, state_btst_l_imm_dn, mode::dn);
    add_mode_states<test_forms<true>::memory>(s, state_btst_b_imm_ind, mode_lists::memory{});
}
