// Where the reference model and the rules of the compare, AND, EOR, multiply and
// shift states disagree. Each rule recognises its runs, puts the core's value into a
// copy of the reference case at exactly the place the rules differ, and then requires
// the copy to agree with the run (directly or through another rule, such as the
// group-0 frame order), so nothing else may differ.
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

// ---- a word (An)+ operand at an odd address ---------------------------------------------------
// The word (An)+ source and destination steps of these states (CMP.W, CMPA.W, AND.W,
// EOR.W, MULU, MULS, the memory shifts and rotates, and CMPM.W's Ay) add 2 to An in the
// step that issues the operand read, so the address error of an odd An finds An
// already stepped; the reference leaves it unchanged.
const char* const postinc_name = "logic and shift word (An)+ at an odd address: An stepped";
bool word_postinc_stepped(const reference_case& rc, const case_run& run) {
    struct form {
        uint16_t value, mask;
    };
    static const form forms[] = {
        {0xB058, 0xF1F8},  // CMP.W (An)+,Dx
        {0xB0D8, 0xF1F8},  // CMPA.W (An)+,Ax
        {0xB148, 0xF1F8},  // CMPM.W (Ay)+,(Ax)+: Ay, read first
        {0xB158, 0xF1F8},  // EOR.W Dx,(An)+
        {0xC058, 0xF1F8},  // AND.W (An)+,Dx
        {0xC158, 0xF1F8},  // AND.W Dx,(An)+
        {0xC0D8, 0xF1F8},  // MULU.W (An)+,Dx
        {0xC1D8, 0xF1F8},  // MULS.W (An)+,Dx
        {0xE0D8, 0xF8F8},  // ASx, LSx, ROXx, ROx #1,(An)+
    };
    bool mine = false;
    for (const form& f : forms) mine |= (rc.opcode & f.mask) == f.value;
    if (!mine || !run.address_error) return false;
    const uint32_t n = rc.opcode & 7;
    const int r = n != 7 ? int(8 + n) : (rc.initial[17] & 0x2000) ? 16 : 15;
    const uint32_t an = rc.initial[r];
    if (!(an & 1) || rc.final[r] != an || run.final[r] != an + 2) return false;
    // The faulting access is the operand read through An (the state's first access).
    if (run.log.empty() || !run.log[0].faulting || run.log[0].write || run.log[0].status != 0x11) return false;
    reference_case fixed = rc;
    fixed.final[r] = an + 2;
    return agrees_after(fixed, run, postinc_name);
}

const known_difference_registrar postinc{
    {postinc_name,
     "the word (An)+ forms of these states step An by 2 in the step that issues the operand read, so an odd An "
     "takes the address error with the register stepped; the reference leaves it as it was",
     word_postinc_stepped}};

}  // namespace
}  // namespace m68k_bench
