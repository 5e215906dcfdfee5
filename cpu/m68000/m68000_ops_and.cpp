// AND <ea>,Dx and AND Dx,<ea>: the bitwise AND into a data register or into memory;
// N and Z from the result, V and C cleared, X kept. A long is two word steps, the low
// half first, whose flags merge into those of the 32-bit result.
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_logic_steps.h"

// A named namespace, not an anonymous one: GCC gives instantiations whose template
// template arguments come from an anonymous namespace weak global names, so equal
// names in two families would be merged by the linker.
namespace m68k_and_ops {

using namespace m68k_logic;
namespace alu = m68k_logic_alu;

// The AND of a word step: alu_flags from the result r at the size, sr's N, Z, V, C.
template <int Size>
inline void and_flags(m68000_device& c, uint32_t r) {
    c.alu_flags = alu::logic_flags<Size>(r, c.sr);
    c.sr = alu::transfer_nzvc(c.sr, c.alu_flags);
}
// The high step of a long: alu_result and alu_flags of r, sr merged.
inline void and_high(m68000_device& c, uint32_t r) {
    c.alu_result = uint16_t(r);
    c.alu_flags = alu::logic_flags<2>(r, c.sr);
    c.sr = alu::merge_high(c.sr, c.alu_flags);
}
// Both steps of a long at once: what and_flags on the low half and and_high on the
// high half leave.
inline void and_long(m68000_device& c, uint32_t v) {
    const m68k_word_alu::long_logic_step r = m68k_word_alu::logic_long(v, c.sr);
    c.alu_result = r.value;
    c.alu_flags = r.flags;
    c.sr = r.sr;
}

// AND.B and AND.W into Dx: the AND before the prefetch with Dx written there too.
// A byte leaves in alu_result the AND of the whole source word with Dx.
template <int Size>
struct short_closing {
    template <src_mode M, int L>
    struct type {
        template <bool Resume>
        static bool run(m68000_device& c) {
            M68K_BEGIN
            take_source_word<M>(c);
            open_ending(c);
            {
                constexpr uint32_t m = m68k_alu::mask<Size>();
                const uint32_t s = source_operand<M, Size>(c);
                uint32_t& dx = dx_register(c);
                c.addr_temp = sext16(s);
                c.alu_result = uint16_t(s & dx);
                and_flags<Size>(c, s & dx & m);
                advance_pipeline(c);
                store_whole(dx, (dx & ~m) | (s & dx & m));
            }
            M68K_PROGRAM_READ(L)
            c.irc = c.data_in = c.bus_value;
            c.end_instruction();
            M68K_END
        }
    };
};

// AND.L from memory into Dx: both halves before the prefetch (Dx's low word written
// there), Dx's high word after it, 2 closing cycles.
template <src_mode M, int L>
struct long_memory_closing {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        take_source_word<M>(c);
        open_ending(c);
        {
            const uint32_t s = source_operand<M, 4>(c);
            uint32_t& dx = dx_register(c);
            c.addr_temp = sext16(s);
            and_long(c, s & dx);
            store_whole(dx, (dx & 0xFFFF0000u) | (s & dx & 0xFFFF));
        }
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        advance_pipeline(c);
        store_whole(dx_register(c), (dx_register(c) & 0xFFFF) | (uint32_t(c.alu_result) << 16));
        c.cycles -= 2;
        c.end_instruction();
        M68K_END
    }
};

// AND.L Dn,Dx and AND.L #imm,Dx: the low half before the prefetch, the high half after
// it (taking the source's high word then), 2 cycles, Dx's high word, 2 closing cycles.
template <src_mode M, int L>
struct long_register_closing : ending_read_state<long_register_closing<M, L>, L, false> {
    M68000_ALWAYS_INLINE static void ahead(m68000_device& c) { take_source_word<M>(c); }
    M68000_ALWAYS_INLINE static void before(m68000_device& c) {
        open_ending(c);
        const uint32_t s = source_operand<M, 4>(c);
        uint32_t& dx = dx_register(c);
        c.addr_temp = sext16(s);
        const uint32_t lo = s & dx & 0xFFFF;
        c.alu_result = uint16_t(lo);
        and_flags<2>(c, lo);
        store_whole(dx, (dx & 0xFFFF0000u) | lo);
    }
    M68000_ALWAYS_INLINE static bool after(m68000_device& c) {
        c.irc = c.data_in = c.bus_value;
        {
            uint32_t& dx = dx_register(c);
            and_high(c, (dx >> 16) & (source_operand<M, 4>(c) >> 16));
            c.cycles -= 2;
            advance_pipeline(c);
            store_whole(dx, (dx & 0xFFFF) | (uint32_t(c.alu_result) << 16));
        }
        c.cycles -= 2;
        c.end_instruction();
        return true;
    }
    M68000_ALWAYS_INLINE static bool whole(m68000_device& c) {
        open_ending_with_word(c);
        const uint32_t s = source_operand<M, 4>(c);
        uint32_t& dx = dx_register(c);
        c.addr_temp = sext16(s);
        and_long(c, s & dx);
        dx &= s;
        return close_whole_ending(c, 4);
    }
};

template <src_mode M, int L>
using long_closing = std::conditional_t<in_memory(M), long_memory_closing<M, L>, long_register_closing<M, L>>;

template <src_mode M>
using and_b = read_form<M, 1, dx_latch, short_closing<1>::type>;
template <src_mode M>
using and_w = read_form<M, 2, dx_latch, short_closing<2>::type>;
template <src_mode M>
using and_l = read_form<M, 4, dx_latch, long_closing>;

// AND Dx,<ea>: the operation of the modify-write stage. A byte leaves in alu_result
// the AND of the whole word read with Dx (its low byte is the result).
struct and_to_memory {
    template <int Size>
    static void apply(m68000_device& c, uint32_t d) {
        const uint32_t x = dx_register(c);
        c.alu_result = uint16_t(d & x);
        and_flags<Size>(c, d & x & m68k_alu::mask<Size>());
    }
    static void low(m68000_device& c, uint32_t w) { apply<2>(c, w); }
    static void high(m68000_device& c, uint32_t w) { and_high(c, w & (dx_register(c) >> 16)); }
};
template <int Size>
struct memory_forms {
    template <src_mode M>
    using form = memory_destination<M, Size, and_to_memory>;
};

static_assert(state_and_l_imm_dn == state_and_b_dn_dn + 32 && state_and_b_dn_absl == state_and_b_dn_ind + 6 &&
                  state_and_w_dn_absl == state_and_w_dn_ind + 6 && state_and_l_dn_absl == state_and_l_dn_ind + 6,
              "the AND states lie in the list by size, then mode");

}  // namespace m68k_and_ops

using namespace m68k_and_ops;

void m68000_handlers_and(m68000_handler_sink& s) {
    add_mode_states<and_b>(s, state_and_b_dn_dn, mode_lists::data{});
    add_mode_states<and_w>(s, state_and_w_dn_dn, mode_lists::data{});
    add_mode_states<and_l>(s, state_and_l_dn_dn, mode_lists::data{});
    add_mode_states<memory_forms<1>::form>(s, state_and_b_dn_ind, mode_lists::alterable_memory{});
    add_mode_states<memory_forms<2>::form>(s, state_and_w_dn_ind, mode_lists::alterable_memory{});
    add_mode_states<memory_forms<4>::form>(s, state_and_l_dn_ind, mode_lists::alterable_memory{});
}
