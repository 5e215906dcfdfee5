// Where the reference model and the rules of the immediate-operand states disagree.
// Each rule recognises its cases from the case alone and puts the core's accesses
// into a copy of the reference case at exactly the place the rules differ; the run
// must equal the copy, so nothing else may differ.
#include <cstring>

#include "known_differences.h"

namespace m68k_bench {
namespace {

// ---- ORI, ANDI and EORI to CCR and SR: the second read ---------------------------------------------
// After the combination these states read the next instruction's opcode (at A+4) a
// second time, then make the ending's prefetch at A+6. The reference reads the word
// at A+6 twice instead. Only the second read's address (and so its data) differ.
const char* const reread_name = "immediate to CCR or SR reads the next opcode twice";
bool status_register_reread(const reference_case& rc, reference_case& out) {
    switch (rc.opcode) {
    case 0x003C:
    case 0x007C:
    case 0x023C:
    case 0x027C:
    case 0x0A3C:
    case 0x0A7C: break;
    default: return false;
    }
    if (rc.bus.size() < 3) return false;
    const uint32_t a = rc.initial[reg_pc];
    const reference_access& r = rc.bus[1];
    if (r.write || r.byte || r.address != ((a + 6) & 0xFFFFFF)) return false;
    if (rc.bus[2].address != r.address || rc.bus[2].data != r.data) return false;
    reference_case fixed = rc;
    fixed.bus[1].address = (a + 4) & 0xFFFFFF;
    fixed.bus[1].data = case_word(rc, a + 4);
    fixed.bus[1].status = 0x12;
    out = fixed;
    return true;
}

const known_difference_registrar reread{
    {reread_name,
     "ORI, ANDI and EORI to CCR and SR read the next instruction's opcode again after the combination, then the "
     "word after it; the reference reads the word after the next opcode twice",
     status_register_reread}};

}  // namespace
}  // namespace m68k_bench
