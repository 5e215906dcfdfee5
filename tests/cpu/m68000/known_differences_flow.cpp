// Known differences between the reference model and the core's rules for the
// flow-control family (branches, jumps and returns, CHK, STOP, LEA/PEA, MOVEM).
//
// Most rules here put a run into the form the reference gives it (moving or
// patching the accesses that differ, with their reason) and then require the
// patched run to agree with the reference, or to be explained by the common rules
// of the address-error sequence: so every other register, word and cycle still has
// to match.
#include <algorithm>
#include <cstring>

#include "known_differences.h"

namespace m68k_bench {
namespace {

uint16_t state_of(const reference_case& rc) {
    static const bench b;
    return b.cpu->decode_table[rc.opcode];
}

// The run agrees, or one of the address-error rules (the group-0 frame order, the
// double fault, the halt on an odd stack pointer) explains it.
bool agrees_or_address_error_rule(const reference_case& rc, const case_run& run) {
    if (compare_with_reference(rc, run).agrees()) return true;
    for (const known_difference& k : known_differences()) {
        const std::string n = k.name;
        if ((n == "group-0 frame order and timing" || n == "double fault" || n == "odd stack pointer halts the reference") &&
            k.explains(rc, run))
            return true;
    }
    return false;
}

// Indexes of the run's log entries that the reference sees (not the faulting ones).
std::vector<size_t> visible(const case_run& run) {
    std::vector<size_t> v;
    for (size_t i = 0; i < run.log.size(); i++)
        if (!run.log[i].faulting) v.push_back(i);
    return v;
}

// Moves log entry `from` to position `to` (both indexes into the log), keeping the
// sequence of access times: the access takes the time of the slot it moves into.
void move_access(case_run& run, size_t from, size_t to) {
    std::vector<int64_t> when;
    for (const bus_access& a : run.log) when.push_back(a.when);
    const bus_access moved = run.log[from];
    run.log.erase(run.log.begin() + long(from));
    run.log.insert(run.log.begin() + long(to), moved);
    for (size_t i = 0; i < run.log.size(); i++) run.log[i].when = when[i];
}

// ---- trace ---------------------------------------------------------------------------

// A not-taken branch makes its trace decision before its last fetch, so a branch run
// with T set is followed at once by the trace exception, where the reference stops at
// the boundary before it. The run must be the reference's followed by exactly the
// trace sequence: the frame at SSP - 6 holding the reference's final SR and PC, the
// vector at 0x24 and the handler's two words.
bool trace_after_branch(const reference_case& rc, const case_run& run) {
    if (!(rc.initial[17] & 0x8000) || !(rc.final[17] & 0x8000) || run.outcome.runaway || run.address_error)
        return false;
    const uint16_t st = state_of(rc);
    if (st < state_bhi_w || st > state_ble_b) return false;
    const std::vector<bus_access> ours = reference_view(run);
    const size_t n = rc.bus.size();
    if (ours.size() != n + 7) return false;
    static const uint16_t codes[7] = {0x09, 0x09, 0x09, 0x19, 0x19, 0x1A, 0x1A};
    for (size_t i = 0; i < 7; i++)
        if (ours[n + i].status != codes[i]) return false;
    auto byte = [&](uint32_t a) {
        auto it = rc.memory.find(a & 0xFFFFFF);
        return it == rc.memory.end() ? uint8_t(0) : it->second;
    };
    auto word = [&](uint32_t a) { return uint16_t(byte(a) << 8 | byte(a + 1)); };
    reference_case t = rc;
    const uint32_t pc = rc.final[18], sr = rc.final[17];
    const uint32_t ssp = rc.final[16] - 6;
    const uint32_t handler = uint32_t(word(0x24)) << 16 | word(0x26);
    t.final[16] = ssp;
    t.final[17] = (sr & 0x5FFF) | 0x2000;
    t.final[18] = handler;
    t.cycles += 34;
    const uint16_t frame[3] = {uint16_t(sr), uint16_t(pc >> 16), uint16_t(pc)};
    for (uint32_t i = 0; i < 3; i++) {
        t.writes[(ssp + 2 * i) & 0xFFFFFF] = uint8_t(frame[i] >> 8);
        t.writes[(ssp + 2 * i + 1) & 0xFFFFFF] = uint8_t(frame[i]);
    }
    const uint32_t addr[7] = {ssp + 4, ssp, ssp + 2, 0x24, 0x26, handler, handler + 2};
    const uint16_t data[7] = {frame[2], frame[0], frame[1], word(0x24), word(0x26), word(handler), word(handler + 2)};
    for (size_t i = 0; i < 7; i++) {
        reference_access a;
        a.write = i < 3;
        a.address = addr[i] & 0xFFFFFF;
        a.data = data[i];
        a.when = ours[n + i].when - ours[0].when + (n ? rc.bus[0].when : 0);
        t.bus.push_back(a);
    }
    const comparison c = compare_with_reference(t, run);
    return c.registers.empty() && c.memory.empty() && c.cycles.empty() && compare_bus(t, ours, n).empty();
}

// ---- branches and jumps ----------------------------------------------------------------

// Replaces the PC that an address-error frame stacks (its first write is the PC's
// low word, its third the high word) in the frame that follows log entry `fault`.
bool restack_pc(case_run& run, size_t fault, uint32_t pc) {
    size_t w = 0;
    for (size_t i = fault + 1; i < run.log.size() && w < 3; i++, w++) {
        if (run.log[i].status != 0x29) return false;
        if (w == 0) run.log[i].data = uint16_t(pc);
        if (w == 2) run.log[i].data = uint16_t(pc >> 16);
    }
    return w == 3;
}

size_t first_fault(const case_run& run) {
    size_t i = 0;
    while (i < run.log.size() && !run.log[i].faulting) i++;
    return i;
}

// BSR to an odd target: the core pushes the return address, then its target fetch
// faults with pc at the target (the frame below the pushed long, SP 4 lower); the
// reference faults before pushing and stacks X + 2. The run without the two pushes
// (and their 8 cycles), with that PC in its frame, must agree.
bool bsr_odd_target(const reference_case& rc, const case_run& run) {
    if (!stem_starts(rc, "bsr") || !run.address_error) return false;
    const std::vector<size_t> v = visible(run);
    if (v.size() < 2 || run.log[v[0]].status != 0x01 || run.log[v[1]].status != 0x01) return false;
    if (v[1] + 1 >= run.log.size() || !run.log[v[1] + 1].faulting || run.log[v[1] + 1].status != 0x12) return false;
    // In user mode the pushes went to USP and the frame to SSP, untouched by them.
    const bool supervisor = rc.initial[17] & 0x2000;
    case_run p = run;
    p.log.erase(p.log.begin() + long(v[0]), p.log.begin() + long(v[1]) + 1);
    for (bus_access& a : p.log) {
        a.when -= 8;
        if (supervisor && a.status == 0x29) a.address = (a.address & 0xFF000000u) | ((a.address + 4) & 0xFFFFFF);
    }
    if (!restack_pc(p, 0, rc.initial[18] + 2)) return false;
    p.outcome.cycles -= 8;
    if (!supervisor) p.final[15] += 4;
    else if (!p.outcome.runaway) p.final[16] += 4;  // (a double fault keeps lowering SSP)
    return agrees_or_address_error_rule(rc, p);
}

// JSR reads the target's first word before it pushes the return address; the
// reference pushes first. The run with that read moved behind the two pushes must
// agree in every access, time, register and word.
bool jsr_target_read_first(const reference_case& rc, const case_run& run) {
    if (!stem_starts(rc, "jsr") || run.address_error) return false;
    const std::vector<size_t> v = visible(run);
    const size_t k = stem_starts(rc, "jsr_absl") ? 1 : 0;  // (xxx).L reads its low address word first
    if (v.size() != k + 4 || run.log[v[k]].status != 0x12 || run.log[v[k + 1]].status != 0x01) return false;
    case_run p = run;
    move_access(p, v[k], v[k + 2]);
    return compare_with_reference(rc, p).agrees();
}

// JSR to an odd target: the core's target read faults with pc already at the return
// address, which the address-error frame stacks; the reference stacks X + 2. The run
// with that frame word replaced must agree (the address-error rules apply as usual).
bool jsr_odd_target(const reference_case& rc, const case_run& run) {
    if (!stem_starts(rc, "jsr") || !run.address_error) return false;
    const size_t fault = first_fault(run);
    if (fault == run.log.size() || run.log[fault].status != 0x12) return false;
    case_run p = run;
    return restack_pc(p, fault, rc.initial[18] + 2) && agrees_or_address_error_rule(rc, p);
}

// ---- CHK ---------------------------------------------------------------------------------

bool is_chk(const reference_case& rc) { return stem_starts(rc, "chk_w"); }

// A negative value whose comparison with the bound sets N or V: the core traps
// after 4 internal cycles, the reference after 6. The run with its trap accesses 2
// cycles later must agree.
bool chk_negative_short_path(const reference_case& rc, const case_run& run) {
    if (!is_chk(rc) || !(rc.initial[(rc.opcode >> 9) & 7] & 0x8000)) return false;
    // The check leaves micro_cond 0 on the short path (the trap sequence keeps it).
    if (run.state_block.size() < 116 || (run.state_block[112] | run.state_block[113] | run.state_block[114] |
                                         run.state_block[115]) != 0)
        return false;
    size_t first = run.log.size();
    for (size_t i = 0; i < run.log.size(); i++)
        if (run.log[i].status == 0x01 && run.log[i].write) {
            first = i;
            break;
        }
    if (first == run.log.size()) return false;
    case_run p = run;
    for (size_t i = first; i < p.log.size(); i++) p.log[i].when += 2;
    p.outcome.cycles += 2;
    return agrees_or_address_error_rule(rc, p);
}

// An odd bound address: the core enters the address error at the bound read, before
// the check's internal cycles, and its sequence ends 2 cycles before the reference's.
bool chk_odd_bound(const reference_case& rc, const case_run& run) {
    if (!is_chk(rc) || !run.address_error) return false;
    size_t fault = 0;
    while (fault < run.log.size() && !run.log[fault].faulting) fault++;
    if (fault == run.log.size() || run.log[fault].write || (run.log[fault].status != 0x11 && run.log[fault].status != 0x12))
        return false;
    case_run p = run;
    p.outcome.cycles += 2;
    return agrees_or_address_error_rule(rc, p);
}

// ---- STOP ---------------------------------------------------------------------------------

// STOP makes no bus access (it loads SR and repeats itself without a prefetch); the
// reference reads the word behind its immediate. Everything else must agree.
bool stop_without_fetch(const reference_case& rc, const case_run& run) {
    if (!stem_starts(rc, "stop_imm") || !reference_view(run).empty() || rc.bus.size() != 1) return false;
    if (rc.bus[0].write || rc.bus[0].address != ((rc.initial[18] + 4) & 0xFFFFFF)) return false;
    const comparison c = compare_with_reference(rc, run);
    return c.registers.empty() && c.memory.empty() && c.cycles.empty();
}

// ---- MOVEM --------------------------------------------------------------------------------

// MOVEM.L to -(An) writes each register's low word first, at the higher address,
// then its high word; the reference writes the high word first. The run with every
// pair swapped back must agree.
bool movem_predec_word_order(const reference_case& rc, const case_run& run) {
    if (!stem_starts(rc, "movem_l_list_predec")) return false;
    case_run p = run;
    std::vector<size_t> writes;
    for (size_t i = 0; i < p.log.size(); i++)
        if (p.log[i].write && p.log[i].status == 0x01 && !p.log[i].faulting) writes.push_back(i);
    if (writes.size() < 2 || writes.size() % 2) return false;
    for (size_t i = 0; i + 1 < writes.size(); i += 2) {
        bus_access& lo = p.log[writes[i]];
        bus_access& hi = p.log[writes[i + 1]];
        std::swap(lo.address, hi.address);
        std::swap(lo.data, hi.data);
    }
    return agrees_or_address_error_rule(rc, p);
}

// MOVEM.L from memory: the core's one extra read is the word after the list (the
// read that follows the last register's low word); the reference's is a second read
// of the first word, right after the first. The run with its extra read moved there
// must agree.
bool movem_long_extra_read(const reference_case& rc, const case_run& run) {
    const uint16_t st = state_of(rc);
    if (!(st >= state_movem_l_ind_list && st <= state_movem_l_pcindex_list) || run.address_error) return false;
    std::vector<size_t> reads;
    for (size_t i = 0; i < run.log.size(); i++)
        if (!run.log[i].write) reads.push_back(i);
    // The data reads sit between the prefix and the final prefetch.
    const size_t prefix = st == state_movem_l_ind_list || st == state_movem_l_postinc_list ? 1
                          : st == state_movem_l_absl_list                                  ? 3
                                                                                          : 2;
    if (reads.size() < prefix + 4) return false;  // at least one register: three data reads
    const size_t first = reads[prefix], last = reads[reads.size() - 2];
    case_run p = run;
    bus_access extra = p.log[last];
    extra.address = p.log[first].address;
    extra.data = p.log[first].data;
    p.log[last] = extra;
    move_access(p, last, first + 1);
    return compare_with_reference(rc, p).agrees();
}

// MOVEM from memory in an indexed mode, at an odd address: the address-error frame
// stacks pc as the core holds it at every data access (the next opcode + 2); the
// reference stacks the address of the extension word (X + 4).
bool movem_indexed_load_fault_pc(const reference_case& rc, const case_run& run) {
    const uint16_t st = state_of(rc);
    const bool indexed_load = st == state_movem_w_index_list || st == state_movem_w_pcindex_list ||
                              st == state_movem_l_index_list || st == state_movem_l_pcindex_list;
    if (!indexed_load || !run.address_error) return false;
    const size_t fault = first_fault(run);
    if (fault == run.log.size() || run.log[fault].write) return false;
    case_run p = run;
    return restack_pc(p, fault, rc.initial[18] + 4) && agrees_or_address_error_rule(rc, p);
}

// CHK's trap with an odd supervisor stack pointer: the core's first frame write
// faults and the address error repeats (as for any odd stack pointer); the reference
// writes the trap frame at the even addresses below and goes on. Up to that first
// write, which must carry the same word to the same place, the runs must agree.
bool chk_trap_odd_stack(const reference_case& rc, const case_run& run) {
    if (!is_chk(rc) || !run.outcome.runaway || !(rc.initial[16] & 1)) return false;
    const size_t fault = first_fault(run);
    if (fault == run.log.size() || !run.log[fault].write || run.log[fault].status != 0x01) return false;
    const std::vector<bus_access> ours = reference_view(run);
    size_t ref_write = 0;
    while (ref_write < rc.bus.size() && !rc.bus[ref_write].write) ref_write++;
    if (ref_write == rc.bus.size() || ours.size() != ref_write) return false;
    const reference_access& w = rc.bus[ref_write];
    if (w.address != (run.log[fault].address & 0xFFFFFF) || w.data != run.log[fault].data) return false;
    reference_case t = rc;
    t.bus.resize(ref_write);
    if (!compare_bus(t, ours).empty()) return false;
    for (int i = 0; i < 16; i++)
        if (run.final[i] != rc.final[i]) return false;
    return true;
}

const known_difference_registrar rules[] = {
    known_difference_registrar{{"trace right after a branch",
                                "a branch's trace decision comes before its last fetch, so with T set the trace "
                                "exception follows it at once; the reference stops before the trace",
                                trace_after_branch}},
    known_difference_registrar{{"BSR to an odd target",
                                "BSR pushes its return address before the target fetch faults; the reference "
                                "faults before pushing",
                                bsr_odd_target}},
    known_difference_registrar{{"JSR reads its target first",
                                "JSR fetches the target's first word before pushing the return address; the "
                                "reference pushes first",
                                jsr_target_read_first}},
    known_difference_registrar{{"JSR to an odd target",
                                "JSR's faulting target read finds pc at the return address, which the frame "
                                "stacks; the reference stacks the address behind the opcode",
                                jsr_odd_target}},
    known_difference_registrar{{"CHK of a negative value on the short path",
                                "a negative value whose bound - value sets N or V traps after 4 internal cycles; "
                                "the reference takes 6 for every negative value",
                                chk_negative_short_path}},
    known_difference_registrar{{"CHK with an odd bound address",
                                "the address error is taken at the bound read, before the check's internal "
                                "cycles; the reference's sequence ends 2 cycles later",
                                chk_odd_bound}},
    known_difference_registrar{{"CHK trap with an odd stack pointer",
                                "the trap's first frame write at an odd supervisor stack pointer takes the address "
                                "error; the reference writes the frame at the even addresses below",
                                chk_trap_odd_stack}},
    known_difference_registrar{{"STOP without a fetch",
                                "STOP loads SR and repeats without a bus access; the reference reads the word "
                                "behind the immediate",
                                stop_without_fetch}},
    known_difference_registrar{{"MOVEM.L to -(An) word order",
                                "MOVEM.L to -(An) writes each register's low word first, at the higher address; "
                                "the reference writes the high word first",
                                movem_predec_word_order}},
    known_difference_registrar{{"MOVEM.L extra read",
                                "MOVEM.L from memory makes its extra read at the word after the list; the "
                                "reference reads the first word twice",
                                movem_long_extra_read}},
    known_difference_registrar{{"indexed MOVEM load at an odd address",
                                "the address-error frame stacks pc as the state holds it at its data accesses "
                                "(the next opcode + 2); the reference stacks the extension word's address",
                                movem_indexed_load_fault_pc}},
};

}  // namespace
}  // namespace m68k_bench
