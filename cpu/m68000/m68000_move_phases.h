// The steps of MOVE, MOVEA and their byte, word and long forms as phases: one
// source phase per source mode, one destination phase per destination mode, and the
// pieces they share (an extension-word fetch that forms an address, the program read
// that fetches a destination address, the closing prefetch with the instruction
// ending, the last write of a -(An) destination ...). A move state is its source
// phase followed by its destination phase (move_state at the end of this file), so
// each of the 304 states is one instantiation.
//
// Labels. The k-th access of a state stores 2k; a phase takes the label of its
// first access as a template parameter. The program read that follows the address
// step of an indexed mode stores another label on the long-index path (bit 11 of
// its extension word set): 2N + 2 for the one index of a state of N accesses, and
// in the states with an indexed source and an indexed destination 2N + 4 for the
// source's and 2N + 2 for the destination's.
//
// Sizes: 1 byte, 2 word (the short moves), 4 long. The short moves carry their
// operand as a 16-bit carrier of which a byte move uses bits 0-7; the long moves
// carry the high word H and the low word L apart and set their flags in two stages.
#pragma once
#include <cstdint>
#include <type_traits>

#include "cpu/m68000/m68000_address_modes.h"
#include "cpu/m68000/m68000_alu.h"
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_operand_access.h"
#include "cpu/m68000/m68000_phase_chain.h"
#include "cpu/m68000/m68000_steps.h"

namespace m68k_move {

using mode = ea_mode;

// ---- registers and addresses ---------------------------------------------------------------
// Source register n (opcode bits 0-2) and destination register x (bits 9-11); address
// register 7 is the active stack pointer.
inline uint32_t& source_dreg(m68000_device& c) { return c.regs[c.opcode & 7]; }
inline uint32_t& source_areg(m68000_device& c) { return c.areg(c.opcode); }
inline uint32_t& dest_dreg(m68000_device& c) { return c.regs[(c.opcode >> 9) & 7]; }
inline uint32_t& dest_areg(m68000_device& c) { return c.areg(uint32_t(c.opcode) >> 9); }

constexpr uint32_t sext8(uint32_t v) { return m68k_alu::sign_extend_byte(v); }
constexpr uint32_t sext16(uint32_t v) { return m68k_alu::sign_extend_word(v); }

// The bases of the address steps.
struct source_an_base {
    static uint32_t get(m68000_device& c) { return source_areg(c); }
};
struct pc_base {
    static uint32_t get(m68000_device& c) { return c.pc; }
};
struct dest_an_base {
    static uint32_t get(m68000_device& c) { return dest_areg(c); }
};
struct zero_base {
    static uint32_t get(m68000_device&) { return 0; }
};
// Where an address step finds its extension word (or its d8 byte): the word the
// queue just handed over, or the copy that a memory source parked across its read.
struct from_data_in {
    static uint16_t get(m68000_device& c) { return c.data_in; }
};
struct from_alu_result {
    static uint16_t get(m68000_device& c) { return c.alu_result; }
};
// The short moves' (d8,Ax,Xi) after a memory source: the d8 byte is sign-extended
// into alu_result first.
struct from_alu_result_d8 {
    static uint16_t get(m68000_device& c) {
        c.alu_result = uint16_t(sext8(c.alu_result));
        return c.alu_result;
    }
};

// ---- flags ----------------------------------------------------------------------------
// The pass of a carrier: alu_result the carrier, alu_flags N and Z of its low byte
// (Size 1) or word, V and C clear, X from sr. sr is not written.
template <int Size>
inline void pass(m68000_device& c, uint16_t w) {
    if (Size == 1) c.pass_byte(w);
    else c.pass_word(w);
}
// F of a short move, and the first flag stage of a long one (on L): the pass, then
// N Z V C of sr from it.
template <int Size>
inline void set_flags(m68000_device& c, uint16_t w) {
    pass<Size>(c, w);
    c.sr = uint16_t((c.sr & 0xFFF0) | (c.alu_flags & 0x0F));
}
inline void low_word_flags(m68000_device& c, uint16_t l) { set_flags<2>(c, l); }
// The second flag stage of a long move (on H): N of sr from H, Z of sr kept only when
// H is 0 too; V, C, X and the rest of sr as they were.
inline void high_word_flags(m68000_device& c, uint16_t h) {
    c.pass_word(h);
    c.sr = uint16_t((c.sr & ~uint16_t(flag_n | flag_z)) | (c.alu_flags & flag_n) | (c.sr & c.alu_flags & flag_z));
}

// Both flag stages of a long move at once, where no access lies between them: what
// high_word_flags (on H) leaves after low_word_flags (on L): sr's Z only when both
// words are 0, N from H, V and C clear; the ALU holds the pass of H.
inline void long_flags(m68000_device& c, uint16_t l, uint16_t h) {
    c.pass_word(h);
    c.sr = uint16_t((c.sr & 0xFFF0) | (c.alu_flags & flag_n) | ((l | h) == 0 ? flag_z : 0));
}

// ---- step actions (no access) -----------------------------------------------------------------
struct nothing {
    static void run(m68000_device&) {}
};
template <class A, class B>
struct both {
    static void run(m68000_device& c) {
        A::run(c);
        B::run(c);
    }
};
// The early trace check of a split ending (T): runs after the write.
struct trace_check {
    static void run(m68000_device& c) {
        c.derive_opcode_constant();
        if (c.sr & 0x8000) c.next_state = 5;
    }
};
// (An)+ destination: the register takes the stepped value kept in prefetch_addr.
struct raise_destination {
    static void run(m68000_device& c) { dest_areg(c) = c.prefetch_addr; }
};
template <class Src>
struct take_operand {
    static void run(m68000_device& c) { Src::take(c); }
};
template <int Size, class Src>
struct operand_flags {
    static void run(m68000_device& c) { set_flags<Size>(c, Src::carrier(c)); }
};
template <int Size, class Src>
using take_and_flag = both<take_operand<Src>, operand_flags<Size, Src>>;
template <class Src>
struct low_word_stage {
    static void run(m68000_device& c) { low_word_flags(c, Src::lo(c)); }
};
// The low word kept in the low half of addr_temp, then its flag stage.
template <class Src>
struct keep_low_word_stage {
    static void run(m68000_device& c) {
        const uint16_t l = Src::lo(c);
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFF0000u) | l);
        low_word_flags(c, l);
    }
};
struct high_word_stage {
    static void run(m68000_device& c) { high_word_flags(c, c.alu_source); }
};

