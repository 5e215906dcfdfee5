// Where the reference model and the rules of the arithmetic states (OR, SBCD, DIVU,
// DIVS, ADD, SUB, ADDA, SUBA, ADDX, SUBX) disagree. Each rule recognises only its
// runs, puts the core's behaviour into a copy of the reference case at exactly the
// place the rules differ, and then requires the copy to agree with the run (directly
// or through another rule, such as the group-0 frame order), so nothing else may
// differ.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "known_differences.h"

namespace m68k_bench {
namespace {

constexpr int reg_sr = 17, reg_ssp = 16, reg_usp = 15;

const char* stem_of(const reference_case& rc) {
    static const bench b;
    return m68000_device::state_stem(b.cpu->decode_table[rc.opcode]);
}
bool stem_is(const reference_case& rc, std::initializer_list<const char*> stems) {
    const char* s = stem_of(rc);
    for (const char* t : stems)
        if (std::strcmp(s, t) == 0) return true;
    return false;
}
bool stem_starts(const reference_case& rc, const char* prefix) {
    return std::strncmp(stem_of(rc), prefix, std::strlen(prefix)) == 0;
}
bool is_divide(const reference_case& rc) { return stem_starts(rc, "divu_w_") || stem_starts(rc, "divs_w_"); }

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

// Exchanges the address and data of two accesses of the case, keeping their times.
void swap_accesses(reference_case& rc, size_t i, size_t j) {
    std::swap(rc.bus[i].address, rc.bus[j].address);
    std::swap(rc.bus[i].data, rc.bus[j].data);
}

// ---- ADD.L and SUB.L to memory: the low word is written first ---------------------------
// The long read-modify-write states write the result's low word at EA + 2 and then
// its high word at EA, with the pipeline advance between them; the reference writes
// EA first.
const char* const long_write_name = "ADD.L/SUB.L Dx,<ea>: low word written first";
bool long_write_order(const reference_case& rc, const case_run& run) {
    if (!stem_is(rc, {"add_l_dn_ind", "add_l_dn_postinc", "add_l_dn_predec", "add_l_dn_disp", "add_l_dn_index",
                      "add_l_dn_absw", "add_l_dn_absl", "sub_l_dn_ind", "sub_l_dn_postinc", "sub_l_dn_predec",
                      "sub_l_dn_disp", "sub_l_dn_index", "sub_l_dn_absw", "sub_l_dn_absl"}))
        return false;
    const size_t n = rc.bus.size();
    if (run.address_error || n < 3) return false;
    const reference_access &high = rc.bus[n - 2], &low = rc.bus[n - 1];
    if (!high.write || !low.write || high.byte || low.byte || low.address != ((high.address + 2) & 0xFFFFFF))
        return false;
    reference_case fixed = rc;
    swap_accesses(fixed, n - 2, n - 1);
    return explained_after(fixed, run, long_write_name);
}

// ---- ADDX.L and SUBX.L -(Ay),-(Ax): each operand read low word first ------------------------
// The long memory forms read the source's low word at Ay - 2 before its high word at
// Ay - 4, and the destination's likewise; the reference reads each high word first.
const char* const extend_read_name = "ADDX.L/SUBX.L -(Ay),-(Ax): low words read first";
bool extend_long_read_order(const reference_case& rc, const case_run& run) {
    if (!stem_is(rc, {"addx_l_predec_predec", "subx_l_predec_predec"}) || run.address_error) return false;
    if (rc.bus.size() != 7) return false;
    for (size_t i : {0u, 2u})
        if (rc.bus[i].write || rc.bus[i + 1].write || rc.bus[i + 1].address != ((rc.bus[i].address + 2) & 0xFFFFFF))
            return false;
    reference_case fixed = rc;
    swap_accesses(fixed, 0, 1);
    swap_accesses(fixed, 2, 3);
    return explained_after(fixed, run, extend_read_name);
}

// ---- DIVU and DIVS: the divide's cycles come before the ending's prefetch ---------------
// The divide runs between the last operand access and the ending's prefetch, so the
// prefetch comes D cycles after the operand (the divide's data-dependent count); the
// reference makes the prefetch first and charges the divide after it. The accesses
// and the total agree; only the prefetch's time moves.
const char* const divide_timing_name = "DIVU/DIVS: divide cycles before the prefetch";
bool divide_before_prefetch(const reference_case& rc, const case_run& run) {
    if (!is_divide(rc) || run.address_error) return false;
    const std::vector<bus_access> ours = reference_view(run);
    const size_t n = rc.bus.size();
    if (n < 2 || ours.size() != n || rc.bus[n - 1].write || ours[n - 1].status != 0x12) return false;
    for (const reference_access& a : rc.bus)
        if (a.write) return false;  // the divide-by-zero trap agrees as it is
    reference_case fixed = rc;
    fixed.bus[n - 1].when = rc.bus[n - 2].when + (ours[n - 1].when - ours[n - 2].when);
    return explained_after(fixed, run, divide_timing_name);
}

// ---- DIVU and DIVS at an odd operand address: 2 cycles fewer ---------------------------------
// An odd operand address takes the address error at the operand read, before the
// divide starts: the state costs its accesses up to that read, 4 more cycles and the
// exception. The reference spends 2 cycles more before its exception frame.
const char* const divide_fault_name = "DIVU/DIVS odd operand address: 2 cycles fewer";
bool divide_operand_fault(const reference_case& rc, const case_run& run) {
    if (!is_divide(rc) || !run.address_error || run.outcome.cycles != rc.cycles - 2) return false;
    size_t fault = run.log.size();
    for (size_t i = 0; i < run.log.size(); i++)
        if (run.log[i].faulting) {
            fault = i;
            break;
        }
    if (fault == run.log.size() || run.log[fault].write || run.log[fault].status == 0x29) return false;
    for (size_t i = fault + 1; i < run.log.size(); i++)
        if (run.log[i].status != 0x29 && run.log[i].status != 0x39 && run.log[i].status != 0x3A &&
            run.log[i].status != 0x1A)
            return false;  // only the address-error sequence follows the fault
    reference_case fixed = rc;
    fixed.cycles -= 2;
    return explained_after(fixed, run, divide_fault_name);
}

// ---- a word (An)+ operand at an odd address: An stepped ---------------------------------------
// The word (An)+ forms step An by 2 in the step that issues the operand read, so an
// odd An takes the address error with the register stepped; the reference leaves it
// as it was.
const char* const postinc_name = "arithmetic word (An)+ at an odd address: An stepped";
bool word_postinc_stepped(const reference_case& rc, const case_run& run) {
    if (!stem_is(rc, {"or_w_postinc_dn", "or_w_dn_postinc", "add_w_postinc_dn", "add_w_dn_postinc", "sub_w_postinc_dn",
                      "sub_w_dn_postinc", "adda_w_postinc_an", "suba_w_postinc_an", "divu_w_postinc_dn",
                      "divs_w_postinc_dn"}) ||
        !run.address_error)
        return false;
    if (run.log.empty() || !run.log[0].faulting || run.log[0].write || run.log[0].status != 0x11) return false;
    const uint32_t n = rc.opcode & 7;
    const int slot = n != 7 ? int(8 + n) : (rc.initial[reg_sr] & 0x2000) ? reg_ssp : reg_usp;
    if (slot == reg_ssp) return false;  // the frame would lie 2 bytes higher: not this rule's case
    const uint32_t an = rc.initial[slot];
    if (!(an & 1) || rc.final[slot] != an || run.final[slot] != an + 2) return false;
    reference_case fixed = rc;
    fixed.final[slot] = an + 2;
    return explained_after(fixed, run, postinc_name);
}

const known_difference_registrar long_write_rule{
    {long_write_name,
     "ADD.L and SUB.L to memory write the result's low word at EA + 2 before its high word at EA; the reference "
     "writes EA first",
     long_write_order}};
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
const known_difference_registrar divide_fault_rule{
    {divide_fault_name,
     "an odd operand address of DIVU or DIVS takes the address error at the operand read, before the divide; the "
     "reference spends 2 more cycles before its exception frame",
     divide_operand_fault}};
const known_difference_registrar postinc_rule{
    {postinc_name,
     "the word (An)+ forms of OR, ADD, SUB, ADDA, SUBA, DIVU and DIVS step An by 2 in the step that issues the "
     "operand read, so an odd An takes the address error with the register stepped; the reference leaves it as it "
     "was",
     word_postinc_stepped}};

}  // namespace
}  // namespace m68k_bench
