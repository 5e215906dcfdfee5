// CMP <ea>,Dx, CMPA <ea>,Ax and CMPM (Ay)+,(Ax)+: the destination register or operand
// minus the source, setting N, Z, V and C and writing nothing; X stays. The
// difference stays only in alu_result (for a long, its high word).
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_logic_steps.h"

// A named namespace, not an anonymous one: GCC gives instantiations whose template
// template arguments come from an anonymous namespace weak global names, so equal
// names in two families would be merged by the linker.
namespace m68k_cmp_ops {

using namespace m68k_logic;
namespace alu = m68k_logic_alu;

// The compare step of a byte or a word: alu_result, alu_flags (X with C) and sr's
// N, Z, V and C.
template <int Size>
inline void compare_step(m68000_device& c, uint32_t s, uint32_t d) {
    const alu::step r = alu::compare<Size>(s, d);
    c.alu_result = r.value;
    c.alu_flags = r.flags;
    c.sr = alu::transfer_nzvc(c.sr, r.flags);
}
// The 32-bit compare, which the ALU makes in two word steps with no access between
// them, taken as one 32-bit subtraction: alu_result and alu_flags of the high half
// (the high step's own Z), sr with N, V and C of the high half and Z of both.
M68000_ALWAYS_INLINE inline void compare_long(m68000_device& c, uint32_t s, uint32_t d) {
    const m68k_alu::result r = m68k_alu::sub<4>(s, d);
    c.alu_result = uint16_t(r.value >> 16);
    c.alu_flags = m68k_alu::high_half_flags(r);
    c.sr = alu::transfer_nzvc(c.sr, r.flags);
}

// CMP.B and CMP.W: the opening, the compare, the pipeline advance, the prefetch.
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
                const uint32_t s = source_operand<M, Size>(c);
                c.addr_temp = sext16(s);
                compare_step<Size>(c, s, dx_register(c));
            }
            advance_pipeline(c);
            M68K_PROGRAM_READ(L)
            c.irc = c.data_in = c.bus_value;
            c.end_instruction();
            M68K_END
        }
    };
};

// CMP.L, CMPA.W and CMPA.L: the compare before the prefetch, the pipeline advance
// after it, 2 closing cycles. CMPA compares the whole Ax, CMPA.W with the source
// word sign-extended.
enum class long_kind { cmp_l, cmpa_w, cmpa_l };
template <long_kind K>
struct long_closing {
    template <src_mode M, int L>
    struct type {
        template <bool Resume>
        static bool run(m68000_device& c) {
            M68K_BEGIN
            take_source_word<M>(c);
            open_ending(c);
            {
                const uint32_t raw = source_operand<M, K == long_kind::cmpa_w ? 2 : 4>(c);
                c.addr_temp = sext16(raw);
                const uint32_t s = K == long_kind::cmpa_w ? c.addr_temp : raw;
                compare_long(c, s, K == long_kind::cmp_l ? dx_register(c) : c.areg(uint32_t(c.opcode) >> 9));
            }
            M68K_PROGRAM_READ(L)
            c.irc = c.data_in = c.bus_value;
            advance_pipeline(c);
            c.cycles -= 2;  // after the opcode constant, before the next state: nothing between reads cycles
            c.end_instruction();
            M68K_END
        }
    };
};

template <src_mode M>
using cmp_b = read_form<M, 1, dx_latch, short_closing<1>::type>;
template <src_mode M>
using cmp_w = read_form<M, 2, dx_latch, short_closing<2>::type>;
template <src_mode M>
using cmp_l = read_form<M, 4, dx_latch, long_closing<long_kind::cmp_l>::type>;
template <src_mode M>
using cmpa_w = read_form<M, 2, zero_latch, long_closing<long_kind::cmpa_w>::type>;
template <src_mode M>
using cmpa_l = read_form<M, 4, zero_latch, long_closing<long_kind::cmpa_l>::type>;

