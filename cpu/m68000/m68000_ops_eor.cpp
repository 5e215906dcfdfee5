// EOR Dx,<ea>: the exclusive OR of a data register into a data register or a memory
// operand; N and Z from the result, V and C cleared, X kept.
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_logic_steps.h"

// A named namespace, not an anonymous one: GCC gives instantiations whose template
// template arguments come from an anonymous namespace weak global names, so equal
// names in two families would be merged by the linker.
namespace m68k_eor_ops {

using namespace m68k_logic;
namespace alu = m68k_logic_alu;

// The EOR of a word step with the result r at the size: alu_result (a byte with bits
// 8-15 clear), alu_flags, sr's N, Z, V and C.
template <int Size>
inline void eor_step(m68000_device& c, uint32_t r) {
    r &= m68k_alu::mask<Size>();
    c.alu_result = uint16_t(r);
    c.alu_flags = alu::logic_flags<Size>(r, c.sr);
    c.sr = alu::transfer_nzvc(c.sr, c.alu_flags);
}
inline void eor_high(m68000_device& c, uint32_t r) {
    c.alu_result = uint16_t(r);
    c.alu_flags = alu::logic_flags<2>(r, c.sr);
    c.sr = alu::merge_high(c.sr, c.alu_flags);
}

// EOR.B and EOR.W Dx,Dn: Dn and the pipeline advance before the prefetch.
template <int Size>
struct eor_register {
    static constexpr uint8_t highest = 2;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        open_ending(c);
        {
            constexpr uint32_t m = m68k_alu::mask<Size>();
            uint32_t& dn = dy_register(c);
            eor_step<Size>(c, dn ^ dx_register(c));
            advance_pipeline(c);
            store_whole(dn, (dn & ~m) | c.alu_result);
        }
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// EOR.L Dx,Dn: the low half (and Dn's low word) before the prefetch, the high half
// after it, 2 cycles, the pipeline advance and Dn's high word, 2 closing cycles.
struct eor_register_long : ending_read_state<eor_register_long, 2, false> {
    static constexpr uint8_t highest = 2;
    M68000_ALWAYS_INLINE static void before(m68000_device& c) {
        open_ending(c);
        uint32_t& dn = dy_register(c);
        eor_step<2>(c, dn ^ dx_register(c));
        store_whole(dn, (dn & 0xFFFF0000u) | c.alu_result);
    }
    M68000_ALWAYS_INLINE static bool after(m68000_device& c) {
        c.irc = c.data_in = c.bus_value;
        {
            uint32_t& dn = dy_register(c);
            eor_high(c, (dn >> 16) ^ (dx_register(c) >> 16));
            c.cycles -= 2;
            advance_pipeline(c);
            store_whole(dn, (dn & 0xFFFF) | (uint32_t(c.alu_result) << 16));
        }
        c.cycles -= 2;
        c.end_instruction();
        return true;
    }
    // Both halves at once (what eor_step on the low half and eor_high leave).
    M68000_ALWAYS_INLINE static bool whole(m68000_device& c) {
        open_ending_with_word(c);
        uint32_t& dn = dy_register(c);
        dn ^= dx_register(c);
        const m68k_word_alu::long_logic_step r = m68k_word_alu::logic_long(dn, c.sr);
        c.alu_result = r.value;
        c.alu_flags = r.flags;
        c.sr = r.sr;
        return close_whole_ending(c, 4);
    }
};

// The operation of the modify-write stage.
struct eor_to_memory {
    template <int Size>
    static void apply(m68000_device& c, uint32_t d) {
        eor_step<Size>(c, d ^ dx_register(c));
    }
    static void low(m68000_device& c, uint32_t w) { eor_step<2>(c, w ^ dx_register(c)); }
    static void high(m68000_device& c, uint32_t w) { eor_high(c, (w ^ (dx_register(c) >> 16)) & 0xFFFF); }
};
template <int Size>
struct memory_forms {
    template <src_mode M>
    using form = memory_destination<M, Size, eor_to_memory>;
};

static_assert(state_eor_b_dn_absl == state_eor_b_dn_ind + 6 && state_eor_w_dn_absl == state_eor_w_dn_ind + 6 &&
                  state_eor_l_dn_absl == state_eor_l_dn_ind + 6,
              "the memory EOR states of a size lie together, by mode");

}  // namespace m68k_eor_ops

using namespace m68k_eor_ops;

void m68000_handlers_eor(m68000_handler_sink& s) {
    s.add<eor_register<1>>(state_eor_b_dn_dn, eor_register<1>::highest);
    s.add<eor_register<2>>(state_eor_w_dn_dn, eor_register<2>::highest);
    s.add<eor_register_long>(state_eor_l_dn_dn, eor_register_long::highest);
    add_mode_states<memory_forms<1>::form>(s, state_eor_b_dn_ind, mode_lists::alterable_memory{});
    add_mode_states<memory_forms<2>::form>(s, state_eor_w_dn_ind, mode_lists::alterable_memory{});
    add_mode_states<memory_forms<4>::form>(s, state_eor_l_dn_ind, mode_lists::alterable_memory{});
}