// ---- shared phases ----------------------------------------------------------------------------
// The closing prefetch and the instruction ending. Action runs first in the step;
// then the queue moves on (ir, ird and the interrupt sample: the transfer E) and the
// word behind the next opcode is read at Q, taken from prefetch_addr or from pc.
template <int L, bool QFromPc = false, class Action = nothing>
struct closing_prefetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        Action::run(c);
        c.bus_addr = QFromPc ? c.pc : c.prefetch_addr;
        c.pc = c.bus_addr;
        c.prefetch_addr = c.bus_addr + 2;
        c.ir = c.ird = c.irc;
        c.sample_interrupt();
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        c.end_instruction();
        M68K_END
    }
};

// The program read of the next opcode at prefetch_addr, then the closing prefetch.
template <int L>
struct opcode_fetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.bus_addr;
        c.prefetch_addr = c.bus_addr + 2;
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};
template <int L>
using opcode_fetch_then_close = phase_chain<opcode_fetch<L>, closing_prefetch<L + 2>>;

// A source's extension word d16 (or an absolute short address, with a zero base):
// the address Base + d16 waits in prefetch_addr while the next word is read into
// the queue. The absolute short address of a long move moves pc to the word read.
template <int L, class Base, bool SetsPc = false>
struct extension_disp {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.prefetch_addr = Base::get(c) + sext16(c.data_in);
        if (SetsPc) c.pc = c.bus_addr;
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// A source's brief extension word: 2 internal cycles, the address Base + d8 + index
// into prefetch_addr, the next word read into the queue (label L or LL).
template <int L, int LL, class Base>
struct extension_index {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        c.bus_addr = c.prefetch_addr;
        c.micro_cond = c.irc & 0x800;
        c.prefetch_addr = index_address(c, Base::get(c));
        M68K_INDEXED_PROGRAM_READ(c.micro_cond, L, LL)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// The first of two words that make a long value (an absolute long address or a long
// immediate): the word in data_in goes into the high half of Target while the second
// word is read, into data_in only (the queue keeps the first).
template <int L, uint32_t m68000_device::*Target>
struct high_word_fetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        store_whole(c.*Target, (c.*Target & 0xFFFFu) | (uint32_t(c.data_in) << 16));
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(L)
        c.data_in = c.bus_value;
        M68K_END
    }
};
// The second of the two: it goes into the low half of Target (and, for a long
// immediate moved to an absolute short address, into the high half of addr_temp
// too), pc moves to the word read next (into the queue), and prefetch_addr stays,
// moves on, or takes Target.
enum class next_address { stays, moves_on, target };
template <int L, uint32_t m68000_device::*Target, next_address Next, bool AddressHighToo = false>
struct low_word_fetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.bus_addr;
        store_whole(c.*Target, (c.*Target & 0xFFFF0000u) | c.data_in);
        if (AddressHighToo) store_whole(c.addr_temp, (c.addr_temp & 0xFFFFu) | (uint32_t(c.data_in) << 16));
        if (Next == next_address::moves_on) c.prefetch_addr += 2;
        if (Next == next_address::target) c.prefetch_addr = c.*Target;
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// A destination's address from a d16 (or an absolute short address, zero base): the
// address waits in prefetch_addr while the word behind it is read into irc. Pre runs
// before the address is formed, Post after it.
template <int L, class Base, class Disp, class Pre, class Post>
struct dest_address_prefetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        Pre::run(c);
        c.bus_addr = c.prefetch_addr;
        c.pc = c.bus_addr;
        c.prefetch_addr = Base::get(c) + sext16(Disp::get(c));
        Post::run(c);
        M68K_PROGRAM_READ(L)
        c.irc = c.bus_value;
        M68K_END
    }
};

// A destination's address from a brief extension word (index fields from irc, d8
// from D8): 2 internal cycles, the address into prefetch_addr, the word behind it
// read into irc (and data_in after a register or immediate source).
template <int L, int LL, class D8, class Pre, class Post, bool LoadsDataIn>
struct dest_index_prefetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.cycles -= 2;
        Pre::run(c);
        {
            const uint16_t d8 = D8::get(c);
            c.bus_addr = c.prefetch_addr;
            c.micro_cond = c.irc & 0x800;
            c.pc = c.bus_addr;
            c.prefetch_addr = indexed_address(c, dest_areg(c), d8, c.irc);
        }
        Post::run(c);
        M68K_INDEXED_PROGRAM_READ(c.micro_cond, L, LL)
        c.irc = c.bus_value;
        if (LoadsDataIn) c.data_in = c.bus_value;
        M68K_END
    }
};

