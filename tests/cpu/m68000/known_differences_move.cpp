// Where the move states' rules and the reference model part ways. Each rule
// recognises only the runs it names and checks that the rest of the run agrees.
#include <cstring>

#include "known_differences.h"

namespace m68k_bench {

namespace {


// The opcode fields of a MOVE/MOVEA (line 1, 2 or 3).
struct move_fields {
    bool is_move = false;
    int size = 0;  // 1, 2 or 4
    uint32_t src_mode = 0, src_reg = 0, dst_mode = 0, dst_reg = 0;
    bool src_memory() const { return src_mode >= 2 && !(src_mode == 7 && src_reg == 4); }
};
move_fields fields_of(uint16_t op) {
    move_fields f;
    const uint32_t line = op >> 12;
    f.is_move = line >= 1 && line <= 3;
    f.size = line == 1 ? 1 : line == 3 ? 2 : 4;
    f.src_reg = op & 7;
    f.src_mode = (op >> 3) & 7;
    f.dst_mode = (op >> 6) & 7;
    f.dst_reg = (op >> 9) & 7;
    return f;
}

// ---- trace after a split ending ------------------------------------------------------------
// The short moves whose write is surrounded by the split ending (the interrupt sample
// before it, the trace check after it, the whole transfer in the closing prefetch)
// find a trace request already in next_state when they choose the next state: with
// T set they end in the trace exception at once, where the reference runs the next
// instruction first. Up to the end of the move the runs agree; then comes exactly one
// trace exception whose frame holds the reference's final status register and pc.
bool split_ending_row(const move_fields& f) {
    if (!f.is_move || f.size == 4) return false;
    if (f.dst_mode == 5 || f.dst_mode == 6) return f.src_memory();
    if (f.dst_mode == 7 && f.dst_reg == 0) return true;
    if (f.dst_mode == 7 && f.dst_reg == 1) return !f.src_memory();
    return false;
}

bool trace_after_split_ending(const reference_case& rc, const case_run& run) {
    if (!(rc.initial[reg_sr] & 0x8000) || !split_ending_row(fields_of(rc.opcode))) return false;
    if (run.address_error || run.outcome.runaway) return false;
    const std::vector<bus_access> ours = reference_view(run);
    const size_t n = rc.bus.size();
    if (ours.size() != n + 7) return false;
    // The move itself: its accesses and their timing, and the memory they leave.
    case_run move = run;
    move.log.assign(ours.begin(), ours.begin() + long(n));
    move.outcome.cycles = rc.cycles;
    std::memcpy(move.final, rc.final, sizeof move.final);
    const comparison c = compare_with_reference(rc, move);
    if (!c.agrees()) return false;
    // Then the trace sequence: three frame writes, the vector at 0x24, two prefetches.
    static const uint16_t codes[7] = {0x09, 0x09, 0x09, 0x19, 0x19, 0x1A, 0x1A};
    for (size_t i = 0; i < 7; i++)
        if (ours[n + i].status != codes[i] || ours[n + i].write != (i < 3)) return false;
    if ((ours[n + 3].address & 0xFFFFFF) != 0x24 || (ours[n + 4].address & 0xFFFFFF) != 0x26) return false;
    const uint32_t frame = rc.final[reg_ssp] - 6;
    const uint32_t stacked_pc = (uint32_t(ours[n + 2].data) << 16) | ours[n].data;
    if ((ours[n].address & 0xFFFFFF) != ((frame + 4) & 0xFFFFFE) || ours[n + 1].data != uint16_t(rc.final[reg_sr]) ||
        (stacked_pc & 0xFFFFFF) != (rc.final[reg_pc] & 0xFFFFFF))
        return false;
    // Registers: the move's, with the trace exception's entry on top.
    for (uint32_t i = 0; i < 16; i++)
        if (run.final[i] != rc.final[i]) return false;
    return run.final[reg_ssp] == frame && run.final[reg_sr] == ((rc.final[reg_sr] & 0x7FFF) | 0x2000) &&
           run.outcome.cycles == rc.cycles + 34;
}

const known_difference_registrar trace_rule{
    {"trace after a split ending",
     "a short move whose write lies between the interrupt sample and the trace check finds the trace request in "
     "next_state when it chooses the next state and enters the trace exception at once; the reference runs the "
     "next instruction first",
     trace_after_split_ending}};

}  // namespace

}  // namespace m68k_bench
