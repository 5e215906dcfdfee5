// Where the reference model and the rules of ADDQ, SUBQ, the bit instructions and
// MOVEP disagree. Each rule recognises only the cases it names, from the case alone,
// and puts the core's behaviour into a copy of the reference case exactly where the
// rules differ; the run must equal the copy, so nothing else may differ.
#include <cstring>
#include <utility>

#include "known_differences.h"

namespace m68k_bench {
namespace {

// ---- BTST Dx,#imm: the closing cycles ----------------------------------------------------------
// BTST with an immediate destination reads its two words and then spends 2 internal
// cycles after the last read, as the data-register forms do (10 cycles in all); the
// reference takes 8. The accesses and their times agree; only the total differs.
const char* const btst_immediate_name = "BTST Dx,#imm: 2 closing cycles";
bool btst_immediate_cycles(const reference_case& rc, reference_case& out) {
    if ((rc.opcode & 0xF1FF) != 0x013C) return false;
    reference_case fixed = rc;
    fixed.cycles += 2;
    out = fixed;
    return true;
}

const known_difference_registrar btst_immediate_rule{
    {btst_immediate_name,
     "BTST Dx,#imm ends with 2 internal cycles after its second program read (10 cycles); the reference takes 8",
     btst_immediate_cycles}};

}  // namespace
}  // namespace m68k_bench