// The low word of an absolute long destination after a register or immediate
// source (the high word waits in addr_temp): pc moves to the next opcode, Action
// runs, the address waits in prefetch_addr while the next opcode is read into irc.
template <int L, class Action>
struct absl_low_word_prefetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.bus_addr;
        Action::run(c);
        c.prefetch_addr = (c.addr_temp & 0xFFFF0000u) | c.data_in;
        M68K_PROGRAM_READ(L)
        c.irc = c.bus_value;
        M68K_END
    }
};

// The first step of a -(Ax) destination: the closing prefetch comes first, with
// Ax - Dec waiting in prefetch_addr (Dec: the step of a short move; 2, the first half
// of the 4, for a long one).
template <int L, int Size, class Action>
struct predec_prefetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.bus_addr;
        c.prefetch_addr = dest_areg(c) - (Size == 4 ? 2u : operand_step<Size>(uint32_t(c.opcode) >> 9));
        c.ir = c.irc;
        Action::run(c);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};
// The last write of a -(Ax) destination: Ax takes the address, the ending's transfer
// is made (ird, the interrupt sample), the word in alu_result is written and the
// instruction ends.
template <int L, int Size>
struct predec_final_write {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        dest_areg(c) = c.bus_addr;
        latch_decode(c);
        c.data_out = out_word<Size>(c.alu_result);
        c.prefetch_addr = c.pc + 2;
        M68K_OPERAND_WRITE(Size, L)
        c.end_instruction();
        M68K_END
    }
};

// ---- operands of the sources ------------------------------------------------------------------
// A register or immediate source gives its operand where a step uses it; a memory
// source hands it over in bus_value (the short moves) or in alu_temp/alu_source (H)
// and data_in (L).
template <class Get>
struct register_operand {
    static constexpr bool memory = false;
    static void take(m68000_device&) {}
    static uint16_t carrier(m68000_device& c) { return uint16_t(Get::value(c)); }
    static uint32_t value(m68000_device& c) { return Get::value(c); }
    static uint16_t lo(m68000_device& c) { return uint16_t(Get::value(c)); }
    static uint16_t hi(m68000_device& c) { return uint16_t(Get::value(c) >> 16); }
    // The word that MOVEA.W passes through the ALU in place of the operand.
    static uint16_t movea_pass_word(m68000_device& c) { return Get::pass_word(c); }
};
struct data_register {
    static uint32_t value(m68000_device& c) { return source_dreg(c); }
    static uint16_t pass_word(m68000_device& c) { return uint16_t(source_dreg(c) >> 16); }
};
struct address_register {
    static uint32_t value(m68000_device& c) { return source_areg(c); }
    static uint16_t pass_word(m68000_device& c) { return uint16_t(source_areg(c) >> 16); }
};
struct immediate {
    static uint32_t value(m68000_device& c) { return c.data_temp; }
    static uint16_t pass_word(m68000_device&) { return 0; }
};
struct memory_operand {
    static constexpr bool memory = true;
    // The first destination step of a short move takes the operand from the read.
    static void take(m68000_device& c) { c.data_in = c.bus_value; }
    static uint16_t carrier(m68000_device& c) { return c.data_in; }
    static uint32_t value(m68000_device& c) { return (uint32_t(c.alu_temp) << 16) | c.data_in; }
    static uint16_t lo(m68000_device& c) { return c.data_in; }
    static uint16_t hi(m68000_device& c) { return c.alu_source; }
};

// ---- source phases of the short moves ----------------------------------------------------------
// #imm: the immediate word goes into the low half of data_temp while the word after
// it is read into the queue.
template <int L>
struct short_immediate_fetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.bus_addr;
        store_whole(c.data_temp, (c.data_temp & 0xFFFF0000u) | c.data_in);
        c.prefetch_addr += 2;
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// (An), (An)+ and -(An): one step and the read. The word in data_in (the next word of
// the instruction stream) is passed into alu_result across the read.
enum class indirect { plain, postinc, predec };
template <int Size, int L, indirect Kind>
struct short_indirect_read {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        {
            uint32_t& r = source_areg(c);
            if (Kind == indirect::predec) {
                c.pc = c.prefetch_addr;
                c.cycles -= 2;
                r -= operand_step<Size>(c.opcode);
            }
            c.bus_addr = r;
            if (Kind != indirect::plain || Size != 1) c.addr_temp = r;
            if (Kind == indirect::postinc) r += operand_step<Size>(c.opcode);
        }
        pass<Size>(c, c.data_in);
        M68K_OPERAND_READ(Size, false, L)
        M68K_END
    }
};

// (xxx).W of a short move: the address waits in addr_temp across the read of the
// word after it; pc moves to that word.
template <int L>
struct short_absw_fetch {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.bus_addr;
        c.addr_temp = sext16(c.data_in);
        M68K_PROGRAM_READ(L)
        c.irc = c.data_in = c.bus_value;
        M68K_END
    }
};

