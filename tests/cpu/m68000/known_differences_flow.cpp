// Known differences between the reference model and the core's rules for the
// flow-control family (branches, jumps and returns, CHK, STOP, LEA/PEA, MOVEM).
//
// Each rule recognises its cases from the case alone and puts what the core's rules
// make of them into a copy of the reference case, exactly where the two differ (with
// the reason); the run must equal the copy (a rule that corrects a frame hands it to
// the group-0 sequence's builder and says so): every other register, word and cycle
// still has to match, and the reference's own result fails there.

#include "conditions.h"
#include "known_differences.h"

namespace m68k_bench {
namespace {

uint16_t state_of(const reference_case& rc) {
    static const bench b;
    return b.cpu->decode_table[rc.opcode];
}

// ---- trace ---------------------------------------------------------------------------

// A not-taken Bcc makes its trace check before its last fetch, so with T set it is
// followed at once by the trace exception, where the reference stops at the boundary
// before it (a taken branch checks at its ending only): the expectation is the
// reference's record followed by the trace sequence.
const char* const trace_branch_name = "trace right after a branch";
bool trace_after_branch(const reference_case& rc, reference_case& out) {
    if (!(rc.initial[reg_sr] & 0x8000)) return false;
    const uint16_t st = state_of(rc);
    if (st < state_bhi_w || st > state_ble_b || condition_holds(uint32_t(rc.opcode >> 8), rc.initial[reg_sr])) return false;
    reference_case e;
    trace_expectation(rc, e);
    out = e;
    return true;
}

// ---- branches and jumps ----------------------------------------------------------------

// Puts `pc` into a reference frame (its words at SSP - 2 and SSP - 4, and the memory
// they leave).
void restack(reference_case& rc, const reference_frame& f, uint32_t pc) {
    for (uint32_t below : {2u, 4u}) {
        reference_access& w = rc.bus[f.first + (below - 2) / 2];
        w.data = uint16_t(below == 2 ? pc : pc >> 16);
        rc.writes[w.address] = uint8_t(w.data >> 8);
        rc.writes[(w.address + 1) & 0xFFFFFF] = uint8_t(w.data);
    }
}

// BSR to an odd target: the core pushes the return address R (its high word at SP - 4,
// then the low word at SP - 2, after 2 internal cycles) and then reads the target,
// with pc at the target; the reference faults before pushing. The expectation: the
// two pushes, then the address error at the target, whose frame (4 bytes lower in
// supervisor mode, where the pushes went) stacks the target.
const char* const bsr_name = "BSR to an odd target";
bool bsr_odd_target(const reference_case& rc, reference_case& out) {
    if (!stem_starts(rc, "bsr")) return false;
    const uint32_t a = rc.initial[reg_pc];
    const bool word = (rc.opcode & 0xFF) == 0;
    const uint32_t target =
        a + 2 + (word ? uint32_t(int32_t(int16_t(case_word(rc, a + 2)))) : uint32_t(int32_t(int8_t(rc.opcode))));
    const uint32_t ret = a + (word ? 4 : 2);
    const bool supervisor = rc.initial[reg_sr] & 0x2000;
    const int sp = supervisor ? reg_ssp : reg_usp;
    const uint32_t s = rc.initial[sp];
    if (!(target & 1) || (s & 1)) return false;  // an odd stack faults at the first push: the common rules
    reference_frame f;
    const bool framed = find_reference_frame(rc, f);
    if (framed ? f.first != 0 || f.fault != target : !rc.bus.empty()) return false;
    reference_case base = rc;
    base.bus.clear();
    base.writes.clear();
    sequence q(base, 2);
    q.access(true, 0x01, s - 4, uint16_t(ret >> 16));
    q.access(true, 0x01, s - 2, uint16_t(ret));
    base.final[sp] = s - 4;
    instruction_fault d;
    d.address = target;
    d.status = 0x12;
    d.pc = target;
    d.ir = rc.opcode;
    sequence_registers r;
    r.pc = target;
    r.sr = framed ? f.regs.sr : uint16_t(rc.final[reg_sr]);
    r.ssp = supervisor ? s - 4 : framed ? f.ssp : rc.final[reg_ssp];
    r.ird = r.ir = rc.opcode;
    const uint16_t status_word =
        framed ? f.status_word : uint16_t((rc.opcode & 0xFFE0) | 0x12 | (rc.initial[reg_sr] >> 11 & 4));
    reference_case e;
    address_error_expectation(base, base.bus.size(), d, r, status_word, e);
    out = e;
    return true;
}

// JSR reads the target's first word before it pushes the return address; the
// reference pushes first. The accesses are back to back: the reference's target read
// moves in front of its two pushes, each access keeping its time slot.
const char* const jsr_first_name = "JSR reads its target first";
bool jsr_target_read_first(const reference_case& rc, reference_case& out) {
    if (!stem_starts(rc, "jsr") || reference_faults(rc)) return false;
    const size_t k = stem_starts(rc, "jsr_absl") ? 1 : 0;  // (xxx).L reads its low address word first
    if (rc.bus.size() != k + 4 || !rc.bus[k].write || !rc.bus[k + 1].write || rc.bus[k + 2].write) return false;
    reference_case fixed = rc;
    const reference_access read = rc.bus[k + 2];
    fixed.bus.erase(fixed.bus.begin() + long(k + 2));
    fixed.bus.insert(fixed.bus.begin() + long(k), read);
    for (size_t i = k; i < k + 3; i++) fixed.bus[i].when = rc.bus[i].when;
    out = fixed;
    return true;
}

// JSR to an odd target: the core's target read faults with pc already at the return
// address (the address after the instruction), which the frame stacks; the reference
// stacks the opcode's address + 2.
const char* const jsr_name = "JSR to an odd target";
bool jsr_odd_target(const reference_case& rc, reference_case& out) {
    if (!stem_starts(rc, "jsr")) return false;
    reference_frame f;
    if (!find_reference_frame(rc, f) || !(f.status_word & 0x10) || (f.status_word & 3) != 2) return false;
    const uint32_t a = rc.initial[reg_pc];
    if (f.regs.pc != a + 2) return false;
    // JSR (An) has no extension word: the reference's frame already stacks the core's pc.
    if (stem_is(rc, {"jsr_ind"})) return false;
    const uint32_t words = stem_is(rc, {"jsr_absl"}) ? 2 : 1;
    reference_case fixed = rc;
    restack(fixed, f, a + 2 + 2 * words);
    return group0_expectation(fixed, out);
}

// ---- CHK ---------------------------------------------------------------------------------

bool is_chk(const reference_case& rc) { return stem_starts(rc, "chk_w"); }

// The bound of a CHK case: a register, the immediate, or the bound read (the last read
// before the trap's first write).
bool chk_bound(const reference_case& rc, uint16_t& b) {
    const uint32_t mode = (rc.opcode >> 3) & 7;
    if (mode == 0) {
        b = uint16_t(rc.initial[rc.opcode & 7]);
        return true;
    }
    if (stem_is(rc, {"chk_w_imm_dn"})) {
        b = case_word(rc, rc.initial[reg_pc] + 2);
        return true;
    }
    for (size_t i = 0; i < rc.bus.size(); i++)
        if (rc.bus[i].write) {
            if (i == 0 || rc.bus[i - 1].write) return false;
            b = rc.bus[i - 1].data;
            return true;
        }
    return false;
}

// A negative value whose comparison with the bound (B - R) overflows (N and V both
// set): the core traps after 4 internal cycles, as for any comparison that sets N or
// V, the reference after 6 (with N alone it takes 4, as the core does). The trap's
// accesses come 2 cycles earlier and the total is 2 cycles less.
const char* const chk_short_name = "CHK of a negative value on the short path";
bool chk_negative_short_path(const reference_case& rc, reference_case& out) {
    const uint16_t r = uint16_t(rc.initial[(rc.opcode >> 9) & 7]);
    uint16_t b = 0;
    if (!is_chk(rc) || !(r & 0x8000) || !chk_bound(rc, b)) return false;
    // The trap must be reached: its vector read at 24 is in the record (an odd bound
    // address faults before the check).
    bool trapped = false;
    for (const reference_access& a : rc.bus) trapped |= !a.write && a.address == 0x18;
    if (!trapped) return false;
    const uint16_t d = uint16_t(b - r);
    const bool n = d & 0x8000, v = ((b ^ r) & (b ^ d)) & 0x8000;
    if (!n || !v) return false;
    size_t first = 0;
    while (first < rc.bus.size() && !rc.bus[first].write) first++;
    if (first == rc.bus.size()) return false;
    reference_case fixed = rc;
    for (size_t i = first; i < fixed.bus.size(); i++) fixed.bus[i].when -= 2;
    fixed.cycles -= 2;
    out = fixed;
    return true;
}

// ---- STOP ---------------------------------------------------------------------------------

// STOP makes no bus access (it loads SR and repeats itself without a prefetch); the
// reference reads the word behind its immediate.
const char* const stop_name = "STOP without a fetch";
bool stop_without_fetch(const reference_case& rc, reference_case& out) {
    if (!stem_starts(rc, "stop_imm") || rc.bus.size() != 1) return false;
    if (rc.bus[0].write || rc.bus[0].address != ((rc.initial[reg_pc] + 4) & 0xFFFFFF)) return false;
    reference_case fixed = rc;
    fixed.bus.clear();
    out = fixed;
    return true;
}

// ---- MOVEM --------------------------------------------------------------------------------

// MOVEM.L to -(An) writes each register's low word first, at the higher address,
// then its high word; the reference writes the high word first. Each pair of the
// reference's writes is exchanged (address and word), the times stay.
const char* const movem_predec_name = "MOVEM.L to -(An) word order";
bool movem_predec_word_order(const reference_case& rc, reference_case& out) {
    if (!stem_starts(rc, "movem_l_list_predec")) return false;
    std::vector<size_t> writes;
    for (size_t i = 0; i < rc.bus.size(); i++)
        if (rc.bus[i].write) writes.push_back(i);
    if (writes.size() < 2 || writes.size() % 2) return false;
    reference_case fixed = rc;
    for (size_t i = 0; i + 1 < writes.size(); i += 2) swap_accesses(fixed, writes[i], writes[i + 1]);
    out = fixed;
    return true;
}

// MOVEM.L from memory: the core's one extra read is the word after the list (at EA +
// 4n, after the last register's low word); the reference's is a second read of the
// first word, right after the first. The accesses are back to back, so the reads keep
// their time slots: the reference's repeat of the first word goes, the word after the
// list (from memory) comes in before the final prefetch.
const char* const movem_extra_name = "MOVEM.L extra read";
bool movem_long_extra_read(const reference_case& rc, reference_case& out) {
    const uint16_t st = state_of(rc);
    if (!(st >= state_movem_l_ind_list && st <= state_movem_l_pcindex_list) || reference_faults(rc)) return false;
    // The program reads before the first data read.
    const size_t prefix = st == state_movem_l_ind_list || st == state_movem_l_postinc_list ? 1
                          : st == state_movem_l_absl_list                                  ? 3
                                                                                          : 2;
    const uint16_t mask = case_word(rc, rc.initial[reg_pc] + 2);
    int n = 0;
    for (int k = 0; k < 16; k++) n += mask >> k & 1;
    if (!n || rc.bus.size() != prefix + 2 * size_t(n) + 2) return false;  // 2n + 1 data reads, the prefetch
    const reference_access& first = rc.bus[prefix];
    const reference_access& again = rc.bus[prefix + 1];
    if (first.write || again.write || again.address != first.address) return false;
    reference_case fixed = rc;
    const size_t last = fixed.bus.size() - 1;  // the final prefetch
    fixed.bus.erase(fixed.bus.begin() + long(prefix + 1));
    reference_access extra = first;
    extra.address = (first.address + 4 * uint32_t(n)) & 0xFFFFFF;
    extra.data = case_word(rc, extra.address);
    fixed.bus.insert(fixed.bus.begin() + long(last - 1), extra);
    for (size_t i = prefix + 1; i < fixed.bus.size(); i++) fixed.bus[i].when = rc.bus[i].when;
    out = fixed;
    return true;
}

// MOVEM from memory in an indexed mode, at an odd address: the address-error frame
// stacks pc as the core holds it at every data access (the next opcode + 2, the
// opcode's address + 8); the reference stacks the address of the extension word (+ 4).
const char* const movem_index_name = "indexed MOVEM load at an odd address";
bool movem_indexed_load_fault_pc(const reference_case& rc, reference_case& out) {
    const uint16_t st = state_of(rc);
    const bool indexed_load = st == state_movem_w_index_list || st == state_movem_w_pcindex_list ||
                              st == state_movem_l_index_list || st == state_movem_l_pcindex_list;
    if (!indexed_load) return false;
    reference_frame f;
    const uint32_t a = rc.initial[reg_pc];
    if (!find_reference_frame(rc, f) || f.regs.pc != a + 4) return false;
    reference_case fixed = rc;
    restack(fixed, f, a + 8);
    return group0_expectation(fixed, out);
}

// An exception whose supervisor stack pointer S is odd (TRAP, TRAPV, the CHK trap, the
// illegal, privilege-violation, line A and line F exceptions): its first frame write
// at S - 2 faults (made at the even address below), and the address error that
// follows meets the same odd S at its first write, again and again. The reference
// writes the frame at the even addresses below and goes on. The expectation keeps the
// record up to the exception's first write, which becomes the faulting one.
const char* const odd_stack_name = "exception with an odd supervisor stack pointer";
bool odd_stack_exception(const reference_case& rc, reference_case& out) {
    const uint32_t s = rc.initial[reg_ssp];
    if (!(s & 1)) return false;
    size_t i = 0;
    while (i < rc.bus.size() && !(rc.bus[i].write && rc.bus[i].address == ((s - 3) & 0xFFFFFF))) i++;
    if (i + 2 >= rc.bus.size() || !rc.bus[i + 2].write || rc.bus[i + 2].address != ((s - 5) & 0xFFFFFF)) return false;
    const bool trap = stem_starts(rc, "trap") || is_chk(rc);
    reference_case e = rc;
    e.bus.resize(i);
    e.writes.clear();
    sequence q(e, rc.bus[i].when - reference_time_offset);
    sequence_registers r;
    r.pc = uint32_t(rc.bus[i + 2].data) << 16 | rc.bus[i].data;
    r.sr = uint16_t(rc.final[reg_sr]);
    r.ssp = s;
    r.ird = r.ir = rc.opcode;
    if (q.access(true, trap ? 0x01 : 0x09, s - 2, uint16_t(r.pc)) == sequence::stop) q.finish(r);
    else q.address_error(r, s - 2, uint16_t((rc.opcode & 0xFFE0) | (trap ? 0x01 : 0x09) | 4));
    out = e;
    return true;
}

const known_difference_registrar rules[] = {
    known_difference_registrar{{trace_branch_name,
                                "a branch's trace decision comes before its last fetch, so with T set the trace "
                                "exception follows it at once; the reference stops before the trace",
                                trace_after_branch}},
    known_difference_registrar{{bsr_name,
                                "BSR pushes its return address before the target fetch faults; the reference "
                                "faults before pushing",
                                bsr_odd_target}},
    known_difference_registrar{{jsr_first_name,
                                "JSR fetches the target's first word before pushing the return address; the "
                                "reference pushes first",
                                jsr_target_read_first}},
    known_difference_registrar{{jsr_name,
                                "JSR's faulting target read finds pc at the return address, which the frame "
                                "stacks; the reference stacks the address behind the opcode",
                                jsr_odd_target, {}, "group-0 sequence"}},
    known_difference_registrar{{chk_short_name,
                                "a negative value whose bound - value overflows (N and V set) traps after 4 "
                                "internal cycles; the reference takes 6 there",
                                chk_negative_short_path}},
    known_difference_registrar{{odd_stack_name,
                                "an exception's first frame write at an odd supervisor stack pointer takes the "
                                "address error, which meets the same odd pointer again without end; the reference "
                                "writes the frame at the even addresses below and goes on",
                                odd_stack_exception}},
    known_difference_registrar{{stop_name,
                                "STOP loads SR and repeats without a bus access; the reference reads the word "
                                "behind the immediate",
                                stop_without_fetch}},
    known_difference_registrar{{movem_predec_name,
                                "MOVEM.L to -(An) writes each register's low word first, at the higher address; "
                                "the reference writes the high word first",
                                movem_predec_word_order}},
    known_difference_registrar{{movem_extra_name,
                                "MOVEM.L from memory makes its extra read at the word after the list; the "
                                "reference reads the first word twice",
                                movem_long_extra_read}},
    known_difference_registrar{{movem_index_name,
                                "the address-error frame stacks pc as the state holds it at its data accesses "
                                "(the next opcode + 2); the reference stacks the extension word's address",
                                movem_indexed_load_fault_pc, {}, "group-0 sequence"}},
};

}  // namespace
}  // namespace m68k_bench
