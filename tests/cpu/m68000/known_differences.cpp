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

uint16_t case_word(const reference_case& rc, uint32_t a) {
    auto byte = [&](uint32_t x) {
        auto it = rc.memory.find(x & 0xFFFFFF);
        return it == rc.memory.end() ? 0u : unsigned(it->second);
    };
    return uint16_t(byte(a) << 8 | byte(a + 1));
}

// ---- the sequence model ----------------------------------------------------------------

sequence::sequence(reference_case& out, int64_t start) : e(out), t(start) {}

uint16_t sequence::word(uint32_t address) const {
    auto byte = [&](uint32_t x) {
        x &= 0xFFFFFF;
        auto w = e.writes.find(x);
        if (w != e.writes.end()) return unsigned(w->second);
        auto it = e.memory.find(x);
        return it == e.memory.end() ? 0u : unsigned(it->second);
    };
    const uint32_t a = address & 0xFFFFFE;
    return uint16_t(byte(a) << 8 | byte(a + 1));
}

sequence::result sequence::access(bool write, uint16_t status, uint32_t address, uint16_t data, bool byte) {
    if (halted) return stop;
    reference_access a;
    a.write = write;
    a.byte = byte;
    a.address = byte ? address & 0xFFFFFF : address & 0xFFFFFE;
    a.faulting = !byte && (address & 1);
    a.status = status;
    a.when = t + reference_time_offset;
    if (write) {
        a.data = byte ? uint16_t(data & 0xFF) : data;
        if (byte) {
            e.writes[a.address] = uint8_t(data);
        } else {
            e.writes[a.address] = uint8_t(data >> 8);
            e.writes[(a.address + 1) & 0xFFFFFF] = uint8_t(data);
        }
    } else {
        const uint16_t w = word(address);
        read_value = byte ? uint16_t(address & 1 ? w & 0xFF : w >> 8) : w;
        a.data = read_value;
    }
    e.bus.push_back(a);
    const int64_t start = t;
    t += 4;
    if (start >= run_limit(e)) {
        halted = true;  // the bench ends the run behind this access
        return stop;
    }
    if (a.faulting) {
        t += 4;
        return fault;
    }
    return done;
}

void sequence::finish(const sequence_registers& r) {
    e.final[reg_ssp] = r.ssp;
    e.final[reg_sr] = r.sr;
    e.final[reg_pc] = (r.pc - 2) & 0xFFFFFF;
    e.cycles = t;
    e.endless = halted;
}

void sequence::address_error(sequence_registers& r, uint32_t fault_address, uint16_t status_word, uint32_t vector) {
    for (;; vector = 12) {
        const uint16_t old_sr = r.sr;
        idle(4);
        r.sr = uint16_t((r.sr & 0x5FFF) | 0x2000);
        const uint32_t ssp = r.ssp;
        const result first = access(true, 0x29, ssp - 2, uint16_t(r.pc));
        if (first == stop) break;
        if (first == fault) {  // an odd stack pointer: the fault repeats until a reset
            fault_address = ssp - 2;
            status_word = uint16_t((r.ird & 0xFFE0) | 0x29 | (r.sr >> 11 & 4));
            continue;
        }
        if (access(true, 0x29, ssp - 6, old_sr) == stop || access(true, 0x29, ssp - 4, uint16_t(r.pc >> 16)) == stop)
            break;
        const uint16_t ird = r.ird;
        r.ird = r.ir;
        r.pc = fault_address;
        if (access(true, 0x29, ssp - 8, ird) == stop || access(true, 0x29, ssp - 10, uint16_t(fault_address)) == stop) break;
        r.ssp = ssp - 14;
        if (access(true, 0x29, ssp - 14, status_word) == stop ||
            access(true, 0x29, ssp - 12, uint16_t(fault_address >> 16)) == stop)
            break;
        r.pc = vector;
        if (access(false, 0x39, vector) == stop) break;
        const uint32_t high = last_read();
        if (access(false, 0x39, vector + 2) == stop) break;
        const uint32_t handler = high << 16 | last_read();
        const result fetch = access(false, 0x3A, handler);
        if (fetch == stop) break;
        if (fetch == fault) {  // an odd handler address: the fault repeats until a reset
            fault_address = handler;
            status_word = uint16_t((r.ird & 0xFFE0) | 0x3A | (r.sr >> 11 & 4));
            continue;
        }
        idle(2);
        r.ir = r.ird = last_read();
        r.pc = handler + 2;
        access(false, 0x1A, handler + 2);
        break;
    }
    finish(r);
}

