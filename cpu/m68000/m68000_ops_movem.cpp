// MOVEM in its 28 forms: word and long, registers to memory in (An), -(An) and the
// control modes without the PC, memory to registers in (An), (An)+ and all seven
// control modes. The register mask is the first extension word; the mode's own
// extension words follow it (so a PC-relative base is X + 4), then the next
// opcode. A state is four phases: the prefix (every access before the register
// loop), the start of the loop (for memory to registers the first data read), the
// register loop, and the write-back of An with the ending.
//
// The loop resumes from device members alone: alu_aux (the mask bits left),
// reg_index (the register being moved), micro_cond (set when the current register
// is the last), prefetch_addr (the next data word's address), addr_temp (the last
// data word's address) and data_in (the last word read). Every pass clears a mask
// bit, so the loop ends within sixteen passes whatever the state block held.
#include <bit>
#include <type_traits>

#include "cpu/m68000/m68000_flow_steps.h"
#include "cpu/m68000/m68000_operand_access.h"

namespace {

// ---- prefixes: the extension words and the next opcode; the effective address in
// prefetch_addr, the next opcode in bus_value --------------------------------------

// (An), (An)+, -(An): the next opcode at X + 4 (label 2). Registers to memory set
// up the first write address (An - 2 for -(An)) and the end-of-list flag before
// the read.
template <ea_mode M, bool ToMemory>
struct movem_prefix_register {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.alu_aux = c.data_in;
        c.bus_addr = c.prefetch_addr;
        if (ToMemory) {
            c.micro_cond = c.alu_aux == 0;
            c.pc = c.bus_addr + 2;
            c.addr_temp = control_address<ea_mode::ind>(c, 0, 0);
            c.prefetch_addr = M == ea_mode::predec ? c.addr_temp - 2 : c.addr_temp;
        } else {
            c.prefetch_addr = c.bus_addr + 2;
        }
        M68K_PROGRAM_READ(2)
        if (!ToMemory) c.prefetch_addr = control_address<ea_mode::ind>(c, 0, 0);
        M68K_END
    }
};

// (d16,An), (d8,An,Xi), (xxx).W, (d16,PC), (d8,PC,Xi): the extension word at X + 4
// (label 2), the address formed behind it (the indexed modes: the brief extension
// word step, 2 cycles), the next opcode at X + 6 (label 4; after a long index,
// LongIndex, the state's highest label).
template <ea_mode M, bool ToMemory, int LongIndex>
struct movem_prefix_extension {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.alu_aux = c.data_in;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        if (M == ea_mode::absw) {
            // The absolute address is assembled in addr_temp (registers to memory)
            // or data_temp (memory to registers).
            const uint32_t a = control_address<ea_mode::absw>(c, 0, c.data_in);
            if (ToMemory) c.addr_temp = a;
            else c.data_temp = a;
            c.prefetch_addr = a;
        } else {
            if (ToMemory && !is_indexed(M)) c.addr_temp = m68k_alu::sign_extend_word(c.data_in);
            c.prefetch_addr = control_address<M>(c, c.bus_addr, c.data_in);
            // Memory to registers leave the extension word itself in the ALU.
            if (!ToMemory && is_indexed(M)) c.pass_word(c.data_in);
        }
        c.bus_addr += 2;
        if (ToMemory) {
            if (!is_indexed(M)) c.micro_cond = c.alu_aux == 0;
            c.pc = c.bus_addr + 2;
        }
        M68K_INDEXED_PROGRAM_READ(is_indexed(M) && c.micro_cond, 4, LongIndex)
        M68K_END
    }
};

// (xxx).L: the address's high word at X + 4 (label 2), its low word at X + 6 (4),
// the next opcode at X + 8 (6).
template <bool ToMemory>
struct movem_prefix_absl {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.alu_aux = c.data_in;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        if (ToMemory) c.addr_temp = uint32_t(c.data_in) << 16;
        else c.data_temp = uint32_t(c.data_in) << 16;
        c.bus_addr = c.pc = c.prefetch_addr;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_PROGRAM_READ(4)
        c.irc = c.data_in = c.bus_value;
        {
            uint32_t& a = ToMemory ? c.addr_temp : c.data_temp;
            a = control_address<ea_mode::absl>(c, 0, uint16_t(a >> 16), c.data_in);
            c.prefetch_addr = a;
        }
        c.bus_addr += 2;
        if (ToMemory) {
            c.micro_cond = c.alu_aux == 0;
            c.pc = c.bus_addr + 2;
        }
        M68K_PROGRAM_READ(6)
        M68K_END
    }
};

