// Where the reference model and the rules of the arithmetic states (OR, SBCD, DIVU,
// DIVS, ADD, SUB, ADDA, SUBA, ADDX, SUBX) disagree. Each rule recognises only its
// cases, from the case alone, and puts the core's behaviour into a copy of the
// reference case at exactly the place the rules differ; the run must equal that copy
// (or what the rules the group-0 sequence composes with make of it), so nothing else
// may differ, and the reference's own result fails there.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "known_differences.h"

namespace m68k_bench {
namespace {

bool is_divide(const reference_case& rc) { return stem_starts(rc, "divu_w_") || stem_starts(rc, "divs_w_"); }

// ---- ADDX.L and SUBX.L -(Ay),-(Ax): each operand read low word first ------------------------
// The long memory forms read the source's low word at Ay - 2 before its high word at
// Ay - 4, and the destination's likewise; the reference reads each high word first.
// Each pair of reads the record holds (both, or the source's alone when the
// destination faults) is exchanged, address and word; the times stay.
const char* const extend_read_name = "ADDX.L/SUBX.L -(Ay),-(Ax): low words read first";
bool extend_long_read_order(const reference_case& rc, reference_case& out) {
    if (!stem_is(rc, {"addx_l_predec_predec", "subx_l_predec_predec"})) return false;
    auto pair_at = [&](size_t i) {
        return i + 1 < rc.bus.size() && !rc.bus[i].write && !rc.bus[i + 1].write && !rc.bus[i].byte &&
               rc.bus[i + 1].address == ((rc.bus[i].address + 2) & 0xFFFFFF);
    };
    if (!pair_at(0)) return false;
    reference_case fixed = rc;
    swap_accesses(fixed, 0, 1);
    if (pair_at(2)) swap_accesses(fixed, 2, 3);
    out = fixed;
    return true;
}

// ---- DIVU and DIVS: the divide's cycles come before the ending's prefetch ---------------
// The divide runs between the last operand access and the ending's prefetch, so the
// prefetch is the state's last access and ends with the state: it starts 4 cycles
// before the total. The reference makes the prefetch first and charges the divide
// after it, with the same total. Only the prefetch's time moves.
const char* const divide_timing_name = "DIVU/DIVS: divide cycles before the prefetch";
bool divide_before_prefetch(const reference_case& rc, reference_case& out) {
    if (!is_divide(rc) || reference_faults(rc) || rc.bus.empty()) return false;
    for (const reference_access& a : rc.bus)
        if (a.write) return false;  // the divide-by-zero trap agrees as it is
    reference_case fixed = rc;
    fixed.bus.back().when = rc.cycles - 4 + reference_time_offset;
    out = fixed;
    return true;
}

const known_difference_registrar extend_read_rule{
    {extend_read_name,
     "ADDX.L and SUBX.L -(Ay),-(Ax) read each operand's low word (at the register - 2) before its high word (at the "
     "register - 4); the reference reads the high words first",
     extend_long_read_order}};
const known_difference_registrar divide_timing_rule{
    {divide_timing_name,
     "the divide's data-dependent cycles are charged between the last operand access and the ending's prefetch; "
     "the reference prefetches first and divides after it, with the same total",
     divide_before_prefetch}};

}  // namespace
}  // namespace m68k_bench