// The operand read after the address steps: the address from prefetch_addr or from
// addr_temp (kept in addr_temp for (d16,An)), prefetch_addr moves to pc + PcPlus,
// and the word the queue just took is passed into alu_result.
template <int Size, int L, bool Pc, bool FromAddrTemp, uint32_t PcPlus, bool KeepsAddress>
struct short_read_step {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = FromAddrTemp ? c.addr_temp : c.prefetch_addr;
        if (KeepsAddress) c.addr_temp = c.bus_addr;
        c.prefetch_addr = c.pc + PcPlus;
        pass<Size>(c, c.data_in);
        M68K_OPERAND_READ(Size, Pc, L)
        M68K_END
    }
};

// ---- destination phases of the short moves ------------------------------------------------------
// (Ax) and (Ax)+: the write at Ax with F, Ax + n kept in prefetch_addr.
template <int Size, class Src, int L, bool Postinc>
struct short_indirect_write {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        Src::take(c);
        {
            const uint32_t a = dest_areg(c);
            const uint16_t v = Src::carrier(c);
            c.bus_addr = a;
            c.pc = c.prefetch_addr;
            c.prefetch_addr = a + operand_step<Size>(uint32_t(c.opcode) >> 9);
            c.data_out = out_word<Size>(v);
            set_flags<Size>(c, v);
        }
        if (Postinc) c.ir = c.irc;
        M68K_OPERAND_WRITE(Size, L)
        M68K_END
    }
};

// The write after a destination's address step, register or immediate source: F
// with the write, the queue's word into ir.
template <int Size, class Src, int L>
struct short_register_write {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        {
            const uint16_t v = Src::carrier(c);
            c.data_out = out_word<Size>(v);
            c.prefetch_addr = c.pc + 2;
            set_flags<Size>(c, v);
        }
        M68K_OPERAND_WRITE(Size, L)
        M68K_END
    }
};

// The write of a split ending (F before, T and E after it): the interrupt sample I
// in its step, the operand from alu_result.
template <int Size, int L>
struct short_split_write {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        latch_decode(c);
        c.data_out = out_word<Size>(c.alu_result);
        c.prefetch_addr = c.pc + 2;
        M68K_OPERAND_WRITE(Size, L)
        M68K_END
    }
};

// (xxx).L after a memory source: F, the low address word read, the write to the
// joined address.
template <int Size, class Src, int L>
struct short_absl_memory_write {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        Src::take(c);
        c.bus_addr = c.prefetch_addr;
        c.pc = c.bus_addr;
        store_whole(c.addr_temp, (c.addr_temp & 0xFFFFu) | (uint32_t(c.alu_result) << 16));
        set_flags<Size>(c, Src::carrier(c));
        M68K_PROGRAM_READ(L)
        c.data_in = c.bus_value;
        c.bus_addr = (c.addr_temp & 0xFFFF0000u) | c.data_in;
        c.data_out = out_word<Size>(c.alu_result);
        c.prefetch_addr = c.pc + 2;
        M68K_OPERAND_WRITE(Size, L + 2)
        M68K_END
    }
};

// Rd (the low byte or word of Dx) and F, in the closing prefetch.
template <int Size, class Src>
struct short_register_destination {
    static void run(m68000_device& c) {
        Src::take(c);
        const uint16_t v = Src::carrier(c);
        const uint32_t keep = Size == 1 ? 0xFFFFFF00u : 0xFFFF0000u;
        uint32_t& d = dest_dreg(c);
        store_whole(d, (d & keep) | (v & ~keep));
        set_flags<Size>(c, v);
    }
};
// Ra of MOVEA.W, in the closing prefetch: the word sign-extended into Ax; no F. A
// register or immediate source passes another word through the ALU and keeps the
// value in addr_temp too.
template <class Src>
struct movea_word_destination {
    static void run(m68000_device& c) {
        Src::take(c);
        const uint32_t v = sext16(Src::carrier(c));
        if constexpr (!Src::memory) {
            c.alu_flags = m68k_alu::logic<2>(Src::movea_pass_word(c), c.sr).flags;
            c.addr_temp = v;
        }
        dest_areg(c) = v;
    }
};

// ---- source phases of the long moves --------------------------------------------------------
// The operand's two reads (rh at the address, rl 2 above it). Addr gives the first
// address; the step before rl moves prefetch_addr to pc + PcPlus, raises An for
// (An)+ and, for the destinations that use it, keeps the low word's address in
// addr_temp.
enum class long_address { an, predec, prefetch };
template <int L, bool Pc, long_address Addr, bool Postinc, uint32_t PcPlus, bool KeepsLowAddress>
struct long_read {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (Addr == long_address::predec) {
            c.cycles -= 2;
            source_areg(c) -= 4;
        }
        c.bus_addr = Addr == long_address::prefetch ? c.prefetch_addr : source_areg(c);
        c.prefetch_addr = c.bus_addr + 2;
        c.alu_result = c.data_in;
        M68K_OPERAND_READ(2, Pc, L)
        c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.alu_temp = c.alu_source = c.data_in;
        if (KeepsLowAddress) c.addr_temp = c.bus_addr;
        if (Postinc) source_areg(c) += 4;
        c.prefetch_addr = c.pc + PcPlus;
        M68K_OPERAND_READ(2, Pc, L + 2)
        c.data_in = c.bus_value;
        M68K_END
    }
};

