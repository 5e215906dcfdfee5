// Where the reference model and the rules of the single-operand, Scc and DBcc
// states disagree. Each rule recognises its runs, puts the core's value into a copy
// of the reference case at exactly the place the rules differ, and then requires
// the copy to agree with the run (directly or through another rule, such as the
// group-0 frame order), so nothing else may differ.
#include <cstring>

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
// address (and so its data) differ.
const char* const refill_name = "status-register load refill address";
bool refill_address(const reference_case& rc, const case_run& run) {
    if ((rc.opcode & 0xFDC0) != 0x44C0) return false;
    const std::vector<bus_access> ours = reference_view(run);
    if (ours.size() != rc.bus.size()) return false;
    size_t k = ours.size();
    for (size_t i = 0; i < ours.size(); i++) {
        const uint32_t ours_address = access_byte_address(ours[i]);
        if (ours_address != rc.bus[i].address || ours[i].write != rc.bus[i].write) {
            if (k != ours.size()) return false;  // a second difference
            k = i;
        }
    }
    if (k + 1 >= ours.size()) return false;
    const bus_access& a = ours[k];
    const reference_access& r = rc.bus[k];
    if (a.write || a.status != 0x12 || r.write || r.byte || r.address != ((a.address + 2) & 0xFFFFFF)) return false;
    if (rc.bus[k + 1].address != r.address || rc.bus[k + 1].data != r.data) return false;
    reference_case fixed = rc;
    fixed.bus[k].address = a.address & 0xFFFFFF;
    fixed.bus[k].data = a.data;
    return explained_after(fixed, run, refill_name);
}

// ---- DBcc to an odd target: the stacked PC --------------------------------------------------
// The target is read before the counter decides; an odd one takes the address error
// with pc already at the next instruction (the DBcc's address + 4), which the frame
// stacks. The reference stacks the target + 2.
const char* const dbcc_name = "DBcc odd target: stacked PC";
bool dbcc_stacked_pc(const reference_case& rc, const case_run& run) {
    if ((rc.opcode & 0xF0F8) != 0x50C8 || !run.address_error) return false;
    const uint32_t a = rc.initial[18];
    const uint32_t target = a + 2 + uint32_t(int32_t(int16_t(case_word(rc, a + 2))));
    if (!(target & 1)) return false;
    const uint32_t ssp = rc.initial[16];
    const uint32_t want = target + 2, ours = a + 4;
    reference_case fixed = rc;
    if (!patch_frame_word(fixed, ssp - 2, uint16_t(want), uint16_t(ours)) ||
        !patch_frame_word(fixed, ssp - 4, uint16_t(want >> 16), uint16_t(ours >> 16)))
        return false;
    return explained_after(fixed, run, dbcc_name);
}

// ---- DBcc with T set: the trace after the first ending ------------------------------------------
// The condition-true and counter-run-out paths end twice, and the first ending's
// trace check already stores the trace request, so with T set the trace exception
// follows the DBcc at once. The cases start with T set and no trace pending (a
// state a run never reaches: an ending that leaves T set always leaves the request),
// and the reference takes no trace. Up to the trace frame the runs must agree, and
// the frame must stack the reference's final pc and sr.
const char* const dbcc_trace_name = "DBcc with T set: trace after the first ending";
bool dbcc_trace(const reference_case& rc, const case_run& run) {
    if ((rc.opcode & 0xF0F8) != 0x50C8 || !(rc.initial[17] & 0x8000) || run.outcome.runaway) return false;
    size_t k = run.log.size();
    for (size_t i = 0; i < run.log.size(); i++)
        if (run.log[i].status == 0x09) {
            k = i;
            break;
        }
    if (k == run.log.size()) return false;
    const std::vector<bus_access> before(run.log.begin(), run.log.begin() + long(k));
    if (!compare_bus(rc, before).empty()) return false;
    const uint32_t ssp = rc.final[16];
    auto frame_word = [&](uint32_t a, uint16_t want) {
        for (size_t i = k; i < run.log.size(); i++)
            if (run.log[i].write && run.log[i].status == 0x09 && (run.log[i].address & 0xFFFFFF) == (a & 0xFFFFFF))
                return run.log[i].data == want;
        return false;
    };
    if (!frame_word(ssp - 2, uint16_t(rc.final[18])) || !frame_word(ssp - 4, uint16_t(rc.final[18] >> 16)) ||
        !frame_word(ssp - 6, uint16_t(rc.final[17])))
        return false;
    for (int i = 0; i < 16; i++)
        if (run.final[i] != rc.final[i]) return false;
    return run.final[16] == ssp - 6;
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
     dbcc_stacked_pc}};
const known_difference_registrar dbcc_traced{
    {dbcc_trace_name,
     "DBcc's condition-true and counter-run-out paths make a first ending whose trace check stores the trace "
     "request, so with T set the trace follows at once; the cases start with T set and no request pending and "
     "the reference takes no trace",
     dbcc_trace}};

}  // namespace
}  // namespace m68k_bench
