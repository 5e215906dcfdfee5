// Where the reference model and the rules of the immediate-operand states disagree.
// Each rule recognises its runs, puts the core's accesses into a copy of the
// reference case at exactly the place the rules differ, and then requires the copy
// to agree with the run (directly or through another rule), so nothing else may
// differ.
#include <cstring>

#include "known_differences.h"

namespace m68k_bench {
namespace {

// The run against a corrected copy of its case: agrees, or another rule explains it.
bool agrees_after(const reference_case& fixed, const case_run& run, const char* self) {
    static int depth = 0;  // rules may chain, never loop
    if (depth > 4) return false;
    depth++;
    bool ok = compare_with_reference(fixed, run).agrees();
    for (const known_difference& k : known_differences()) {
        if (ok) break;
        if (std::strcmp(k.name, self) != 0 && k.explains(fixed, run)) ok = true;
    }
    depth--;
    return ok;
}

// ---- ADDI.L and SUBI.L on memory: the order of the two writes --------------------------------------
// The long read-modify-write immediates write the result's low word at EA + 2 first
// and its high word at EA second. The reference does so for ORI.L, ANDI.L and EORI.L
// but writes the high word first for ADDI.L and SUBI.L. Only the order of the two
// writes differs: the same words reach the same addresses at the same times.
const char* const write_order_name = "ADDI.L and SUBI.L write the low word first";
bool long_add_sub_write_order(const reference_case& rc, const case_run& run) {
    const uint16_t op = rc.opcode;
    const bool add_sub_long = (op & 0xFDC0) == 0x0480;
    const uint32_t mode = (op >> 3) & 7, reg = op & 7;
    if (!add_sub_long || mode < 2 || (mode == 7 && reg > 1)) return false;
    const std::vector<bus_access> ours = reference_view(run);
    size_t i = 0;
    while (i < ours.size() && !(ours[i].write && ours[i].status == 0x01)) i++;
    if (i + 1 >= ours.size() || i + 1 >= rc.bus.size()) return false;
    const bus_access& lo = ours[i];
    const bus_access& hi = ours[i + 1];
    if (!hi.write || hi.status != 0x01 || lo.lanes != 0xFFFF || hi.lanes != 0xFFFF) return false;
    if ((lo.address & 0xFFFFFF) != ((hi.address + 2) & 0xFFFFFF)) return false;
    const reference_access& first = rc.bus[i];
    const reference_access& second = rc.bus[i + 1];
    if (!first.write || !second.write || first.byte || second.byte) return false;
    if (first.address != (hi.address & 0xFFFFFF) || second.address != (lo.address & 0xFFFFFF)) return false;
    reference_case fixed = rc;
    fixed.bus[i].address = second.address;
    fixed.bus[i].data = second.data;
    fixed.bus[i + 1].address = first.address;
    fixed.bus[i + 1].data = first.data;
    return agrees_after(fixed, run, write_order_name);
}

// ---- ORI, ANDI and EORI to CCR and SR: the second read ---------------------------------------------
// After the combination these states read the next instruction's opcode (at A+4) a
// second time, then make the ending's prefetch at A+6. The reference reads the word
// at A+6 twice instead. Only the second read's address (and so its data) differ.
const char* const reread_name = "immediate to CCR or SR reads the next opcode twice";
bool status_register_reread(const reference_case& rc, const case_run& run) {
    switch (rc.opcode) {
    case 0x003C:
    case 0x007C:
    case 0x023C:
    case 0x027C:
    case 0x0A3C:
    case 0x0A7C: break;
    default: return false;
    }
    const std::vector<bus_access> ours = reference_view(run);
    if (ours.size() < 3 || rc.bus.size() < 3) return false;
    const uint32_t a = rc.initial[18];
    const bus_access& again = ours[1];
    if (again.write || again.status != 0x12 || (again.address & 0xFFFFFF) != ((a + 4) & 0xFFFFFF)) return false;
    const reference_access& r = rc.bus[1];
    if (r.write || r.byte || r.address != ((a + 6) & 0xFFFFFF)) return false;
    if (rc.bus[2].address != r.address || rc.bus[2].data != r.data) return false;
    reference_case fixed = rc;
    fixed.bus[1].address = again.address & 0xFFFFFF;
    fixed.bus[1].data = again.data;
    return agrees_after(fixed, run, reread_name);
}

const known_difference_registrar write_order{
    {write_order_name,
     "a long ADDI or SUBI on memory writes the result's low word at EA + 2 before its high word at EA, as every "
     "long read-modify-write immediate does; the reference writes the high word first for these two",
     long_add_sub_write_order}};
const known_difference_registrar reread{
    {reread_name,
     "ORI, ANDI and EORI to CCR and SR read the next instruction's opcode again after the combination, then the "
     "word after it; the reference reads the word after the next opcode twice",
     status_register_reread}};

}  // namespace
}  // namespace m68k_bench