void sequence::handler(sequence_registers& r, uint32_t vector, uint16_t read, uint16_t fetch) {
    r.pc = vector;
    if (access(false, read, vector) == stop) return finish(r);
    const uint32_t high = last_read();
    if (access(false, read, vector + 2) == stop) return finish(r);
    const uint32_t address = high << 16 | last_read();
    const result first = access(false, fetch, address);
    if (first == stop) return finish(r);
    if (first == fault) return address_error(r, address, uint16_t((r.ird & 0xFFE0) | fetch | 4));
    idle(2);
    r.ir = r.ird = last_read();
    r.pc = address + 2;
    access(false, 0x1A, address + 2);
    finish(r);
}

bool sequence::frame_start(sequence_registers& r, uint32_t ssp) {
    const result first = access(true, 0x09, ssp - 2, uint16_t(r.pc));
    if (first == stop) finish(r);
    if (first == fault) address_error(r, ssp - 2, uint16_t((r.ird & 0xFFE0) | 0x09 | 4));
    return first == done;
}

bool sequence::frame_end(sequence_registers& r, uint32_t ssp, uint16_t old_sr) {
    r.ssp = ssp - 6;
    if (access(true, 0x09, ssp - 6, old_sr) != stop && access(true, 0x09, ssp - 4, uint16_t(r.pc >> 16)) != stop)
        return true;
    finish(r);
    return false;
}

void sequence::exception(sequence_registers& r, uint32_t vector) {
    const uint16_t old_sr = r.sr;
    idle(2);
    r.sr = uint16_t((r.sr & 0x5FFF) | 0x2000);
    r.pc -= 2;
    idle(2);
    const uint32_t ssp = r.ssp;
    if (frame_start(r, ssp) && frame_end(r, ssp, old_sr)) handler(r, vector, 0x19, 0x1A);
}

// The mask is raised to the level before the first write, so an odd stack pointer
// faults before the acknowledge; the acknowledge word becomes ird (and ir), which the
// frame of an odd handler address stacks.
void sequence::interrupt(sequence_registers& r, uint32_t level) {
    const uint16_t old_sr = r.sr;
    idle(2);
    r.sr = uint16_t((((r.sr & 0x5FFF) | 0x2000) & 0xF8FF) | (level & 7) << 8);
    r.pc -= 2;
    idle(4);
    const uint32_t ssp = r.ssp;
    if (!frame_start(r, ssp)) return;
    if (access(false, 0x1B, 0xFFFFF0 | (level & 7) << 1) == stop) return finish(r);
    r.ir = r.ird = last_read();
    idle(4);
    if (frame_end(r, ssp, old_sr)) handler(r, (uint32_t(r.ird) << 2) & 0x3FC, 0x19, 0x1A);
}

// The four vector reads and the first prefetch have status 0x3A; an odd initial pc
// faults there with pc and ird as they were before the reset (ird := ir first).
void sequence::reset(sequence_registers& r) {
    idle(2);
    r.ird = r.ir;
    idle(4);
    r.sr = uint16_t((r.sr & 0x5FFF) | 0x2700);
    idle(2);
    if (access(false, 0x3A, 0) == stop) return finish(r);
    const uint32_t stack_high = last_read();
    r.ssp = stack_high << 16 | (r.ssp & 0xFFFF);
    if (access(false, 0x3A, 2) == stop) return finish(r);
    r.ssp = stack_high << 16 | last_read();
    if (access(false, 0x3A, 4) == stop) return finish(r);
    const uint32_t pc_high = last_read();
    if (access(false, 0x3A, 6) == stop) return finish(r);
    const uint32_t start = pc_high << 16 | last_read();
    const result first = access(false, 0x3A, start);
    if (first == stop) return finish(r);
    if (first == fault) return address_error(r, start, uint16_t((r.ird & 0xFFE0) | 0x3A | 4));
    idle(2);
    r.ir = r.ird = last_read();
    r.pc = start + 2;
    access(false, 0x1A, start + 2);
    finish(r);
}