// ---- the start of the loop ------------------------------------------------------------

// Registers to memory: the next opcode goes into irc; the indexed modes, whose
// brief extension word step used micro_cond, set the end-of-list flag only now.
template <ea_mode M>
struct movem_store_start {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.bus_value;
        if (is_indexed(M)) c.micro_cond = c.alu_aux == 0;
        M68K_END
    }
};

// Memory to registers: the next opcode into irc and ir, pc behind it, then the
// first data read at the effective address (label L): the first register's first
// word, or for an empty mask the one extra read.
template <ea_mode M, int L>
struct movem_first_read {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.irc = c.data_in = c.bus_value;
        c.ir = c.irc;
        c.micro_cond = c.alu_aux == 0;
        c.pc = c.bus_addr + 2;
        c.bus_addr = c.addr_temp = c.prefetch_addr;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_READ_WORD_FROM(is_pc_relative(M) ? c.program_space : c.data_space, is_pc_relative(M) ? 0x12 : 0x11, L)
        c.data_in = c.bus_value;
        M68K_END
    }
};

// ---- the register loops --------------------------------------------------------------

inline void walk(m68000_device& c, bool descending) {
    if (descending) register_walk_descending(c);
    else register_walk(c);
}

// The register loops below, run with the walk, the addresses and the data in locals:
// the same accesses with the same status, address and cycle stamps (bus_status,
// bus_addr and cycles are current at every bus call), and the members written when
// the loop ends, or, when an access ends the slice, as the step-by-step loop leaves
// them at that access's split point. Taken at the top of the loop (its first register,
// or the next one after a resumed register) when the word address is even (so is
// every other: an odd one faults at once and runs step by step).
struct movem_walk {
    uint16_t mask;
    bool descending;
    // The register the lowest mask bit names, the bit cleared (as register_walk).
    uint32_t next(const m68000_device& c) {
        const uint32_t k = uint32_t(std::countr_zero(mask));
        mask = uint16_t(mask & (mask - 1));
        return descending ? (k == 0 ? c.sp_index : 15 - k) : (k == 15 ? c.sp_index : k);
    }
};

// Registers to memory: one word per register (the low one) or two (the high one first,
// the low one first for -(An)); labels L and L + 2. Returns false when not taken; a
// split leaves substate at its label.
template <bool Long, bool Descending, int L>
M68000_ALWAYS_INLINE inline bool movem_store_in_locals(m68000_device& c) {
    if (m68000_step_by_step || (c.prefetch_addr & 1)) return false;
    movem_walk w{c.alu_aux, Descending};
    uint32_t reg = c.reg_index;
    uint32_t a = c.prefetch_addr;
    // True when the write uses up the slice.
    const auto write = [&](uint16_t data) {
        c.bus_addr = a;
        m68k_bus_write_word(c, c.data_space, a, data);
        return charge_access(c.cycles);
    };
    // The members at a word's split point or after the loop's last word: the step
    // before that word set them.
    const auto leave = [&](uint16_t data, bool last_of_register) {
        c.data_out = data;
        if (Descending) c.addr_temp = a;
        c.prefetch_addr = Descending ? a - 2 : a + 2;
        c.alu_aux = w.mask;
        c.reg_index = reg;
        if (last_of_register) c.micro_cond = w.mask == 0;
    };
    c.bus_status = 0x01;
    for (;;) {
        const uint32_t v = c.regs[reg];
        const uint16_t first = uint16_t(Long && !Descending ? v >> 16 : v);
        if (write(first)) {
            leave(first, !Long);
            c.substate = L;
            return true;
        }
        if (Long) {
            a = Descending ? a - 2 : a + 2;
            const uint16_t second = uint16_t(Descending ? v >> 16 : v);
            const bool used_up = write(second);
            if (used_up || w.mask == 0) {
                leave(second, true);
                if (used_up) {
                    c.substate = L + 2;
                    return true;
                }
                break;
            }
        } else if (w.mask == 0) {
            break;
        }
        a = Descending ? a - 2 : a + 2;
        reg = w.next(c);
    }
    if (!Long) leave(uint16_t(c.regs[reg]), true);
    // The walk after the last register finds the mask empty.
    c.reg_index = 0;
    return true;
}