// ---- destination phases of the long moves ---------------------------------------------------
// Dn: V into Dx and both flag stages, in the closing prefetch.
template <class Src>
struct long_register_destination {
    static void run(m68000_device& c) {
        dest_dreg(c) = Src::value(c);
        long_flags(c, Src::lo(c), Src::hi(c));
    }
};
// MOVEA.L: V into Ax, alu_flags from H alone; sr untouched.
template <class Src>
struct movea_long_destination {
    static void run(m68000_device& c) {
        const uint32_t v = Src::value(c);
        c.alu_flags = m68k_alu::logic<2>(v >> 16, c.sr).flags;
        dest_areg(c) = v;
    }
};

// (An) and (An)+: H at A, then L at A + 2. After a memory source both flag stages
// come before their write; after a register or immediate source each one write
// later (stage 1 with the low write, stage 2 in the closing prefetch).
template <class Src, int L, bool Postinc>
struct long_indirect_writes {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        {
            const uint32_t a = dest_areg(c);
            c.bus_addr = a;
            c.pc = c.prefetch_addr;
            c.prefetch_addr = a + 2;
        }
        if (Src::memory) {
            c.data_out = c.alu_temp;
            low_word_flags(c, c.data_in);
        } else {
            c.data_out = c.alu_source = Src::hi(c);
        }
        M68K_OPERAND_WRITE(2, L)
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        if (Src::memory) {
            c.data_out = c.alu_result;
            c.prefetch_addr = c.bus_addr + 2;
            high_word_flags(c, c.alu_source);
        } else {
            const uint16_t l = Src::lo(c);
            c.data_out = l;
            c.prefetch_addr = Postinc ? c.bus_addr + 2 : c.pc;
            low_word_flags(c, l);
        }
        M68K_OPERAND_WRITE(2, L + 2)
        M68K_END
    }
};

// -(An), between the closing prefetch and the last write: L (in alu_result since
// stage 1) at A - 2, stage 2 on H, A - 4 kept in prefetch_addr.
template <class Src, int L>
struct long_predec_low_write {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.data_out = c.alu_result;
        c.prefetch_addr = c.bus_addr - 2;
        high_word_flags(c, Src::hi(c));
        M68K_OPERAND_WRITE(2, L)
        M68K_END
    }
};

// The two writes at the address in prefetch_addr in the memory order ((d16,An) and
// (d8,An,Xi) after a memory source, (xxx).W and (xxx).L after any): stage 2 before
// the high write, L from the low half of addr_temp (a memory source's L is put
// there from alu_result; a register source put it there with stage 1).
template <class Src, int L, bool SetsAluSource>
struct long_memory_order_writes {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        if (Src::memory) {
            c.data_out = c.alu_temp;
            store_whole(c.addr_temp, (c.addr_temp & 0xFFFF0000u) | c.alu_result);
            high_word_flags(c, c.alu_source);
        } else {
            const uint16_t h = Src::hi(c);
            c.data_out = h;
            if (SetsAluSource) c.alu_source = h;
            high_word_flags(c, h);
        }
        c.prefetch_addr = c.bus_addr + 2;
        M68K_OPERAND_WRITE(2, L)
        c.bus_addr = c.prefetch_addr;
        c.data_out = uint16_t(c.addr_temp);
        c.prefetch_addr = c.pc + 2;
        M68K_OPERAND_WRITE(2, L + 2)
        M68K_END
    }
};

// The two writes of (d16,An) and (d8,An,Xi) after a register or immediate source:
// stage 2 on the sr the instruction found before the high write, stage 1 before the
// low write (and stage 2 again in the closing prefetch).
template <class Src, int L>
struct long_register_order_writes {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        {
            const uint16_t h = Src::hi(c);
            c.data_out = c.alu_source = h;
            c.prefetch_addr = c.bus_addr + 2;
            high_word_flags(c, h);
        }
        M68K_OPERAND_WRITE(2, L)
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        {
            const uint16_t l = Src::lo(c);
            c.data_out = l;
            c.prefetch_addr = c.pc + 2;
            low_word_flags(c, l);
        }
        M68K_OPERAND_WRITE(2, L + 2)
        M68K_END
    }
};

// (xxx).L after a memory source: the low address word read (the high one parked in
// alu_result), stage 1 and H at the address, stage 2 and L above it.
template <int L>
struct long_absl_memory_writes {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.bus_addr = c.prefetch_addr;
        c.pc = c.bus_addr;
        c.addr_temp = (uint32_t(c.alu_result) << 16) | c.data_in;
        c.alu_result = c.alu_source;
        M68K_PROGRAM_READ(L)
        c.data_in = c.bus_value;
        c.bus_addr = (c.addr_temp & 0xFFFF0000u) | c.data_in;
        c.data_out = c.alu_result;
        c.prefetch_addr = c.bus_addr + 2;
        low_word_flags(c, uint16_t(c.addr_temp));
        M68K_OPERAND_WRITE(2, L + 2)
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        c.data_out = c.alu_result;
        c.prefetch_addr = c.pc + 2;
        high_word_flags(c, c.alu_source);
        M68K_OPERAND_WRITE(2, L + 4)
        M68K_END
    }
};

// ---- the sources ------------------------------------------------------------------------------
// source<Long, Mode, Size>: its operand policy, its number of accesses, whether it
// has a long-index path, and its phase before destination mode D (LongIndex: the
// label of that path).
template <bool Long, mode M, int Size>
struct source;

