// System control: MOVE to and from SR and CCR, MOVE USP, MOVEC, MOVES, RTE,
// STOP, RESET, and the CALLM and RTM encodings.
#include "cpu/m68ec020/m68ec020_ops.h"

namespace {

using u32 = std::uint32_t;

// Executes the system-control opcodes and registers each handler with its opcode pattern and base
// cycles. The privileged handlers start with require_supervisor and return at once when it
// refuses, before they fetch an operand word or change state. Those with an effective address are
// templates, instantiated once per mode in their cost table, so a mode missing from the table gets
// no row here. Costs that the row cannot hold are subtracted from c.cycles inside the handler.
// Handlers that load SR finish the stack pointer and PC first and check for interrupts afterwards,
// because the new SR can change both the active stack and the interrupt mask.
template <ea_mode M>
struct move_from_sr {
    static void run(m68ec020_cpu& c) {
        if (!require_supervisor(c)) return;
        ea<M, 2>::locate(c).write(c, c.get_sr());
    }
};

template <ea_mode M>
struct move_from_ccr {
    static void run(m68ec020_cpu& c) { ea<M, 2>::locate(c).write(c, c.get_ccr()); }
};

template <ea_mode M>
struct move_to_ccr {
    // The operand is a full word, but only its low byte reaches the flags: 0x271F sets CCR from
    // 0x1F.
    static void run(m68ec020_cpu& c) { c.set_ccr(ea<M, 2>::locate(c).read(c) & 0xFF); }
};

template <ea_mode M>
struct move_to_sr {
    static void run(m68ec020_cpu& c) {
        if (!require_supervisor(c)) return;
        const u32 value = ea<M, 2>::locate(c).read(c);
        if constexpr (M != ea_mode::d) mark_flow(c);
        c.set_sr(value);
        // The new SR may have lowered the interrupt mask, so a pending interrupt can become due
        // here.
        c.check_interrupts();
    }
};

// MOVES: the step of (An)+ or -(An) happens before the register is read.
template <unsigned Size, ea_mode M>
struct moves {
    static void run(m68ec020_cpu& c) {
        if (!require_supervisor(c)) return;
        // The extension word comes before the extension words of the address, so it must be
        // fetched before the address is worked out.
        const u32 ext = c.fetch_imm_16();
        const u32 address = ea<M, Size>::address(c);
        mark_flow(c);
        // Bits 15-12 index the joint register file, data registers at 0-7 and address registers at
        // 8-15: 0x9800 names A1, with bit 11 asking for a write.
        u32& reg = c.regs[(ext >> 12) & 15];
        constexpr u32 latch_size = op_size<Size>::latch_size;
        // With bit 11 set the register goes to memory under the function code in DFC; otherwise
        // memory is read under SFC.
        if (ext & 0x800) {
            c.latch(c.dfc, 0, latch_size);
            if constexpr (Size == 1) c.write_8(address, reg);
            else if constexpr (Size == 2) c.write_16(address, reg);
            else c.write_32(address, reg);
            if constexpr (Size == 4) c.cycles -= 2;
            return;
        }
        c.latch(c.sfc, 1, latch_size);
        u32 value;
        if constexpr (Size == 1) value = c.read_8(address);
        else if constexpr (Size == 2) value = c.read_16(address);
        else value = c.read_32(address);
        // An address register takes the sign-extended value whole, while a data register keeps the
        // bits above the operand size. A byte 0x80 makes A0 0xFFFFFF80, but turns D0 from
        // 0x12345678 into 0x12345680.
        if (ext & 0x8000) reg = sign_extend<Size>(value);
        else reg = (reg & ~op_size<Size>::mask) | value;
        c.cycles -= 2;
    }
};

template <unsigned Size>
struct moves_of {
    template <ea_mode M>
    using handler = moves<Size, M>;
};

// CALLM is decoded but the module call is not carried out: it only consumes
// its instruction words.
template <ea_mode M>
struct callm {
    // The address is never used: the fetches and ea_index run only to step over the extension
    // words, and the final 2 covers the immediate word. Absolute long thus passes 4 + 2 = 6 bytes.
    static void run(m68ec020_cpu& c) {
        mark_flow(c);
        if constexpr (M == ea_mode::disp || M == ea_mode::absw || M == ea_mode::pcdisp) (void)c.fetch_imm_16();
        else if constexpr (M == ea_mode::absl) (void)c.fetch_imm_32();
        else if constexpr (M == ea_mode::idx) (void)c.ea_index(c.regs[8 + (c.ir & 7)]);
        else if constexpr (M == ea_mode::pcidx) (void)c.ea_index(c.pc);
        c.pc += 2;
    }
};

void rtm(m68ec020_cpu& c) { mark_flow(c); }

void move_a_usp(m68ec020_cpu& c) {
    if (!require_supervisor(c)) return;
    mark_flow(c);
    // In supervisor mode A7 is a supervisor stack pointer, so the user one sits in its bank slot
    // and can be written without touching regs[15].
    c.sp_bank[0] = c.areg(c.ir);
}

void move_usp_a(m68ec020_cpu& c) {
    if (!require_supervisor(c)) return;
    c.areg(c.ir) = c.sp_bank[0];
}

// The callback, when there is one, sees the line asserted (1) and then released (0). The row's
// base cost is 0, so reset_insn_cycles is the whole charge.
void reset(m68ec020_cpu& c) {
    if (!require_supervisor(c)) return;
    if (c.reset_callback) c.reset_callback(1);
    c.cycles -= c.reset_insn_cycles;
    if (c.reset_callback) c.reset_callback(0);
}

void stop(m68ec020_cpu& c) {
    if (!require_supervisor(c)) return;
    const u32 sr = c.fetch_imm_16();
    mark_flow(c);
    // Set before the interrupt check, so that the check already sees a stopped CPU.
    c.stop_state |= 1;
    c.set_sr(sr);
    c.check_interrupts();
    // Gives up whatever is left of the current cycle budget.
    c.cycles = 0;
}

// Bytes left in a frame after its SR and PC, by format; -1: not accepted.
constexpr int rte_frame_rest[16] = {2, 2, 6, -1, -1, -1, -1, 54, -1, -1, 26, 86, -1, -1, -1, -1};

// A stack of throwaway frames is followed this far; a longer chain (only a
// corrupt stack makes one) is refused as a format error rather than walked
// through the whole address space.
constexpr int rte_max_throwaway = 256;

// Reads SR at sp, PC at sp + 2 and the format word at sp + 6, and checks the format before
// changing anything for that frame. A refused frame therefore stays on the stack when the format
// error is raised. Throwaway frames (format 1) only load SR and loop; any other accepted frame
// ends the instruction.
void rte(m68ec020_cpu& c) {
    if (!require_supervisor(c)) return;
    mark_flow(c);
    for (int throwaway = 0; throwaway <= rte_max_throwaway; ++throwaway) {
        const u32 sp = c.regs[15];
        const u32 format_word = c.read_16_fc(sp + 6, c.data_fc());
        const u32 format = format_word >> 12;
        if (format_word > 0xBFFF || rte_frame_rest[format] < 0) break;
        const u32 sr = c.read_16_fc(sp, c.data_fc());
        if (format == 1) {
            // A7 must be past the 8-byte frame before SR is loaded, because the new SR can switch
            // stacks. The next pass then reads regs[15] afresh and finds the frame on whichever
            // stack is now active.
            c.regs[15] = sp + 8;
            c.set_sr(sr);
            continue;
        }
        c.regs[15] = sp + 2;
        const u32 new_pc = c.pull_32();
        // Format 2 ends at 2 + 4 + 6 = 12 bytes past the frame's start. This too has to be done
        // before set_sr can switch the stack away.
        c.regs[15] += static_cast<u32>(rte_frame_rest[format]);
        c.pc = new_pc;
        c.set_sr(sr);
        c.check_interrupts();
        c.instr_mode = 0;
        c.run_mode = 0;
        return;
    }
    c.format_error_exception();
}

// The control register of a MOVEC extension word, or null when the code is
// not one of the 68EC020's.
u32* control_register(m68ec020_cpu& c, u32 code) {
    switch (code) {
    case 0x000: return &c.sfc;
    case 0x001: return &c.dfc;
    case 0x002: return &c.cacr;
    case 0x800: return &c.sp_bank[0];
    case 0x801: return &c.vbr;
    case 0x802: return &c.caar;
    // The active stack pointer lives in regs[15] and the inactive one in its bank slot. With the M
    // flag set, 0x803 (master) is therefore A7 itself and 0x804 (interrupt) is the banked copy;
    // with it clear they swap. This relies on the caller having checked for supervisor mode.
    case 0x803: return (c.flag_m & 2) ? &c.regs[15] : &c.sp_bank[6];
    case 0x804: return (c.flag_m & 2) ? &c.sp_bank[4] : &c.regs[15];
    default: return nullptr;
    }
}

void movec_from_ctrl(m68ec020_cpu& c) {
    if (!require_supervisor(c)) return;
    const u32 ext = c.fetch_imm_16();
    mark_flow(c);
    const u32* reg = control_register(c, ext & 0xFFF);
    if (!reg) {
        c.illegal_exception();
        return;
    }
    c.regs[(ext >> 12) & 15] = *reg;
}

void movec_to_ctrl(m68ec020_cpu& c) {
    if (!require_supervisor(c)) return;
    const u32 ext = c.fetch_imm_16();
    mark_flow(c);
    const u32 code = ext & 0xFFF;
    u32* reg = control_register(c, code);
    if (!reg) {
        c.illegal_exception();
        return;
    }
    const u32 value = c.regs[(ext >> 12) & 15];
    switch (code) {
    case 0x000:
    case 0x001: *reg = value & 7; break;
    case 0x002:
        // Bits 2 and 3 are commands to clear the cache, not stored state: writing 0x9 invalidates
        // the cache and leaves 1 in CACR.
        if (value & 0xC) {
            c.invalidate_icache();
            c.cacr = value & 3;
        } else {
            c.cacr = value & 0xF;
        }
        break;
    default: *reg = value; break;
    }
}

constexpr ea_cost from_sr_modes[] = {
    {ea_mode::d, 8},     {ea_mode::ind, 12}, {ea_mode::inc, 12},  {ea_mode::dec, 13},
    {ea_mode::disp, 13}, {ea_mode::idx, 15}, {ea_mode::absw, 12}, {ea_mode::absl, 12},
};
constexpr ea_cost from_ccr_modes[] = {
    {ea_mode::d, 4},    {ea_mode::ind, 8},  {ea_mode::inc, 8},  {ea_mode::dec, 9},
    {ea_mode::disp, 9}, {ea_mode::idx, 11}, {ea_mode::absw, 8}, {ea_mode::absl, 8},
};
constexpr ea_cost to_ccr_modes[] = {
    {ea_mode::d, 4},    {ea_mode::ind, 8},    {ea_mode::inc, 8},    {ea_mode::dec, 9},
    {ea_mode::disp, 9}, {ea_mode::idx, 11},   {ea_mode::absw, 8},   {ea_mode::absl, 8},
    {ea_mode::pcdisp, 9}, {ea_mode::pcidx, 11}, {ea_mode::imm, 6},
};
constexpr ea_cost to_sr_modes[] = {
    {ea_mode::d, 8},       {ea_mode::ind, 12},    {ea_mode::inc, 12},  {ea_mode::dec, 13},
    {ea_mode::disp, 13},   {ea_mode::idx, 15},    {ea_mode::absw, 12}, {ea_mode::absl, 12},
    {ea_mode::pcdisp, 13}, {ea_mode::pcidx, 15},  {ea_mode::imm, 10},
};
constexpr ea_cost moves_modes[] = {
    {ea_mode::ind, 9},  {ea_mode::inc, 9},   {ea_mode::dec, 10},  {ea_mode::disp, 10},
    {ea_mode::idx, 12}, {ea_mode::absw, 9},  {ea_mode::absl, 9},
};
// Byte size lists A7 separately for (An)+ and -(An), because a byte step on the stack pointer
// moves it by 2 to keep it even.
constexpr ea_cost moves_b_modes[] = {
    {ea_mode::ind, 9},  {ea_mode::inc, 9},   {ea_mode::inc7, 9}, {ea_mode::dec, 10}, {ea_mode::dec7, 10},
    {ea_mode::disp, 10}, {ea_mode::idx, 12}, {ea_mode::absw, 9}, {ea_mode::absl, 9},
};
constexpr ea_cost callm_modes[] = {
    {ea_mode::ind, 64},  {ea_mode::disp, 65},   {ea_mode::idx, 67},   {ea_mode::absw, 64},
    {ea_mode::absl, 64}, {ea_mode::pcdisp, 65}, {ea_mode::pcidx, 67},
};

}  // namespace