// Memory to registers: each register from the word in hand (a word sign-extended, or
// a long's high half with its low half read at label L), then the word after it read
// (label L + 2 for a long, L for a word). Returns false when not taken.
template <bool Long, bool Pc, int L>
M68000_ALWAYS_INLINE inline bool movem_load_in_locals(m68000_device& c) {
    if (m68000_step_by_step || (c.prefetch_addr & 1)) return false;
    movem_walk w{c.alu_aux, false};
    uint32_t reg = c.reg_index;
    uint32_t a = c.prefetch_addr;
    const bus_space& space = Pc ? c.program_space : c.data_space;
    uint16_t in = c.data_in;  // the word in hand
    // True when the read uses up the slice.
    const auto read = [&]() {
        c.bus_addr = a;
        in = m68k_bus_read_word(c, space, a);
        return charge_access(c.cycles);
    };
    // data_in takes a read's word only behind its split point; at the split it still
    // holds the word before, which the register already took (`before`).
    const auto leave_read = [&](uint16_t before) {
        c.bus_value = in;
        c.data_in = c.cycles <= 0 ? before : in;
    };
    c.bus_status = Pc ? 0x12 : 0x11;
    for (;;) {
        if (Long) {
            // The high half goes in before the low half's read, the low half after it:
            // both at once unless the slice ends between them.
            const uint16_t high = in;
            if (read()) {
                store_whole(c.regs[reg], (c.regs[reg] & 0xFFFF) | (uint32_t(high) << 16));
                leave_read(high);
                c.prefetch_addr = a + 2;
                c.alu_aux = w.mask;
                c.reg_index = reg;
                c.substate = L;
                return true;
            }
            a += 2;
            c.regs[reg] = (uint32_t(high) << 16) | in;
        } else {
            c.regs[reg] = m68k_alu::sign_extend_word(in);
        }
        const bool used_up = read();
        if (used_up || w.mask == 0) {
            leave_read(uint16_t(c.regs[reg]));
            c.addr_temp = a;
            c.prefetch_addr = a + 2;
            c.alu_aux = w.mask;
            c.micro_cond = w.mask == 0;
            c.reg_index = reg;
            if (used_up) {
                c.substate = Long ? L + 2 : L;
                return true;
            }
            break;
        }
        a += 2;
        reg = w.next(c);
    }
    c.reg_index = 0;
    return true;
}

// Registers to memory, word: each register's low word (label L); -(An) walks the
// mask the other way, downwards from An - 2, and keeps the last address written.
template <int L, bool Descending>
struct movem_store_words {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        walk(c, Descending);
        if (c.micro_cond == 0) {
            for (;;) {
                if (movem_store_in_locals<false, Descending, L>(c)) {
                    if (c.substate) return false;
                    break;
                }
                c.bus_addr = c.prefetch_addr;
                c.micro_cond = c.alu_aux == 0;
                c.data_out = uint16_t(c.regs[c.reg_index]);
                if (Descending) c.addr_temp = c.bus_addr;
                c.prefetch_addr = Descending ? c.bus_addr - 2 : c.bus_addr + 2;
                M68K_DATA_WRITE_WORD(L)
                walk(c, Descending);
                if (c.micro_cond) break;
            }
        }
        M68K_END
    }
};

