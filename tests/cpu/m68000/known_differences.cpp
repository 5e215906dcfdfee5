#include "known_differences.h"

#include <algorithm>
#include <cstring>

namespace m68k_bench {

std::vector<known_difference>& registry() {
    static std::vector<known_difference> rules;
    return rules;
}

known_difference_registrar::known_difference_registrar(const known_difference& k) { registry().push_back(k); }

const char* stem_of(const reference_case& rc) {
    static const bench b;
    return m68000_device::state_stem(b.cpu->decode_table[rc.opcode]);
}

bool stem_starts(const reference_case& rc, const char* prefix) {
    return std::strncmp(stem_of(rc), prefix, std::strlen(prefix)) == 0;
}

bool stem_is(const reference_case& rc, std::initializer_list<const char*> stems) {
    const char* s = stem_of(rc);
    for (const char* t : stems)
        if (std::strcmp(s, t) == 0) return true;
    return false;
}

int address_register_slot(const reference_case& rc, uint32_t n) {
    n &= 7;
    return n != 7 ? int(8 + n) : (rc.initial[reg_sr] & 0x2000) ? reg_ssp : reg_usp;
}

void swap_accesses(reference_case& rc, size_t i, size_t j) {
    std::swap(rc.bus[i].address, rc.bus[j].address);
    std::swap(rc.bus[i].data, rc.bus[j].data);
}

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

std::vector<bus_access> frames_descending(const case_run& run, size_t& first_frame) {
    std::vector<bus_access> ours = reference_view(run);
    first_frame = ours.size();
    for (size_t i = 0; i < ours.size();) {
        if (ours[i].status != 0x29) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < ours.size() && ours[j].status == 0x29) j++;
        first_frame = std::min(first_frame, i);
        std::stable_sort(ours.begin() + long(i), ours.begin() + long(j),
                         [](const bus_access& a, const bus_access& b) { return (a.address & 0xFFFFFF) > (b.address & 0xFFFFFF); });
        i = j;
    }
    return ours;
}

