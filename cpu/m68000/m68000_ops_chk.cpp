// CHK.W <ea>,Dx in its eleven source modes: the low word of Dx is checked against
// the bound at <ea> (signed) and the instruction traps through vector 6 when Dx is
// negative or above the bound. Every form fetches the bound, runs one check step and
// then either ends or takes the instruction trap sequence.
#include <type_traits>

#include "cpu/m68000/m68000_exception_steps.h"
#include "cpu/m68000/m68000_flow_steps.h"
#include "cpu/m68000/m68000_mode_states.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_phase_chain.h"

namespace {

// The bound fetch, labels 2 ... 2k for its k accesses. P is pc at the start, the
// address of the word behind the opcode. A memory form leaves the bound in
// bus_value, the effective address in addr_temp and prefetch_addr at the word after
// the next opcode; the Dn form reads nothing; #imm leaves its bound in data_in.
//
// (An), (An)+ and -(An): the bound read at An (label 2); (An)+ advances An before
// it, -(An) lowers An and moves pc past the next opcode after 2 internal cycles.
template <ea_mode M>
struct chk_bound {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (M == ea_mode::postinc) {
            c.bus_addr = c.addr_temp = c.areg(c.opcode);
            c.areg(c.opcode) += 2;
        } else if (M == ea_mode::predec) {
            c.pc += 2;
            c.cycles -= 2;
            c.areg(c.opcode) -= 2;
            c.bus_addr = c.addr_temp = c.areg(c.opcode);
        } else {
            c.bus_addr = c.addr_temp = control_address<ea_mode::ind>(c, 0, 0);
        }
        M68K_DATA_READ_WORD(2)
        M68K_END
    }
};
template <>
struct chk_bound<ea_mode::dn> : no_steps {};

// (d16,An), (d8,An,Xi), (xxx).W, (d16,PC), (d8,PC,Xi): the extension word is
// used, the next opcode refills the queue (label 2; 20 after a long index), then
// the bound read (label 4; a program read in the PC-relative modes).
template <ea_mode M>
struct chk_bound_extension {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (M == ea_mode::absw) c.pc += 2;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = control_address<M>(c, c.pc, c.irc);
        M68K_INDEXED_PROGRAM_READ(is_indexed(M) && c.micro_cond, 2, 20)
        c.irc = c.data_in = c.bus_value;
        {
            const uint32_t ea = c.prefetch_addr;
            c.prefetch_addr = c.bus_addr + 2;
            c.bus_addr = c.addr_temp = ea;
        }
        M68K_READ_WORD_FROM(is_pc_relative(M) ? c.program_space : c.data_space, is_pc_relative(M) ? 0x12 : 0x11, 4)
        M68K_END
    }
};

// (xxx).L: the low address word (label 2; the high word is the one in data_in), the
// next opcode (4), the bound (6).
struct chk_bound_absl {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.addr_temp = uint32_t(c.data_in) << 16;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        store_whole(c.addr_temp, control_address<ea_mode::absl>(c, 0, uint16_t(c.addr_temp >> 16), c.data_in));
        c.pc += 4;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(4)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.addr_temp;
        M68K_DATA_READ_WORD(6)
        M68K_END
    }
};

// #imm: the bound is the extension word, already in data_in; the next opcode
// refills the queue (label 2). The check step takes the bound before it moves the
// refill word into data_in.
struct chk_bound_imm {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.pc += 2;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(2)
        M68K_END
    }
};

template <ea_mode M>
using chk_fetch = std::conditional_t<
    M == ea_mode::absl, chk_bound_absl,
    std::conditional_t<M == ea_mode::imm, chk_bound_imm,
                       std::conditional_t<extension_words(M) == 1, chk_bound_extension<M>, chk_bound<M>>>>;

// The check step and, without a trap, the ending (label B + 14, the label the trap
// sequence's last prefetch shares). The flags of the value (N from bit 15, Z when
// 0, V and C clear, X kept) go into sr in every outcome. The subtraction bound -
// value decides first: N or V set traps after 4 internal cycles; otherwise a
// negative value traps after 6, and a value in range ends after 6.
template <ea_mode M, int B>
struct chk_check {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        {
            uint16_t bound;
            if (M == ea_mode::dn) {
                bound = uint16_t(c.regs[c.opcode & 7]);
            } else if (M == ea_mode::imm) {
                bound = c.data_in;
                c.irc = c.data_in = c.bus_value;
            } else {
                bound = c.data_in = c.bus_value;
            }
            const uint16_t value = uint16_t(c.regs[(c.opcode >> 9) & 7]);
            c.alu_source = value;
            const m68k_alu::result d = m68k_alu::sub<2>(value, bound);
            c.micro_cond = (d.flags & (flag_n | flag_v)) == 0;
            c.pc = c.prefetch_addr - 2;
            c.pass_word(value);
            c.sr = uint16_t((c.sr & 0xFFF0) | (c.alu_flags & 0x0F));
        }
        c.cycles -= 4;
        if (c.micro_cond) {
            c.micro_cond = c.alu_flags & flag_n;
            c.cycles -= 2;
            if (c.micro_cond == 0) {
                M68K_PREFETCH(B + 14)
                c.end_instruction();
                return false;
            }
        }
        M68K_END
    }
};

template <ea_mode M>
struct chk_state {
    // Accesses of the bound fetch; the trap's labels follow them.
    static constexpr int B = 2 * (M == ea_mode::dn ? 0 : M == ea_mode::imm ? 1 : extension_words(M) + 1);
    // The trap's last label, or the long-index label of the indexed modes.
    static constexpr uint8_t highest = uint8_t(is_indexed(M) ? 20 : B + 14);
    template <bool Resume>
    static bool run(m68000_device& c) {
        return chk_fetch<M>::template run<Resume>(c) && chk_check<M, B>::template run<Resume>(c) &&
               trap_sequence<B, fixed_vector<0x18>>::template run<Resume>(c);
    }
};

static_assert(state_chk_w_imm_dn == state_chk_w_dn_dn + 10, "the CHK states lie in the list by source mode");

}  // namespace

void m68000_handlers_chk(m68000_handler_sink& s) { add_mode_states<chk_state>(s, state_chk_w_dn_dn, mode_lists::data{}); }