// The long destinations (d8,An,Xi) and (xxx).W keep the address of a memory
// operand's low word in addr_temp.
constexpr bool keeps_low_address(mode d) { return d == mode::index || d == mode::absw; }
// The operand's reads at the address that the extension words left in prefetch_addr.
template <int L, bool Pc, uint32_t PcPlus, mode D>
using long_read_at_prefetch = long_read<L, Pc, long_address::prefetch, false, PcPlus, keeps_low_address(D)>;

template <int Size>
struct source<false, mode::dn, Size> : register_operand<data_register> {
    static constexpr int accesses = 0;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = no_steps;
};
template <int Size>
struct source<false, mode::an, Size> : register_operand<address_register> {
    static constexpr int accesses = 0;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = no_steps;
};
template <int Size>
struct source<false, mode::imm, Size> : register_operand<immediate> {
    static constexpr int accesses = 1;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = short_immediate_fetch<2>;
};
template <int Size>
struct source<false, mode::ind, Size> : memory_operand {
    static constexpr int accesses = 1;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = short_indirect_read<Size, 2, indirect::plain>;
};
template <int Size>
struct source<false, mode::postinc, Size> : memory_operand {
    static constexpr int accesses = 1;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = short_indirect_read<Size, 2, indirect::postinc>;
};
template <int Size>
struct source<false, mode::predec, Size> : memory_operand {
    static constexpr int accesses = 1;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = short_indirect_read<Size, 2, indirect::predec>;
};
template <int Size>
struct source<false, mode::disp, Size> : memory_operand {
    static constexpr int accesses = 2;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = phase_chain<extension_disp<2, source_an_base>, short_read_step<Size, 4, false, false, 4, true>>;
};
template <int Size>
struct source<false, mode::index, Size> : memory_operand {
    static constexpr int accesses = 2;
    static constexpr bool indexed = true;
    template <int LongIndex, mode>
    using phase = phase_chain<extension_index<2, LongIndex, source_an_base>,
                              short_read_step<Size, 4, false, false, 4, false>>;
};
template <int Size>
struct source<false, mode::absw, Size> : memory_operand {
    static constexpr int accesses = 2;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = phase_chain<short_absw_fetch<2>, short_read_step<Size, 4, false, true, 2, false>>;
};
template <int Size>
struct source<false, mode::absl, Size> : memory_operand {
    static constexpr int accesses = 3;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = phase_chain<high_word_fetch<2, &m68000_device::addr_temp>,
                              low_word_fetch<4, &m68000_device::addr_temp, next_address::stays>,
                              short_read_step<Size, 6, false, true, 2, false>>;
};
template <int Size>
struct source<false, mode::pcdisp, Size> : memory_operand {
    static constexpr int accesses = 2;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = phase_chain<extension_disp<2, pc_base>, short_read_step<Size, 4, true, false, 4, false>>;
};
template <int Size>
struct source<false, mode::pcindex, Size> : memory_operand {
    static constexpr int accesses = 2;
    static constexpr bool indexed = true;
    template <int LongIndex, mode>
    using phase = phase_chain<extension_index<2, LongIndex, pc_base>, short_read_step<Size, 4, true, false, 4, false>>;
};

template <>
struct source<true, mode::dn, 4> : register_operand<data_register> {
    static constexpr int accesses = 0;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = no_steps;
};
template <>
struct source<true, mode::an, 4> : register_operand<address_register> {
    static constexpr int accesses = 0;
    static constexpr bool indexed = false;
    template <int, mode>
    using phase = no_steps;
};
template <>
struct source<true, mode::imm, 4> : register_operand<immediate> {
    static constexpr int accesses = 2;
    static constexpr bool indexed = false;
    template <int, mode D>
    using phase = phase_chain<high_word_fetch<2, &m68000_device::data_temp>,
                              low_word_fetch<4, &m68000_device::data_temp, next_address::moves_on, D == mode::absw>>;
};
template <>
struct source<true, mode::ind, 4> : memory_operand {
    static constexpr int accesses = 2;
    static constexpr bool indexed = false;
    template <int, mode D>
    using phase = long_read<2, false, long_address::an, false, 2, keeps_low_address(D)>;
};
template <>
struct source<true, mode::postinc, 4> : memory_operand {
    static constexpr int accesses = 2;
    static constexpr bool indexed = false;
    template <int, mode D>
    using phase = long_read<2, false, long_address::an, true, 2, keeps_low_address(D)>;
};
template <>
struct source<true, mode::predec, 4> : memory_operand {
    static constexpr int accesses = 2;
    static constexpr bool indexed = false;
    template <int, mode D>
    using phase = long_read<2, false, long_address::predec, false, 2, keeps_low_address(D)>;
};
template <>
struct source<true, mode::disp, 4> : memory_operand {
    static constexpr int accesses = 3;
    static constexpr bool indexed = false;
    template <int, mode D>
    using phase = phase_chain<extension_disp<2, source_an_base>, long_read_at_prefetch<4, false, 4, D>>;
};
template <>
struct source<true, mode::index, 4> : memory_operand {
    static constexpr int accesses = 3;
    static constexpr bool indexed = true;
    template <int LongIndex, mode D>
    using phase = phase_chain<extension_index<2, LongIndex, source_an_base>,
                              long_read_at_prefetch<4, false, 4, D>>;
};
template <>
struct source<true, mode::absw, 4> : memory_operand {
    static constexpr int accesses = 3;
    static constexpr bool indexed = false;
    template <int, mode D>
    using phase = phase_chain<extension_disp<2, zero_base, true>, long_read_at_prefetch<4, false, 2, D>>;
};
template <>
struct source<true, mode::absl, 4> : memory_operand {
    static constexpr int accesses = 4;
    static constexpr bool indexed = false;
    template <int, mode D>
    using phase = phase_chain<high_word_fetch<2, &m68000_device::addr_temp>,
                              low_word_fetch<4, &m68000_device::addr_temp, next_address::target>,
                              long_read_at_prefetch<6, false, 2, D>>;
};
template <>
struct source<true, mode::pcdisp, 4> : memory_operand {
    static constexpr int accesses = 3;
    static constexpr bool indexed = false;
    template <int, mode D>
    using phase = phase_chain<extension_disp<2, pc_base>, long_read_at_prefetch<4, true, 4, D>>;
};
template <>
struct source<true, mode::pcindex, 4> : memory_operand {
    static constexpr int accesses = 3;
    static constexpr bool indexed = true;
    template <int LongIndex, mode D>
    using phase = phase_chain<extension_index<2, LongIndex, pc_base>, long_read_at_prefetch<4, true, 4, D>>;
};