void m68ec020_rows_sysctl(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::sysctl);
    add_ea_rows<move_from_sr, from_sr_modes>(rows, 0x40C0, "op_move_w_sr_%");
    add_ea_rows<move_from_ccr, from_ccr_modes>(rows, 0x42C0, "op_move_w_ccr_%");
    add_ea_rows<move_to_ccr, to_ccr_modes>(rows, 0x44C0, "op_move_w_%_ccr");
    add_ea_rows<move_to_sr, to_sr_modes>(rows, 0x46C0, "op_move_w_%_sr");
    add_ea_rows<moves_of<1>::handler, moves_b_modes>(rows, 0x0E00, "op_moves_b_%");
    add_ea_rows<moves_of<2>::handler, moves_modes>(rows, 0x0E40, "op_moves_w_%");
    add_ea_rows<moves_of<4>::handler, moves_modes>(rows, 0x0E80, "op_moves_l_%");
    add_ea_rows<callm, callm_modes>(rows, 0x06C0, "op_callm_%");
    // Shares its base with CALLM without overlap: the 16 register encodings fill 0x06C0-0x06CF,
    // and CALLM's first listed mode, (An), starts at 0x06D0.
    rows.add(0x06C0, 0xFFF0, 19, handler_of<&rtm>(), "op_rtm");
    rows.add(0x4E60, 0xFFF8, 2, handler_of<&move_a_usp>(), "op_move_l_a_usp");
    rows.add(0x4E68, 0xFFF8, 2, handler_of<&move_usp_a>(), "op_move_l_usp_a");
    rows.add(0x4E70, 0xFFFF, 0, handler_of<&reset>(), "op_reset");
    rows.add(0x4E72, 0xFFFF, 8, handler_of<&stop>(), "op_stop");
    rows.add(0x4E73, 0xFFFF, 20, handler_of<&rte>(), "op_rte");
    rows.add(0x4E7A, 0xFFFF, 6, handler_of<&movec_from_ctrl>(), "op_movec_from_ctrl");
    rows.add(0x4E7B, 0xFFFF, 12, handler_of<&movec_to_ctrl>(), "op_movec_to_ctrl");
}
