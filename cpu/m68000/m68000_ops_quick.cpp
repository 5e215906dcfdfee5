// ADDQ and SUBQ: the quick value 1-8 added to or subtracted from a data register
// (byte, word, long), an address register (word and long alike: all 32 bits, no
// condition codes) or a byte, word or long in the seven alterable memory modes.
#include <type_traits>

#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_quick_phases.h"

namespace {

using namespace m68k_quick;

// ---- register forms -----------------------------------------------------------------------
// ADDQ.B/W and SUBQ.B/W on Dn: the register and sr are final before the one prefetch.
template <bool Sub, int Size>
struct data_register_form {
    static constexpr int accesses = 1;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        open_ending(c);
        latch_quick(c);
        {
            uint32_t& d = data_register(c);
            operate<Sub, Size>(c, d);
            latch_decode(c);
            const uint32_t keep = Size == 1 ? 0xFFFFFF00u : 0xFFFF0000u;
            store_whole(d, (d & keep) | (c.alu_result & ~keep));
        }
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// ADDQ.L and SUBQ.L on Dn, and ADDQ.W/L and SUBQ.W/L on An (always all 32 bits, no
// condition codes): the low word before the prefetch, the high word after it with
// the low half's carry, then 2 + 2 internal cycles around the ending's sample.
template <bool Sub, bool Address>
struct long_register_form : ending_read_state<long_register_form<Sub, Address>, 2, false> {
    static constexpr int accesses = 1;
    static uint32_t& target(m68000_device& c) { return Address ? address_register(c) : data_register(c); }
    M68000_ALWAYS_INLINE static void before(m68000_device& c) {
        open_ending(c);
        latch_quick(c);
        uint32_t& r = target(c);
        const alu::step lo = alu::low<Sub, 2>(r, c.opcode_constant);
        c.alu_result = lo.value;
        c.alu_flags = lo.flags;
        if (!Address) c.sr = alu::transfer_xnzvc(c.sr, lo.flags);
        store_whole(r, (r & 0xFFFF0000u) | lo.value);
    }
    M68000_ALWAYS_INLINE static bool after(m68000_device& c) {
        c.irc = c.data_in = c.bus_value;
        {
            uint32_t& r = target(c);
            operate_high<Sub, !Address>(c, r >> 16);
            c.cycles -= 2;
            latch_decode(c);
            store_whole(r, (r & 0xFFFF) | (uint32_t(c.alu_result) << 16));
        }
        c.prefetch_addr = c.pc + 2;
        // The ending's own 2 cycles come after the opcode constant and before the next
        // state is chosen; neither step reads cycles, so they are charged here.
        c.cycles -= 2;
        c.end_instruction();
        return true;
    }
    // Both halves from one 32-bit operation (the quick value's high half is 0).
    M68000_ALWAYS_INLINE static bool whole(m68000_device& c) {
        open_ending(c);
        latch_quick(c);
        c.irc = c.data_in = c.bus_value;
        uint32_t& r = target(c);
        const m68k_alu::result w = Sub ? m68k_alu::sub<4>(c.data_temp, r) : m68k_alu::add<4>(c.data_temp, r);
        c.alu_result = uint16_t(w.value >> 16);
        c.alu_flags = m68k_alu::high_half_flags(w);
        if (!Address) c.sr = alu::transfer_xnzvc(c.sr, w.flags);
        r = w.value;
        return close_whole_ending(c, 4);
    }
};

// A whole memory state: address phase, operand read(s), tail, labelled in access order.
template <bool Sub, mode M, int Size>
struct memory_form {
    static constexpr int ext = extension_words(M);
    static constexpr int accesses = ext + (Size == 4 ? 5 : 3);
    static constexpr int first_read = 2 * ext + 2;
    using address = address_phase<M, Size, 2 * accesses + 2>;
    using read = operand_read<M, Size, first_read>;
    using tail = rmw_ending<Size, memory_operation<Sub>, first_read + (Size == 4 ? 4 : 2)>;
    template <bool Resume>
    static bool run(m68000_device& c) {
        return address::template run<Resume>(c) && read::template run<Resume>(c) && tail::template run<Resume>(c);
    }
};

template <class Body>
void add_register_form(m68000_handler_sink& s, uint16_t state) {
    s.add<Body>(state, highest_label_of<Body, mode::dn>());
}
template <bool Sub>
struct memory_forms {
    template <mode M, int Size>
    using form = memory_form<Sub, M, Size>;
};

// ADDQ (Sub false) or SUBQ: the states of one operation from its byte Dn form on;
// the seven memory modes of a size follow its register forms.
template <bool Sub>
void add_operation(m68000_handler_sink& s, uint16_t b_dn, uint16_t w_dn, uint16_t l_dn) {
    using memory = memory_forms<Sub>;
    add_register_form<data_register_form<Sub, 1>>(s, b_dn);
    add_mode_states<memory::template form, 1>(s, uint16_t(b_dn + 1), mode_lists::alterable_memory{});
    add_register_form<data_register_form<Sub, 2>>(s, w_dn);
    add_register_form<long_register_form<Sub, true>>(s, uint16_t(w_dn + 1));
    add_mode_states<memory::template form, 2>(s, uint16_t(w_dn + 2), mode_lists::alterable_memory{});
    add_register_form<long_register_form<Sub, false>>(s, l_dn);
    add_register_form<long_register_form<Sub, true>>(s, uint16_t(l_dn + 1));
    add_mode_states<memory::template form, 4>(s, uint16_t(l_dn + 2), mode_lists::alterable_memory{});
}

static_assert(state_addq_b_quick_absl == state_addq_b_quick_dn + 7 &&
                  state_addq_w_quick_an == state_addq_w_quick_dn + 1 &&
                  state_addq_w_quick_absl == state_addq_w_quick_dn + 8 &&
                  state_addq_l_quick_an == state_addq_l_quick_dn + 1 &&
                  state_addq_l_quick_absl == state_addq_l_quick_dn + 8 &&
                  state_subq_b_quick_absl == state_subq_b_quick_dn + 7 &&
                  state_subq_w_quick_absl == state_subq_w_quick_dn + 8 &&
                  state_subq_l_quick_absl == state_subq_l_quick_dn + 8,
              "the quick states lie in the list by size: Dn, An (word and long), then the memory modes");

}  // namespace

void m68000_handlers_quick(m68000_handler_sink& s) {
    add_operation<false>(s, state_addq_b_quick_dn, state_addq_w_quick_dn, state_addq_l_quick_dn);
    add_operation<true>(s, state_subq_b_quick_dn, state_subq_w_quick_dn, state_subq_l_quick_dn);
}
