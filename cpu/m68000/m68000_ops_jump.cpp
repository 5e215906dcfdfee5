// JMP and JSR in the seven control modes, RTS and RTR. Every one reaches its new
// address through the target fetch; JSR pushes the return address between the
// target's first word and the ending, high word first at SP - 4.
#include "cpu/m68000/m68000_flow_steps.h"

namespace {

// The target T of a control mode, left in bus_addr. Internal cycles come first:
// 2 for (d16,An), (xxx).W and (d16,PC), 6 for the indexed modes (the brief
// extension word step and 4 more). A JMP (xxx).W keeps T in addr_temp as well.
template <ea_mode M>
struct jump_target {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (M == ea_mode::disp || M == ea_mode::absw || M == ea_mode::pcdisp) c.cycles -= 2;
        c.bus_addr = control_address<M>(c, c.pc, c.irc);
        if (is_indexed(M)) c.cycles -= 4;
        if (M == ea_mode::absw) c.addr_temp = c.bus_addr;
        M68K_END
    }
};
// (xxx).L reads its low address word first, at X + 4 (label 2); the high word is
// the one in data_in, and goes into the high half of addr_temp.
template <>
struct jump_target<ea_mode::absl> {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        absolute_long_high(c);
        M68K_PROGRAM_READ(2)
        c.data_in = c.bus_value;
        c.bus_addr = control_address<ea_mode::absl>(c, 0, uint16_t(c.addr_temp >> 16), c.data_in);
        M68K_END
    }
};

// JMP: target fetch (label L + 2) and ending (L + 4); pc changes only at the ending.
template <ea_mode M>
struct jmp_state {
    static constexpr int L = M == ea_mode::absl ? 2 : 0;
    struct fetch {
        template <bool Resume>
        static bool run(m68000_device& c) {
            M68K_BEGIN
            M68K_TARGET_FETCH(c.bus_addr, L + 2)
            M68K_PREFETCH(L + 4)
            c.end_instruction();
            M68K_END
        }
    };
    template <bool Resume>
    static bool run(m68000_device& c) {
        return jump_target<M>::template run<Resume>(c) && fetch::template run<Resume>(c);
    }
};

// JSR: the target's first word (label L + 2), then the return address R (X + 2 for
// (An), the address behind the last extension word otherwise) pushed high word
// first (labels L + 4 and L + 6), then the ending (L + 8).
template <ea_mode M>
struct jsr_state {
    static constexpr int L = M == ea_mode::absl ? 2 : 0;
    struct push {
        template <bool Resume>
        static bool run(m68000_device& c) {
            M68K_BEGIN
            c.addr_temp = c.bus_addr;
            if (M != ea_mode::ind) c.pc = c.prefetch_addr;
            c.prefetch_addr = c.regs[c.sp_index] - 4;
            M68K_PROGRAM_READ(L + 2)
            c.irc = c.bus_value;
            c.bus_addr = c.prefetch_addr;
            c.data_out = uint16_t(c.pc >> 16);
            c.regs[c.sp_index] = c.bus_addr;
            c.prefetch_addr = c.bus_addr + 2;
            M68K_DATA_WRITE_WORD(L + 4)
            c.bus_addr = c.prefetch_addr;
            c.ir = c.irc;
            c.data_out = uint16_t(c.pc);
            c.prefetch_addr = c.addr_temp + 2;
            M68K_DATA_WRITE_WORD(L + 6)
            M68K_PREFETCH(L + 8)
            c.end_instruction();
            M68K_END
        }
    };
    template <bool Resume>
    static bool run(m68000_device& c) {
        return jump_target<M>::template run<Resume>(c) && push::template run<Resume>(c);
    }
};

// RTS: pops the return address (labels 2, 4), SP += 4, target fetch (6), ending
// (8); 16 cycles.
struct rts_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.regs[c.sp_index];
        c.prefetch_addr = c.bus_addr + 2;
        c.pass_word(c.data_in);
        M68K_DATA_READ_WORD(2)
        c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFF) | (uint32_t(c.data_in) << 16));
        c.prefetch_addr = c.bus_addr + 2;
        M68K_DATA_READ_WORD(4)
        c.data_in = c.bus_value;
        c.regs[c.sp_index] += 4;
        M68K_TARGET_FETCH((c.addr_temp & 0xFFFF0000u) | c.data_in, 6)
        M68K_PREFETCH(8)
        c.end_instruction();
        M68K_END
    }
};

// RTR: pops the condition codes (X N Z V C from the low five bits of the saved
// word; T, S and the mask kept) and the return address; the new flags are in sr
// before the address's low word is read. 20 cycles, labels 2-10.
struct rtr_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.regs[c.sp_index];
        c.prefetch_addr = c.bus_addr + 2;
        c.pass_word(c.data_in);
        M68K_DATA_READ_WORD(2)
        c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.alu_aux = c.data_in;
        c.opcode_constant = c.data_in;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_DATA_READ_WORD(4)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = c.bus_addr + 2;
        c.addr_temp = uint32_t(c.data_in) * 0x10001u;
        c.regs[c.sp_index] += 6;
        c.sr = uint16_t((c.sr & 0xA700) | (c.opcode_constant & 0x1F));
        c.alu_flags = c.sr;
        M68K_DATA_READ_WORD(6)
        c.data_in = c.bus_value;
        M68K_TARGET_FETCH((c.addr_temp & 0xFFFF0000u) | c.data_in, 8)
        M68K_PREFETCH(10)
        c.end_instruction();
        M68K_END
    }
};

}  // namespace

void m68000_handlers_jump(m68000_handler_sink& s) {
    s.add<rts_state>(state_rts, 8);
    s.add<rtr_state>(state_rtr, 10);
    s.add<jsr_state<ea_mode::ind>>(state_jsr_ind, 8);
    s.add<jsr_state<ea_mode::disp>>(state_jsr_disp, 8);
    s.add<jsr_state<ea_mode::index>>(state_jsr_index, 8);
    s.add<jsr_state<ea_mode::absw>>(state_jsr_absw, 8);
    s.add<jsr_state<ea_mode::absl>>(state_jsr_absl, 10);
    s.add<jsr_state<ea_mode::pcdisp>>(state_jsr_pcdisp, 8);
    s.add<jsr_state<ea_mode::pcindex>>(state_jsr_pcindex, 8);
    s.add<jmp_state<ea_mode::ind>>(state_jmp_ind, 4);
    s.add<jmp_state<ea_mode::disp>>(state_jmp_disp, 4);
    s.add<jmp_state<ea_mode::index>>(state_jmp_index, 4);
    s.add<jmp_state<ea_mode::absw>>(state_jmp_absw, 4);
    s.add<jmp_state<ea_mode::absl>>(state_jmp_absl, 6);
    s.add<jmp_state<ea_mode::pcdisp>>(state_jmp_pcdisp, 4);
    s.add<jmp_state<ea_mode::pcindex>>(state_jmp_pcindex, 4);
}