// ---- the destinations ------------------------------------------------------------------------
// The number of accesses of a destination's steps.
constexpr int destination_accesses(bool long_move, mode d) {
    switch (d) {
    case mode::dn:
    case mode::an: return 1;
    case mode::ind:
    case mode::postinc:
    case mode::predec: return long_move ? 3 : 2;
    case mode::disp:
    case mode::index:
    case mode::absw: return long_move ? 4 : 3;
    default: return long_move ? 5 : 4;  // absl
    }
}

// destination<Long, Mode, Size, Src, L, LongIndex>: the steps of a destination mode
// after source Src, its first access labelled L.
template <bool Long, mode D, int Size, class Src, int L, int LongIndex>
struct destination;

template <int Size, class Src, int L, int LI>
struct destination<false, mode::dn, Size, Src, L, LI>
    : closing_prefetch<L, false, short_register_destination<Size, Src>> {};
template <int Size, class Src, int L, int LI>
struct destination<false, mode::an, Size, Src, L, LI> : closing_prefetch<L, false, movea_word_destination<Src>> {};
template <int Size, class Src, int L, int LI>
struct destination<false, mode::ind, Size, Src, L, LI>
    : phase_chain<short_indirect_write<Size, Src, L, false>, closing_prefetch<L + 2, true>> {};
template <int Size, class Src, int L, int LI>
struct destination<false, mode::postinc, Size, Src, L, LI>
    : phase_chain<short_indirect_write<Size, Src, L, true>, closing_prefetch<L + 2, true, raise_destination>> {};
template <int Size, class Src, int L, int LI>
struct destination<false, mode::predec, Size, Src, L, LI>
    : phase_chain<predec_prefetch<L, Size, take_and_flag<Size, Src>>, predec_final_write<L + 2, Size>> {};

// (d16,Ax), (d8,Ax,Xi) and (xxx).W of the short moves: the address step, then after a
// register or immediate source F with the write and one ending; after a memory
// source (and for (xxx).W after any) F before the address read and the split ending.
template <int Size, class Src, int L, class AddressStep, bool Split>
struct short_addressed_destination
    : std::conditional_t<
          Split, phase_chain<AddressStep, short_split_write<Size, L + 2>, closing_prefetch<L + 4, false, trace_check>>,
          phase_chain<AddressStep, short_register_write<Size, Src, L + 2>, closing_prefetch<L + 4>>> {};

template <int Size, class Src, int L, int LI>
struct destination<false, mode::disp, Size, Src, L, LI>
    : short_addressed_destination<
          Size, Src, L,
          std::conditional_t<Src::memory,
                             dest_address_prefetch<L, dest_an_base, from_alu_result, take_operand<Src>,
                                                   operand_flags<Size, Src>>,
                             dest_address_prefetch<L, dest_an_base, from_data_in, nothing, nothing>>,
          Src::memory> {};
template <int Size, class Src, int L, int LI>
struct destination<false, mode::index, Size, Src, L, LI>
    : short_addressed_destination<
          Size, Src, L,
          std::conditional_t<Src::memory,
                             dest_index_prefetch<L, LI, from_alu_result_d8, take_operand<Src>,
                                                 operand_flags<Size, Src>, false>,
                             dest_index_prefetch<L, LI, from_data_in, nothing, nothing, true>>,
          Src::memory> {};
template <int Size, class Src, int L, int LI>
struct destination<false, mode::absw, Size, Src, L, LI>
    : short_addressed_destination<
          Size, Src, L,
          dest_address_prefetch<L, zero_base, std::conditional_t<Src::memory, from_alu_result, from_data_in>,
                                take_operand<Src>, operand_flags<Size, Src>>,
          true> {};
template <int Size, class Src, int L, int LI>
struct destination<false, mode::absl, Size, Src, L, LI>
    : std::conditional_t<Src::memory,
                         phase_chain<short_absl_memory_write<Size, Src, L>, opcode_fetch_then_close<L + 4>>,
                         phase_chain<high_word_fetch<L, &m68000_device::addr_temp>,
                                     absl_low_word_prefetch<L + 2, operand_flags<Size, Src>>,
                                     short_split_write<Size, L + 4>, closing_prefetch<L + 6, false, trace_check>>> {};

