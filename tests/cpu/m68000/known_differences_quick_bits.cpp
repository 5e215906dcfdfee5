// Where the reference model and the rules of ADDQ, SUBQ, the bit instructions and
// MOVEP disagree. Each rule recognises only the runs it names, puts the core's
// behaviour into a copy of the reference case exactly where the rules differ, and
// then requires the copy to agree with the run (directly or through another rule,
// such as the group-0 frame order), so nothing else may differ.
#include <cstring>
#include <utility>

#include "known_differences.h"

namespace m68k_bench {
namespace {

// The run against a corrected copy of its case: agrees, or another rule explains it.
bool explained_after(const reference_case& fixed, const case_run& run, const char* self) {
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

// ADDQ.L or SUBQ.L with a memory destination (the seven alterable memory modes).
bool quick_long_memory(uint16_t op) {
    if ((op & 0xF0C0) != 0x5080) return false;
    const uint32_t m = (op >> 3) & 7, r = op & 7;
    return m >= 2 && (m < 7 || r <= 1);
}

// ---- ADDQ.L and SUBQ.L to memory: the order of the two writes ----------------------------------
// The long read-modify-write writes the low result word at E + 2 first and the high
// word at E second; the reference writes the high word first. The writes keep their
// times; only which word goes first differs.
const char* const quick_write_order_name = "ADDQ.L/SUBQ.L to memory: low word written first";
bool quick_write_order(const reference_case& rc, const case_run& run) {
    if (!quick_long_memory(rc.opcode) || rc.bus.size() < 2) return false;
    const size_t n = rc.bus.size();
    const reference_access& high_first = rc.bus[n - 2];
    const reference_access& low_second = rc.bus[n - 1];
    if (!high_first.write || !low_second.write || high_first.byte || low_second.byte ||
        low_second.address != ((high_first.address + 2) & 0xFFFFFF))
        return false;
    reference_case fixed = rc;
    std::swap(fixed.bus[n - 2].address, fixed.bus[n - 1].address);
    std::swap(fixed.bus[n - 2].data, fixed.bus[n - 1].data);
    return explained_after(fixed, run, quick_write_order_name);
}

const known_difference_registrar quick_write_order_rule{
    {quick_write_order_name,
     "ADDQ.L and SUBQ.L on a memory long write the low result word (at the address + 2) before the high word; "
     "the reference writes the high word first, at the same two times",
     quick_write_order}};

// ---- BTST Dx,#imm: the closing cycles ----------------------------------------------------------
// BTST with an immediate destination reads its two words and then spends 2 internal
// cycles after the last read, as the data-register forms do (10 cycles in all); the
// reference takes 8. The accesses and their times agree; only the total differs.
const char* const btst_immediate_name = "BTST Dx,#imm: 2 closing cycles";
bool btst_immediate_cycles(const reference_case& rc, const case_run& run) {
    if ((rc.opcode & 0xF1FF) != 0x013C) return false;
    reference_case fixed = rc;
    fixed.cycles += 2;
    return explained_after(fixed, run, btst_immediate_name);
}

const known_difference_registrar btst_immediate_rule{
    {btst_immediate_name,
     "BTST Dx,#imm ends with 2 internal cycles after its second program read (10 cycles); the reference takes 8",
     btst_immediate_cycles}};

}  // namespace
}  // namespace m68k_bench