// Registers to memory, long: the high word at the lower address first (labels L,
// L + 2); -(An) writes the low word first, at the higher address.
template <int L, bool Descending>
struct movem_store_longs {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        walk(c, Descending);
        if (c.micro_cond == 0) {
            for (;;) {
                if (movem_store_in_locals<true, Descending, L>(c)) {
                    if (c.substate) return false;
                    break;
                }
                c.bus_addr = c.prefetch_addr;
                c.data_out = uint16_t(Descending ? c.regs[c.reg_index] : c.regs[c.reg_index] >> 16);
                if (Descending) c.addr_temp = c.bus_addr;
                c.prefetch_addr = Descending ? c.bus_addr - 2 : c.bus_addr + 2;
                M68K_DATA_WRITE_WORD(L)
                c.bus_addr = c.prefetch_addr;
                c.micro_cond = c.alu_aux == 0;
                c.data_out = uint16_t(Descending ? c.regs[c.reg_index] >> 16 : c.regs[c.reg_index]);
                if (Descending) c.addr_temp = c.bus_addr;
                c.prefetch_addr = Descending ? c.bus_addr - 2 : c.bus_addr + 2;
                M68K_DATA_WRITE_WORD(L + 2)
                walk(c, Descending);
                if (c.micro_cond) break;
            }
        }
        M68K_END
    }
};

// Memory to registers: the step before the read behind a register's last word. The
// register takes `value`, the end-of-list flag is set, and addr_temp takes the
// address of that read (what (An)+ writes back at the end).
inline void load_last_word(m68000_device& c, uint32_t value) {
    c.bus_addr = c.prefetch_addr;
    c.micro_cond = c.alu_aux == 0;
    c.addr_temp = c.bus_addr;
    c.regs[c.reg_index] = value;
    c.prefetch_addr = c.bus_addr + 2;
}

// Memory to registers, word: each word sign-extended into its register, then the
// next word read (label L); the read after the last register is dropped.
template <int L, bool Pc>
struct movem_load_words {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        register_walk(c);
        if (c.micro_cond == 0) {
            for (;;) {
                if (movem_load_in_locals<false, Pc, L>(c)) {
                    if (c.substate) return false;
                    break;
                }
                load_last_word(c, m68k_alu::sign_extend_word(c.data_in));
                M68K_READ_WORD_FROM(Pc ? c.program_space : c.data_space, Pc ? 0x12 : 0x11, L)
                c.data_in = c.bus_value;
                register_walk(c);
                if (c.micro_cond) break;
            }
        }
        M68K_END
    }
};

// Memory to registers, long: the word in hand is the register's high half; its low
// half is read (label L), then the word after it (L + 2).
template <int L, bool Pc>
struct movem_load_longs {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        register_walk(c);
        if (c.micro_cond == 0) {
            for (;;) {
                if (movem_load_in_locals<true, Pc, L>(c)) {
                    if (c.substate) return false;
                    break;
                }
                c.bus_addr = c.prefetch_addr;
                store_whole(c.regs[c.reg_index], (c.regs[c.reg_index] & 0xFFFF) | (uint32_t(c.data_in) << 16));
                c.prefetch_addr = c.bus_addr + 2;
                M68K_READ_WORD_FROM(Pc ? c.program_space : c.data_space, Pc ? 0x12 : 0x11, L)
                c.data_in = c.bus_value;
                load_last_word(c, (c.regs[c.reg_index] & 0xFFFF0000u) | c.data_in);
                M68K_READ_WORD_FROM(Pc ? c.program_space : c.data_space, Pc ? 0x12 : 0x11, L + 2)
                c.data_in = c.bus_value;
                register_walk(c);
                if (c.micro_cond) break;
            }
        }
        M68K_END
    }
};

// ---- the end: -(An) and (An)+ write An back (the last address written, or the
// extra read's), then the ending's prefetch of the word behind the next opcode -----
template <ea_mode M, int L>
struct movem_finish {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.prefetch_addr = c.pc;
        if (M == ea_mode::predec || M == ea_mode::postinc) c.areg(c.opcode) = c.addr_temp;
        M68K_PREFETCH(L)
        c.end_instruction();
        M68K_END
    }
};