void trace_expectation(const reference_case& rc, reference_case& e) {
    e = rc;
    sequence s(e, rc.cycles);
    sequence_registers r;
    r.pc = rc.final[reg_pc] + 2;
    r.sr = uint16_t(rc.final[reg_sr]);
    r.ssp = rc.final[reg_ssp];
    r.ird = r.ir = case_word(rc, rc.final[reg_pc]);
    s.exception(r, 36);
}

bool find_reference_frame(const reference_case& rc, reference_frame& f) {
    const std::vector<reference_access>& b = rc.bus;
    for (size_t i = 0; i + 9 <= b.size(); i++) {
        const uint32_t top = b[i].address + 2;
        bool frame = true;
        for (size_t k = 0; k < 7 && frame; k++)
            frame = b[i + k].write && !b[i + k].byte && b[i + k].address == ((top - 2 - 2 * k) & 0xFFFFFF);
        if (!frame || b[i + 7].write || b[i + 7].address != 12 || b[i + 8].write || b[i + 8].address != 14) continue;
        auto at = [&](uint32_t below) { return b[i + (below - 2) / 2].data; };  // the word at SSP - below
        f.first = i;
        f.ssp = rc.final[reg_ssp] + 14;
        if ((f.ssp & 0xFFFFFF) != (top & 0xFFFFFF)) return false;
        f.regs.pc = uint32_t(at(4)) << 16 | at(2);
        f.regs.sr = at(6);
        f.regs.ird = f.regs.ir = at(8);
        f.regs.ssp = f.ssp;
        f.fault = uint32_t(at(12)) << 16 | at(10);
        f.status_word = at(14);
        return true;
    }
    return false;
}

// The record up to `prefix` (its writes stand), then the faulting access at the
// cycle the state's steps give it and the address-error sequence with `r`.
void address_error_expectation(const reference_case& rc, size_t prefix, const instruction_fault& d,
                               sequence_registers r, uint16_t status_word, reference_case& e) {
    e = rc;
    e.bus.assign(rc.bus.begin(), rc.bus.begin() + long(prefix));
    if (!d.lead.empty()) e.bus = d.lead;
    e.writes.clear();
    for (const reference_access& a : e.bus)
        if (a.write) {
            if (a.byte) {
                e.writes[a.address] = uint8_t(a.data);
            } else {
                e.writes[a.address] = uint8_t(a.data >> 8);
                e.writes[(a.address + 1) & 0xFFFFFF] = uint8_t(a.data);
            }
        }
    if (d.stepped_slot >= 0) {
        e.final[d.stepped_slot] = d.stepped_value;
        if (d.stepped_slot == reg_ssp) r.ssp = d.stepped_value;
    }
    const int64_t end = e.bus.empty() ? 0 : e.bus.back().when - reference_time_offset + 4;
    sequence s(e, end + d.internal);
    if (s.access(d.status == 0x01, d.status, d.address, d.data) == sequence::stop) return s.finish(r);
    s.address_error(r, d.address, status_word);
}

namespace {

// The fault of a frame that an exception sequence's first prefetch raised: an odd
// handler address read from the vector just before it. pc holds the vector address;
// ir still holds what the instruction left there (TRAPV has moved the next opcode in).
// The traps of TRAP, TRAPV and CHK prefetch with status 0x12, the other sequences
// with 0x1A.
bool handler_fault(const reference_case& rc, const reference_frame& f, instruction_fault& d) {
    if (f.first < 2) return false;
    const reference_access &hi = rc.bus[f.first - 2], &lo = rc.bus[f.first - 1];
    if (hi.write || lo.write || (uint32_t(hi.data) << 16 | lo.data) != f.fault || lo.address != ((hi.address + 2) & 0xFFFFFF))
        return false;
    d = instruction_fault{};
    d.address = f.fault;
    d.status = stem_starts(rc, "trap") || stem_starts(rc, "chk") ? 0x12 : 0x1A;
    d.pc = hi.address;
    d.ir = stem_is(rc, {"trapv"}) ? case_word(rc, rc.initial[reg_pc] + 2) : rc.opcode;
    return (f.status_word & 0x1B) == d.status && f.regs.pc == d.pc;
}

}  // namespace

