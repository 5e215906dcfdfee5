// LEA and PEA in the seven control modes: the address the mode designates goes
// into Ax, or is pushed as a long word (high word first, at SP - 4). Neither
// changes a flag.
#include <type_traits>

#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_flow_steps.h"
#include "cpu/m68000/m68000_operand_access.h"

namespace {

// LEA (An),Ax: 4 cycles, the ending alone (label 2).
struct lea_ind {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.areg(c.opcode >> 9) = control_address<ea_mode::ind>(c, 0, 0);
        M68K_PREFETCH(2)
        c.end_instruction();
        M68K_END
    }
};

// LEA with one extension word: the address is formed (the indexed modes: the brief
// extension word step, 2 cycles) and parked in prefetch_addr while the next opcode
// refills the queue (label 2; after a long index label 6); Ax takes it before the
// ending (label 4), which the indexed modes precede with 2 more cycles.
template <ea_mode M>
struct lea_extension {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = control_address<M>(c, c.pc, c.irc);
        M68K_INDEXED_PROGRAM_READ(is_indexed(M) && c.micro_cond, 2, 6)
        c.irc = c.data_in = c.bus_value;
        c.areg(c.opcode >> 9) = c.prefetch_addr;
        c.prefetch_addr = c.bus_addr + 2;
        if (is_indexed(M)) c.cycles -= 2;
        M68K_PREFETCH(4)
        c.end_instruction();
        M68K_END
    }
};

// LEA (xxx).L,Ax: the low address word (label 2), the next opcode (4), the ending
// (6); 12 cycles.
struct lea_absl {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.addr_temp = uint32_t(c.data_in) << 16;
        c.bus_addr = c.prefetch_addr;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        store_whole(c.addr_temp, control_address<ea_mode::absl>(c, 0, uint16_t(c.addr_temp >> 16), c.data_in));
        c.bus_addr += 2;
        M68K_PROGRAM_READ(4)
        c.irc = c.data_in = c.bus_value;
        c.areg(c.opcode >> 9) = c.addr_temp;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_PREFETCH(6)
        c.end_instruction();
        M68K_END
    }
};

// The two pushes of PEA and the rest of its ending, when the ending's prefetch came
// first: SP := SP - 4, the address's high word (from addr_temp) at SP (label L),
// the next-state sample, its low word (from alu_result) at SP + 2 (label L + 2).
// pc holds the next opcode's address + 2 throughout.
template <int L>
struct pea_push_after_prefetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.regs[c.sp_index] - 4;
        c.data_out = uint16_t(c.addr_temp >> 16);
        c.regs[c.sp_index] = c.bus_addr;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_DATA_WRITE_WORD(L)
        c.bus_addr = c.prefetch_addr;
        latch_decode(c);
        c.data_out = c.alu_result;
        c.prefetch_addr = c.pc + 2;
        M68K_DATA_WRITE_WORD(L + 2)
        c.end_instruction();
        M68K_END
    }
};