// CMPM.B and CMPM.W: Ay is stepped before its read, Ax after its read has passed the
// address test; pc moves to the final prefetch's address first, so a faulting read
// stacks it.
template <int Size>
struct cmpm_short {
    static constexpr uint8_t highest = 6;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        {
            uint32_t& ay = c.areg(c.opcode);
            c.bus_addr = ay;
            c.pc = c.prefetch_addr;
            c.addr_temp = ay + operand_step<Size>(c.opcode);
            ay = c.addr_temp;
            c.prefetch_addr = ay + 2;
        }
        M68K_OPERAND_READ(Size, false, 2)
        c.data_in = c.bus_value;
        c.bus_addr = c.areg(uint32_t(c.opcode) >> 9);
        c.ir = c.irc;
        c.prefetch_addr = c.bus_addr + operand_step<Size>(uint32_t(c.opcode) >> 9);
        c.alu_result = c.data_in;
        M68K_OPERAND_READ(Size, false, 4)
        c.data_in = c.bus_value;
        c.bus_addr = c.pc;
        latch_decode(c);
        c.areg(uint32_t(c.opcode) >> 9) = c.prefetch_addr;
        c.prefetch_addr = c.pc + 2;
        compare_step<Size>(c, c.alu_result, c.data_in);
        M68K_PROGRAM_READ(6)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// CMPM.L: four word reads (source high, source low, destination high, destination
// low); Ay moves by 2 before the first read and to Ay + 4 after it, Ax only after its
// last read.
struct cmpm_long {
    static constexpr uint8_t highest = 10;
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        {
            uint32_t& ay = c.areg(c.opcode);
            c.bus_addr = ay;
            c.pc = c.prefetch_addr;
            c.addr_temp = ay + 2;
            ay = c.addr_temp;
            c.prefetch_addr = ay + 2;
        }
        M68K_DATA_READ_WORD(2)
        c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        c.alu_source = c.data_in;
        c.areg(c.opcode) = c.prefetch_addr;
        M68K_DATA_READ_WORD(4)
        c.data_in = c.bus_value;
        c.bus_addr = c.areg(uint32_t(c.opcode) >> 9);
        c.ir = c.irc;
        c.prefetch_addr = c.bus_addr + 2;
        c.alu_result = c.data_in;
        M68K_DATA_READ_WORD(6)
        c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.alu_temp = c.data_in;
        c.prefetch_addr = c.areg(uint32_t(c.opcode) >> 9) + 4;
        M68K_DATA_READ_WORD(8)
        c.data_in = c.bus_value;
        c.bus_addr = c.pc;
        c.areg(uint32_t(c.opcode) >> 9) = c.prefetch_addr;
        c.prefetch_addr = c.pc + 2;
        latch_decode(c);
        compare_long(c, (uint32_t(c.alu_source) << 16) | c.alu_result, (uint32_t(c.alu_temp) << 16) | c.data_in);
        M68K_PROGRAM_READ(10)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

static_assert(state_cmp_w_dn_dn == state_cmp_b_dn_dn + 11 && state_cmp_l_dn_dn == state_cmp_w_dn_dn + 12 &&
                  state_cmpa_w_dn_an == state_cmp_l_dn_dn + 12 && state_cmpa_w_imm_an == state_cmpa_w_dn_an + 11 &&
                  state_cmpa_l_imm_an == state_cmpa_l_dn_an + 11,
              "the compare states lie in the list by size, then source mode");

}  // namespace m68k_cmp_ops

using namespace m68k_cmp_ops;

void m68000_handlers_cmp(m68000_handler_sink& s) {
    add_mode_states<cmp_b>(s, state_cmp_b_dn_dn, mode_lists::data{});
    add_mode_states<cmp_w>(s, state_cmp_w_dn_dn, mode_lists::all{});
    add_mode_states<cmp_l>(s, state_cmp_l_dn_dn, mode_lists::all{});
    add_mode_states<cmpa_w>(s, state_cmpa_w_dn_an, mode_lists::all{});
    add_mode_states<cmpa_l>(s, state_cmpa_l_dn_an, mode_lists::all{});
    s.add<cmpm_short<1>>(state_cmpm_b_postinc_postinc, cmpm_short<1>::highest);
    s.add<cmpm_short<2>>(state_cmpm_w_postinc_postinc, cmpm_short<2>::highest);
    s.add<cmpm_long>(state_cmpm_l_postinc_postinc, cmpm_long::highest);
}