// The reference's record up to the fault must be where the accesses the state makes
// before a lead's fault begin.
bool lead_agrees(const reference_case& rc, size_t prefix, const instruction_fault& d) {
    if (d.lead.empty()) return true;
    if (prefix > d.lead.size()) return false;
    for (size_t i = 0; i < prefix; i++) {
        const reference_access &a = rc.bus[i], &b = d.lead[i];
        if (a.write || a.address != b.address || a.data != b.data || a.when != b.when) return false;
    }
    return true;
}

bool frame_fault(const reference_case& rc, const reference_frame& f, instruction_fault& d, size_t& prefix) {
    prefix = f.first;
    if (!first_instruction_fault(rc, d) || d.address != f.fault) return handler_fault(rc, f, d);
    if (!lead_agrees(rc, prefix, d)) return false;
    if ((f.status_word & 0x1B) != d.status || f.regs.pc != d.pc) return false;
    // RTS and RTR show their faulting read, at the even address below.
    if (d.stack_read && prefix && !rc.bus[prefix - 1].write && rc.bus[prefix - 1].address == (d.address & 0xFFFFFE))
        prefix--;
    return true;
}

bool halted_fault(const reference_case& rc, instruction_fault& d, size_t& prefix) {
    prefix = rc.bus.size();
    if (!first_instruction_fault(rc, d) || !lead_agrees(rc, prefix, d)) return false;
    if (d.stack_read && prefix && !rc.bus[prefix - 1].write && rc.bus[prefix - 1].address == (d.address & 0xFFFFFE))
        prefix--;
    return true;
}

namespace {

// An odd word access: the core makes it at the even address below (a write stores its
// word there), spends 8 cycles on it, then writes the group-0 frame at SSP -2, -6, -4,
// -8, -10, -14, -12 with 4 internal cycles before the first write and 2 between the
// handler's two prefetches; a fault inside the sequence (odd stack pointer, odd handler
// address) takes it again, without end. The reference shows no faulting access (only
// RTS and RTR show their read at an odd stack pointer), writes the same words from -2
// down to -14 at a time of its own, and halts at a second fault. The expectation keeps
// the reference's record up to the fault and its frame words (pc, sr, ird, fault address,
// status word), which must be those the state's steps give; the faulting access comes
// where the state's steps place it (right behind the access before it, after the
// internal cycles between them), and from it on everything is the core's sequence.
const char* const group0_name = "group-0 sequence";
bool group0_sequence(const reference_case& rc, reference_case& out) {
    reference_frame f;
    if (!find_reference_frame(rc, f)) return false;
    instruction_fault d;
    size_t prefix = 0;
    if (!frame_fault(rc, f, d, prefix)) return false;
    sequence_registers r = f.regs;
    r.ir = d.ir;
    address_error_expectation(rc, prefix, d, r, f.status_word, out);
    return true;
}

// A privileged instruction in user mode: the privilege violation comes before any
// access of the instruction.
bool privileged_in_user_mode(const reference_case& rc) {
    if (rc.initial[reg_sr] & 0x2000) return false;
    const uint16_t op = rc.opcode;
    return (op & 0xFFC0) == 0x46C0 || op == 0x027C || op == 0x007C || op == 0x0A7C || op == 0x4E70 || op == 0x4E72 ||
           op == 0x4E73 || (op & 0xFFF0) == 0x4E60;
}

// The same fault with an odd supervisor stack pointer: the sequence's first write
// faults and the core repeats that write without end, stacking nothing else; the
// reference halts at that second fault without any frame. The faulting access and
// pc come from the state's steps; registers, SR and memory are the reference's.
const char* const group0_halt_name = "group-0 sequence at an odd supervisor stack pointer";
bool group0_odd_stack(const reference_case& rc, reference_case& out) {
    if (!(rc.final[reg_ssp] & 1) || privileged_in_user_mode(rc)) return false;
    reference_frame f;
    if (find_reference_frame(rc, f)) return false;
    instruction_fault d;
    size_t prefix = 0;
    if (!halted_fault(rc, d, prefix)) return false;
    sequence_registers r;
    r.pc = d.pc;
    r.sr = uint16_t(rc.final[reg_sr]);
    r.ssp = rc.final[reg_ssp];
    r.ird = rc.opcode;
    r.ir = d.ir;
    const uint16_t status_word = uint16_t((rc.opcode & 0xFFE0) | d.status | (rc.initial[reg_sr] >> 11 & 4));
    address_error_expectation(rc, prefix, d, r, status_word, out);
    return true;
}

// The long read-modify-write additions and subtractions to memory (ADD.L and SUB.L
// Dx,<ea>, ADDI.L, SUBI.L, ADDQ.L, SUBQ.L) write the result's low word at EA + 2
// before its high word at EA, as every long read-modify-write does; the reference
// writes EA first for these. The same words reach the same addresses at the same times.
const char* const long_write_name = "long read-modify-write adds and subtracts: low word written first";
bool long_write_order(const reference_case& rc, reference_case& out) {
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
        out = rc;
        swap_accesses(out, i, i + 1);
        return true;
    }
    return false;
}

}  // namespace

