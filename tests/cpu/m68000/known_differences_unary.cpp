// Where the reference model and the rules of the single-operand, Scc and DBcc
// states disagree. Each rule recognises its cases from the case alone and puts the
// core's value into a copy of the reference case at exactly the place the rules
// differ; the run must equal the copy (the DBcc frame rule hands its copy to the
// group-0 sequence's builder), so nothing else may differ.
#include <cstring>

#include "conditions.h"
#include "known_differences.h"

namespace m68k_bench {
namespace {

// Puts a word into the case's frame at `a`: the reference's write there and the
// final memory it leaves.
bool patch_frame_word(reference_case& rc, uint32_t a, uint16_t expected, uint16_t value) {
    a &= 0xFFFFFF;
    for (reference_access& x : rc.bus) {
        if (!x.write || x.byte || x.address != a) continue;
        if (x.data != expected) return false;
        x.data = value;
        rc.writes[a] = uint8_t(value >> 8);
        rc.writes[(a + 1) & 0xFFFFFF] = uint8_t(value);
        return true;
    }
    return false;
}

// ---- MOVE to CCR and MOVE to SR: the refill ------------------------------------------------
// After loading the status register these states read the next instruction's first
// word again (the refill), then the word after it (the ending's prefetch). The
// reference reads the word after the next opcode twice instead. Only the refill's
// address (and so its data, the next opcode from memory) differ.
const char* const refill_name = "status-register load refill address";
bool refill_address(const reference_case& rc, reference_case& out) {
    if ((rc.opcode & 0xFDC0) != 0x44C0) return false;
    // The reference's last two accesses: the word after the next opcode, twice.
    const uint32_t next = rc.final[reg_pc] & 0xFFFFFF;
    if (rc.bus.size() < 2) return false;
    const size_t k = rc.bus.size() - 2;
    const reference_access &r = rc.bus[k], &last = rc.bus[k + 1];
    if (r.write || r.byte || r.address != ((next + 2) & 0xFFFFFF) || last.write || last.address != r.address ||
        last.data != r.data)
        return false;
    reference_case fixed = rc;
    fixed.bus[k].address = next;
    fixed.bus[k].data = case_word(rc, next);
    fixed.bus[k].status = 0x12;
    out = fixed;
    return true;
}

// ---- DBcc to an odd target: the stacked PC --------------------------------------------------
// The target is read before the counter decides; an odd one takes the address error
// with pc already at the next instruction (the DBcc's address + 4), which the frame
// stacks. The reference stacks the target + 2.
const char* const dbcc_name = "DBcc odd target: stacked PC";
bool dbcc_stacked_pc(const reference_case& rc, reference_case& out) {
    if ((rc.opcode & 0xF0F8) != 0x50C8) return false;
    const uint32_t a = rc.initial[18];
    const uint32_t target = a + 2 + uint32_t(int32_t(int16_t(case_word(rc, a + 2))));
    if (!(target & 1)) return false;
    const uint32_t ssp = rc.initial[16];
    const uint32_t want = target + 2, ours = a + 4;
    reference_case fixed = rc;
    if (!patch_frame_word(fixed, ssp - 2, uint16_t(want), uint16_t(ours)) ||
        !patch_frame_word(fixed, ssp - 4, uint16_t(want >> 16), uint16_t(ours >> 16)))
        return false;
    return group0_expectation(fixed, out);
}

// ---- DBcc with T set: the trace after the first ending ------------------------------------------
// The condition-true and counter-run-out paths end twice, and the first ending's
// trace check already stores the trace request, so with T set the trace exception
// follows the DBcc at once. The cases start with T set and no trace pending (a
// state a run never reaches: an ending that leaves T set always leaves the request),
// and the reference takes no trace. The expectation is the reference's record
// followed by the trace sequence.
const char* const dbcc_trace_name = "DBcc with T set: trace after the first ending";
bool dbcc_trace(const reference_case& rc, reference_case& out) {
    instruction_fault d;
    if ((rc.opcode & 0xF0F8) != 0x50C8 || !(rc.initial[reg_sr] & 0x8000) || first_instruction_fault(rc, d)) return false;
    // The condition-true and counter-run-out paths; a taken branch ends once.
    if (!condition_holds(uint16_t(rc.opcode >> 8), uint16_t(rc.initial[reg_sr])) &&
        (rc.initial[rc.opcode & 7] & 0xFFFF) != 0)
        return false;
    reference_case e;
    trace_expectation(rc, e);
    out = e;
    return true;
}

const known_difference_registrar refill{
    {refill_name,
     "MOVE to CCR and MOVE to SR read the next instruction's first word again after the load, then the word "
     "after it; the reference reads the word after the next opcode twice",
     refill_address}};
const known_difference_registrar dbcc{
    {dbcc_name,
     "DBcc reads an odd target with pc already at the next instruction, and the address-error frame stacks that "
     "pc (the DBcc's address + 4); the reference stacks the target + 2",
     dbcc_stacked_pc, {}, "group-0 sequence"}};
const known_difference_registrar dbcc_traced{
    {dbcc_trace_name,
     "DBcc's condition-true and counter-run-out paths make a first ending whose trace check stores the trace "
     "request, so with T set the trace follows at once; the cases start with T set and no request pending and "
     "the reference takes no trace",
     dbcc_trace}};

}  // namespace
}  // namespace m68k_bench