namespace {

// The group-0 frame: the core writes its seven words at SSP -2, -6, -4, -8, -10, -14,
// -12, after 4 internal cycles, and spends 2 more between the handler's two prefetches
// (50 cycles in all, 8 more for the faulting access itself). The reference writes the
// same words from -2 down to -14 and places its internal cycles elsewhere, taking 2
// cycles less when the faulting access was a prefetch after a vector fetch. The core
// keeps its own order and timing; the words, the final registers and memory must agree.
bool group0_frame(const reference_case& rc, const case_run& run) {
    if (!run.address_error || run.outcome.runaway) return false;
    const comparison c = compare_with_reference(rc, run);
    if (!c.registers.empty() || !c.memory.empty()) return false;
    const int64_t extra = run.outcome.cycles - rc.cycles;
    if (extra != 0 && extra != 2) return false;
    size_t first_frame = 0;
    const std::vector<bus_access> ours = frames_descending(run, first_frame);
    return compare_bus(rc, ours, first_frame).empty();
}

// A second address error while the first one's handler is fetched (its vector holds an
// odd address): the reference halts after the vector fetch, while here the address
// error is taken again, and again, until a reset. Up to the halt the runs must agree.
bool double_fault(const reference_case& rc, const case_run& run) {
    if (!run.address_error || rc.bus.size() < 2) return false;
    const reference_access& hi = rc.bus[rc.bus.size() - 2];
    const reference_access& lo = rc.bus.back();
    if (hi.write || lo.write || hi.address != 0x00000C || lo.address != 0x00000E || !(lo.data & 1)) return false;
    size_t first_frame = 0;
    std::vector<bus_access> ours = frames_descending(run, first_frame);
    if (ours.size() < rc.bus.size()) return false;
    ours.resize(rc.bus.size());
    return compare_bus(rc, ours, first_frame).empty();
}


// An exception whose stack pointer is odd: the core takes the address error again at
// every attempt (each one a faulting write below SSP - 2), until a reset; the
// reference halts at the first fault. Up to there the runs must agree: every access
// the reference made, the registers but the PC and the supervisor mode the exception
// entered, and memory.
const char* const odd_stack_name = "odd stack pointer halts the reference";
bool odd_stack_halt(const reference_case& rc, const case_run& run) {
    if (!run.outcome.runaway || !run.address_error || !(run.final[reg_ssp] & 1)) return false;
    size_t first_fault = run.log.size();
    for (size_t i = 0; i < run.log.size(); i++)
        if (run.log[i].faulting) {
            first_fault = i;
            break;
        }
    // After the first fault nothing reaches the reference's bus: only faulting frame
    // writes, or a first fault that is the instruction's own.
    for (size_t i = first_fault + 1; i < run.log.size(); i++)
        if (!run.log[i].faulting || run.log[i].status != 0x29 || !run.log[i].write) return false;
    std::vector<bus_access> ours = reference_view(run);
    if (ours.size() < rc.bus.size()) return false;
    ours.resize(rc.bus.size());
    if (!compare_bus(rc, ours).empty()) return false;
    for (int i = 0; i < 17; i++)
        if (run.final[i] != rc.final[i]) return false;
    if (run.final[reg_sr] != ((rc.final[reg_sr] & 0x5FFF) | 0x2000) && run.final[reg_sr] != rc.final[reg_sr])
        return false;
    return compare_with_reference(rc, run).memory.empty();
}

// A word (An)+ operand at an odd address: the core steps An by 2 in the step that
// issues the operand read, so the address error finds An stepped; the reference leaves
// it as it was. The state's first access is that read, at the address An held.
const char* const postinc_name = "word (An)+ at an odd address: An stepped";
bool postinc_stepped(const reference_case& rc, const case_run& run) {
    if (!run.address_error || run.log.empty()) return false;
    const bus_access& first = run.log[0];
    if (!first.faulting || first.write || first.status != 0x11) return false;
    const int slot = address_register_slot(rc, rc.opcode);
    const uint32_t an = rc.initial[slot];
    if (!(an & 1) || (first.address & 0xFFFFFF) != (an & 0xFFFFFE)) return false;
    if (rc.final[slot] != an || run.final[slot] != an + 2) return false;
    reference_case fixed = rc;
    fixed.final[slot] = an + 2;
    return explained_after(fixed, run, postinc_name);
}

// The long read-modify-write additions and subtractions to memory (ADD.L and SUB.L
// Dx,<ea>, ADDI.L, SUBI.L, ADDQ.L, SUBQ.L) write the result's low word at EA + 2
// before its high word at EA, as every long read-modify-write does; the reference
// writes EA first for these. The same words reach the same addresses at the same times.
const char* const long_write_name = "long read-modify-write adds and subtracts: low word written first";
bool long_write_order(const reference_case& rc, const case_run& run) {
    const char* const memory_forms[] = {"add_l_dn_", "sub_l_dn_", "addi_l_imm_", "subi_l_imm_", "addq_l_quick_",
                                        "subq_l_quick_"};
    bool mine = false;
    for (const char* f : memory_forms) mine |= stem_starts(rc, f);
    if (!mine || stem_is(rc, {"add_l_dn_dn", "sub_l_dn_dn", "addi_l_imm_dn", "subi_l_imm_dn", "addq_l_quick_dn",
                              "subq_l_quick_dn", "addq_l_quick_an", "subq_l_quick_an"}))
        return false;
    for (size_t i = 0; i + 1 < rc.bus.size(); i++) {
        const reference_access &high = rc.bus[i], &low = rc.bus[i + 1];
        if (!high.write || !low.write || high.byte || low.byte || low.address != ((high.address + 2) & 0xFFFFFF))
            continue;
        reference_case fixed = rc;
        swap_accesses(fixed, i, i + 1);
        return explained_after(fixed, run, long_write_name);
    }
    return false;
}

}  // namespace

const std::vector<known_difference>& known_differences() {
    static const std::vector<known_difference> rules = [] {
        std::vector<known_difference> r = {
        {"group-0 frame order and timing",
         "the address-error sequence writes its frame in the order -2, -6, -4, -8, -10, -14, -12 with 4 internal "
         "cycles before the first write and 2 between the prefetches; the reference writes from -2 downwards with "
         "its own internal cycles",
         group0_frame},
        {"double fault",
         "a fault while the address-error handler is fetched takes the address error again (there is no halt on a "
         "double fault); the reference halts there",
         double_fault},
        {odd_stack_name,
         "an exception whose stack pointer is odd takes the address error again at every attempt until a reset "
         "(there is no halt on a double fault); the reference halts at the first fault",
         odd_stack_halt},
        {postinc_name,
         "word (An)+ operands step An by 2 in the step that issues the read, so an odd An takes the address error "
         "with the register stepped; the reference leaves it as it was",
         postinc_stepped},
        {long_write_name,
         "the long read-modify-write adds and subtracts write the low word at EA + 2 before the high word at EA, "
         "as every long read-modify-write does; the reference writes EA first for these",
         long_write_order},
        };
        r.insert(r.end(), registry().begin(), registry().end());
        return r;
    }();
    return rules;
}

const known_difference* explain(const reference_case& rc, const case_run& run) {
    for (const known_difference& k : known_differences())
        if (k.explains(rc, run)) return &k;
    return nullptr;
}

}  // namespace m68k_bench
