// Where the move states' rules and the reference model part ways. Each rule
// recognises only the runs it names and checks that the rest of the run agrees.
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
// T set they end in the trace exception at once, where the reference stops before the
// next instruction. The expectation is the reference's record followed by the trace
// sequence, which stacks the reference's final status register and pc.
bool split_ending_row(const move_fields& f) {
    if (!f.is_move || f.size == 4) return false;
    if (f.dst_mode == 5 || f.dst_mode == 6) return f.src_memory();
    if (f.dst_mode == 7 && f.dst_reg == 0) return true;
    if (f.dst_mode == 7 && f.dst_reg == 1) return !f.src_memory();
    return false;
}

bool trace_after_split_ending(const reference_case& rc, reference_case& out) {
    instruction_fault d;
    if (!(rc.initial[reg_sr] & 0x8000) || !split_ending_row(fields_of(rc.opcode)) || first_instruction_fault(rc, d))
        return false;
    reference_case e;
    trace_expectation(rc, e);
    out = e;
    return true;
}

// ---- MOVE to -(An) in user mode: the I/N bit ---------------------------------------------------
// A MOVE whose write to -(An) faults has made the ending's transfer before the write,
// but the access is still the instruction's data write (status 0x01): the status word
// of the frame carries 0x01 plus the S bit. The reference sets bit 3 (the exception
// sequence's bit) in user mode. Only that bit of that frame word differs.
const char* const predec_status_name = "MOVE to -(An) faulting in user mode: status word bit 3";
bool predec_status_word(const reference_case& rc, reference_case& out) {
    const move_fields f = fields_of(rc.opcode);
    if (!f.is_move || f.size == 1 || f.dst_mode != 4 || (rc.initial[reg_sr] & 0x2000)) return false;
    reference_frame fr;
    if (!find_reference_frame(rc, fr) || (fr.status_word & 0x1F) != 0x09) return false;
    reference_case fixed = rc;
    reference_access& w = fixed.bus[fr.first + 6];  // the status word, at SSP - 14
    w.data = uint16_t(fr.status_word & ~0x08);
    fixed.writes[w.address] = uint8_t(w.data >> 8);
    fixed.writes[(w.address + 1) & 0xFFFFFF] = uint8_t(w.data);
    return group0_expectation(fixed, out);
}

const known_difference_registrar trace_rule{
    {"trace after a split ending",
     "a short move whose write lies between the interrupt sample and the trace check finds the trace request in "
     "next_state when it chooses the next state and enters the trace exception at once; the reference runs the "
     "next instruction first",
     trace_after_split_ending}};
const known_difference_registrar predec_status_rule{
    {predec_status_name,
     "a MOVE's faulting write to -(An) is the instruction's data write (status 0x01), so the frame's status word "
     "has bit 3 clear; the reference sets it in user mode",
     predec_status_word, {}, "group-0 sequence"}};

}  // namespace

}  // namespace m68k_bench