template <int Size, class Src, int L, int LI>
struct destination<true, mode::dn, Size, Src, L, LI> : closing_prefetch<L, false, long_register_destination<Src>> {};
template <int Size, class Src, int L, int LI>
struct destination<true, mode::an, Size, Src, L, LI> : closing_prefetch<L, false, movea_long_destination<Src>> {};
template <int Size, class Src, int L, int LI>
struct destination<true, mode::ind, Size, Src, L, LI>
    : phase_chain<long_indirect_writes<Src, L, false>,
                  closing_prefetch<L + 4, Src::memory, std::conditional_t<Src::memory, nothing, high_word_stage>>> {};
template <int Size, class Src, int L, int LI>
struct destination<true, mode::postinc, Size, Src, L, LI>
    : phase_chain<long_indirect_writes<Src, L, true>,
                  closing_prefetch<L + 4, true,
                           std::conditional_t<Src::memory, raise_destination,
                                              both<raise_destination, high_word_stage>>>> {};
template <int Size, class Src, int L, int LI>
struct destination<true, mode::predec, Size, Src, L, LI>
    : phase_chain<predec_prefetch<L, 4, low_word_stage<Src>>, long_predec_low_write<Src, L + 2>,
                  predec_final_write<L + 4, 4>> {};

// (d16,An) and (d8,An,Xi): the address step, then the memory order or the register
// order of the writes.
template <class Src, int L, class AddressStep>
struct long_addressed_destination
    : std::conditional_t<Src::memory,
                         phase_chain<AddressStep, long_memory_order_writes<Src, L + 2, true>, closing_prefetch<L + 6>>,
                         phase_chain<AddressStep, long_register_order_writes<Src, L + 2>,
                                     closing_prefetch<L + 6, false, high_word_stage>>> {};

template <int Size, class Src, int L, int LI>
struct destination<true, mode::disp, Size, Src, L, LI>
    : long_addressed_destination<
          Src, L,
          std::conditional_t<Src::memory,
                             dest_address_prefetch<L, dest_an_base, from_alu_result, nothing, low_word_stage<Src>>,
                             dest_address_prefetch<L, dest_an_base, from_data_in, nothing, nothing>>> {};
template <int Size, class Src, int L, int LI>
struct destination<true, mode::index, Size, Src, L, LI>
    : long_addressed_destination<
          Src, L,
          std::conditional_t<Src::memory,
                             dest_index_prefetch<L, LI, from_alu_result, nothing, low_word_stage<Src>, false>,
                             dest_index_prefetch<L, LI, from_data_in, nothing, nothing, true>>> {};
// (xxx).W: the memory order for every source (a register or immediate source keeps
// L in addr_temp at the address step).
template <int Size, class Src, int L, int LI>
struct destination<true, mode::absw, Size, Src, L, LI>
    : phase_chain<std::conditional_t<Src::memory,
                             dest_address_prefetch<L, zero_base, from_alu_result, nothing, low_word_stage<Src>>,
                             dest_address_prefetch<L, zero_base, from_data_in, nothing, keep_low_word_stage<Src>>>,
          long_memory_order_writes<Src, L + 2, true>, closing_prefetch<L + 6>> {};
template <int Size, class Src, int L, int LI>
struct destination<true, mode::absl, Size, Src, L, LI>
    : std::conditional_t<Src::memory, phase_chain<long_absl_memory_writes<L>, opcode_fetch_then_close<L + 6>>,
                         phase_chain<high_word_fetch<L, &m68000_device::addr_temp>,
                                     absl_low_word_prefetch<L + 2, keep_low_word_stage<Src>>,
                                     long_memory_order_writes<Src, L + 4, false>, closing_prefetch<L + 8>>> {};

// ---- the states -------------------------------------------------------------------------------
// One move state: the source phase, then the destination phase. N accesses store
// 2, 4, ... 2N, plus the long-index labels of the indexed modes.
template <int Size, mode S, mode D>
struct move_state {
    static constexpr bool long_move = Size == 4;
    using src = source<long_move, S, Size>;
    static constexpr int accesses = src::accesses + destination_accesses(long_move, D);
    static constexpr int dest_long_index = 2 * accesses + 2;
    static constexpr int source_long_index = D == mode::index ? 2 * accesses + 4 : 2 * accesses + 2;
    static constexpr int highest_label = src::indexed ? source_long_index
                                         : D == mode::index ? dest_long_index
                                                            : 2 * accesses;
    using source_steps = typename src::template phase<source_long_index, D>;
    using destination_steps = destination<long_move, D, Size, src, 2 + 2 * src::accesses, dest_long_index>;

    template <bool Resume>
    static bool run(m68000_device& c) {
        return source_steps::template run<Resume>(c) && destination_steps::template run<Resume>(c);
    }
};

template <int Size, mode S, mode D>
inline void add_move(m68000_handler_sink& s, uint16_t state) {
    static_assert(move_state<Size, S, D>::highest_label <= 255);
    s.add<move_state<Size, S, D>>(state, uint8_t(move_state<Size, S, D>::highest_label));
}

}  // namespace m68k_move