// PEA (An): the ending's prefetch at X + 4 (label 2), then the pushes (4, 6); 12
// cycles.
struct pea_ind_prefix {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.addr_temp = control_address<ea_mode::ind>(c, 0, 0);
        c.pass_word(uint16_t(c.addr_temp));
        open_ending(c);
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// PEA (d16,An), (d8,An,Xi), (d16,PC), (d8,PC,Xi): the address is parked in
// prefetch_addr while the next opcode refills the queue (label 2; after a long
// index label 10), then the ending's prefetch at X + 6 (label 4, the indexed modes
// 2 cycles before it), then the pushes (6, 8).
template <ea_mode M>
struct pea_extension_prefix {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = control_address<M>(c, c.pc, c.irc);
        M68K_INDEXED_PROGRAM_READ(is_indexed(M) && c.micro_cond, 2, 10)
        c.irc = c.data_in = c.bus_value;
        c.ir = c.irc;
        c.addr_temp = c.prefetch_addr;
        c.pass_word(uint16_t(c.addr_temp));
        if (is_indexed(M)) c.cycles -= 2;
        c.bus_addr = c.pc = c.bus_addr + 2;
        c.prefetch_addr = c.regs[c.sp_index] - 4;
        M68K_PROGRAM_READ(4)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// PEA (xxx).W and (xxx).L: the extension words and the next opcode are read, both
// words pushed (the low word from addr_temp), and the ending's prefetch comes last.
// pc holds the next opcode's own address during the pushes.
template <ea_mode M>
struct pea_absolute {
    static constexpr int L = M == ea_mode::absl ? 4 : 2;  // label of the next-opcode read
    struct address {
        template <bool Resume>
        static bool run(m68000_device& c) {
            M68K_BEGIN
            c.addr_temp = control_address<ea_mode::absw>(c, 0, c.data_in);
            M68K_END
        }
    };
    struct address_long {
        template <bool Resume>
        static bool run(m68000_device& c) {
            M68K_BEGIN
            c.addr_temp = uint32_t(c.data_in) << 16;
            c.bus_addr = c.prefetch_addr;
            c.prefetch_addr += 2;
            M68K_PROGRAM_READ(2)
            c.data_in = c.bus_value;
            store_whole(c.addr_temp, control_address<ea_mode::absl>(c, 0, uint16_t(c.addr_temp >> 16), c.data_in));
            M68K_END
        }
    };
    struct push {
        template <bool Resume>
        static bool run(m68000_device& c) {
            M68K_BEGIN
            c.bus_addr = c.pc = c.prefetch_addr;
            c.prefetch_addr += 2;
            M68K_PROGRAM_READ(L)
            c.irc = c.data_in = c.bus_value;
            c.bus_addr = c.regs[c.sp_index] - 4;
            c.data_out = uint16_t(c.addr_temp >> 16);
            c.regs[c.sp_index] = c.bus_addr;
            M68K_DATA_WRITE_WORD(L + 2)
            c.bus_addr = c.regs[c.sp_index] + 2;
            c.data_out = uint16_t(c.addr_temp);
            M68K_DATA_WRITE_WORD(L + 4)
            M68K_PREFETCH(L + 6)
            c.end_instruction();
            M68K_END
        }
    };
    template <bool Resume>
    static bool run(m68000_device& c) {
        using first = std::conditional_t<M == ea_mode::absl, address_long, address>;
        return first::template run<Resume>(c) && push::template run<Resume>(c);
    }
};

template <class Prefix, int L>
struct pea_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        return Prefix::template run<Resume>(c) && pea_push_after_prefetch<L>::template run<Resume>(c);
    }
};

}  // namespace

void m68000_handlers_address(m68000_handler_sink& s) {
    s.add<lea_ind>(state_lea_l_ind_an, 2);
    s.add<lea_extension<ea_mode::disp>>(state_lea_l_disp_an, 4);
    s.add<lea_extension<ea_mode::index>>(state_lea_l_index_an, 6);
    s.add<lea_extension<ea_mode::absw>>(state_lea_l_absw_an, 4);
    s.add<lea_absl>(state_lea_l_absl_an, 6);
    s.add<lea_extension<ea_mode::pcdisp>>(state_lea_l_pcdisp_an, 4);
    s.add<lea_extension<ea_mode::pcindex>>(state_lea_l_pcindex_an, 6);
    s.add<pea_state<pea_ind_prefix, 4>>(state_pea_l_ind, 6);
    s.add<pea_state<pea_extension_prefix<ea_mode::disp>, 6>>(state_pea_l_disp, 8);
    s.add<pea_state<pea_extension_prefix<ea_mode::index>, 6>>(state_pea_l_index, 10);
    s.add<pea_absolute<ea_mode::absw>>(state_pea_l_absw, 8);
    s.add<pea_absolute<ea_mode::absl>>(state_pea_l_absl, 10);
    s.add<pea_state<pea_extension_prefix<ea_mode::pcdisp>, 6>>(state_pea_l_pcdisp, 8);
    s.add<pea_state<pea_extension_prefix<ea_mode::pcindex>, 6>>(state_pea_l_pcindex, 10);
}