const std::vector<known_difference>& known_differences() {
    static const std::vector<known_difference> rules = [] {
        std::vector<known_difference> r = {
        {group0_name,
         "an odd word access is made at the even address below (8 cycles) where the state's steps place it, then the "
         "frame is written at SSP -2, -6, -4, -8, -10, -14, -12 after 4 internal cycles, with 2 between the handler's "
         "prefetches, and a fault inside the sequence takes it again without end; the reference shows no faulting "
         "access, writes from -2 down at other times and halts at a second fault",
         group0_sequence,
         {"ADDX.L/SUBX.L -(Ay),-(Ax): low words read first", "CHK of a negative value on the short path"}},
        {group0_halt_name,
         "with an odd supervisor stack pointer the address-error sequence's first write faults again and again, "
         "writing pc's low word at the even address below SSP - 2 every 12 cycles; the reference halts there",
         group0_odd_stack},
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

bool group0_expectation(const reference_case& rc, reference_case& e) { return group0_sequence(rc, e); }

bool reference_faults(const reference_case& rc) {
    reference_frame f;
    instruction_fault d;
    return find_reference_frame(rc, f) || first_instruction_fault(rc, d);
}

const known_difference* find_rule(const char* name) {
    for (const known_difference& k : known_differences())
        if (std::strcmp(k.name, name) == 0) return &k;
    return nullptr;
}

namespace {

bool same_access(const reference_access& a, const reference_access& b) {
    return a.write == b.write && a.byte == b.byte && a.address == b.address && a.data == b.data &&
           a.faulting == b.faulting && a.status == b.status;
}

// The accesses a rule changed going from `in` to `out` (what differs between their
// common head and common tail; a change of time alone is no change): [from, in_end)
// of `in` became [from, out_end) of `out`.
struct change {
    size_t from = 0, in_end = 0, out_end = 0;
};
change changed(const reference_case& in, const reference_case& out) {
    const size_t n = in.bus.size(), m = out.bus.size();
    size_t p = 0;
    while (p < n && p < m && same_access(in.bus[p], out.bus[p])) p++;
    size_t s = 0;
    while (s < n - p && s < m - p && same_access(in.bus[n - 1 - s], out.bus[m - 1 - s])) s++;
    return {p, n - s, m - s};
}

}  // namespace

expectation expected_run(const reference_case& rc) {
    expectation x;
    x.e = rc;
    const std::vector<known_difference>& rules = known_differences();
    reference_case next;
    size_t first = rules.size();
    for (size_t i = 0; i < rules.size() && first == rules.size(); i++)
        if (rules[i].expect(rc, next)) first = i;
    if (first == rules.size()) return x;
    auto apply = [&](const known_difference& k) {
        const change c = changed(x.e, next);
        for (size_t i = c.from; i < c.in_end; i++)
            if (x.e.bus[i].built) return false;  // inside what an earlier rule built
        for (size_t i = c.from; i < c.out_end; i++) next.bus[i].built = uint8_t(1 + (&k - rules.data()));
        x.e = next;
        x.rules.push_back(&k);
        return true;
    };
    apply(rules[first]);
    for (const char* name : rules[first].then) {
        const known_difference* k = find_rule(name);
        if (k && k->expect(x.e, next)) apply(*k);
    }
    for (size_t i = first + 1; i < rules.size() && !x.also; i++) {
        bool used = false;
        for (const known_difference* k : x.rules) used |= k == &rules[i];
        if (!used && rules[i].expect(rc, next)) x.also = &rules[i];
    }
    return x;
}

}  // namespace m68k_bench