template <ea_mode M, bool Long, bool ToMemory>
struct movem_state {
    static constexpr int prefix_reads = 1 + extension_words(M);
    static constexpr int first_read = 2 * prefix_reads + 2;  // memory to registers
    static constexpr int loop = ToMemory ? 2 * prefix_reads + 2 : first_read + 2;
    static constexpr int last = loop + (Long ? 4 : 2);
    static constexpr int long_index = last + 2;
    static constexpr int highest = is_indexed(M) ? long_index : last;

    using prefix = std::conditional_t<
        extension_words(M) == 0, movem_prefix_register<M, ToMemory>,
        std::conditional_t<M == ea_mode::absl, movem_prefix_absl<ToMemory>,
                           movem_prefix_extension<M, ToMemory, long_index>>>;
    using start = std::conditional_t<ToMemory, movem_store_start<M>, movem_first_read<M, first_read>>;
    using body = std::conditional_t<
        ToMemory,
        std::conditional_t<Long, movem_store_longs<loop, M == ea_mode::predec>,
                           movem_store_words<loop, M == ea_mode::predec>>,
        std::conditional_t<Long, movem_load_longs<loop, is_pc_relative(M)>,
                           movem_load_words<loop, is_pc_relative(M)>>>;

    template <bool Resume>
    static bool run(m68000_device& c) {
        return prefix::template run<Resume>(c) && start::template run<Resume>(c) &&
               body::template run<Resume>(c) && movem_finish<M, last>::template run<Resume>(c);
    }
};

template <ea_mode M, bool Long, bool ToMemory>
void add_movem(m68000_handler_sink& s, uint16_t state) {
    using st = movem_state<M, Long, ToMemory>;
    s.add<st>(state, uint8_t(st::highest));
}

}  // namespace

void m68000_handlers_movem(m68000_handler_sink& s) {
    add_movem<ea_mode::ind, false, true>(s, state_movem_w_list_ind);
    add_movem<ea_mode::predec, false, true>(s, state_movem_w_list_predec);
    add_movem<ea_mode::disp, false, true>(s, state_movem_w_list_disp);
    add_movem<ea_mode::index, false, true>(s, state_movem_w_list_index);
    add_movem<ea_mode::absw, false, true>(s, state_movem_w_list_absw);
    add_movem<ea_mode::absl, false, true>(s, state_movem_w_list_absl);
    add_movem<ea_mode::ind, true, true>(s, state_movem_l_list_ind);
    add_movem<ea_mode::predec, true, true>(s, state_movem_l_list_predec);
    add_movem<ea_mode::disp, true, true>(s, state_movem_l_list_disp);
    add_movem<ea_mode::index, true, true>(s, state_movem_l_list_index);
    add_movem<ea_mode::absw, true, true>(s, state_movem_l_list_absw);
    add_movem<ea_mode::absl, true, true>(s, state_movem_l_list_absl);
    add_movem<ea_mode::ind, false, false>(s, state_movem_w_ind_list);
    add_movem<ea_mode::postinc, false, false>(s, state_movem_w_postinc_list);
    add_movem<ea_mode::disp, false, false>(s, state_movem_w_disp_list);
    add_movem<ea_mode::index, false, false>(s, state_movem_w_index_list);
    add_movem<ea_mode::absw, false, false>(s, state_movem_w_absw_list);
    add_movem<ea_mode::absl, false, false>(s, state_movem_w_absl_list);
    add_movem<ea_mode::pcdisp, false, false>(s, state_movem_w_pcdisp_list);
    add_movem<ea_mode::pcindex, false, false>(s, state_movem_w_pcindex_list);
    add_movem<ea_mode::ind, true, false>(s, state_movem_l_ind_list);
    add_movem<ea_mode::postinc, true, false>(s, state_movem_l_postinc_list);
    add_movem<ea_mode::disp, true, false>(s, state_movem_l_disp_list);
    add_movem<ea_mode::index, true, false>(s, state_movem_l_index_list);
    add_movem<ea_mode::absw, true, false>(s, state_movem_l_absw_list);
    add_movem<ea_mode::absl, true, false>(s, state_movem_l_absl_list);
    add_movem<ea_mode::pcdisp, true, false>(s, state_movem_l_pcdisp_list);
    add_movem<ea_mode::pcindex, true, false>(s, state_movem_l_pcindex_list);
}
