#include "instruction_faults.h"

#include <string>
#include <vector>

#include "conditions.h"
#include "known_differences.h"

namespace m68k_bench {

namespace {

uint32_t sext16(uint32_t v) { return uint32_t(int32_t(int16_t(uint16_t(v)))); }
uint32_t sext8(uint32_t v) { return uint32_t(int32_t(int8_t(uint8_t(v)))); }

// Effective-address modes as the stems name them.
enum mode_kind { m_none, m_dn, m_an, m_ind, m_postinc, m_predec, m_disp, m_index, m_absw, m_absl, m_pcdisp, m_pcindex, m_imm };

mode_kind mode_of(uint32_t mode, uint32_t reg) {
    static const mode_kind low[7] = {m_dn, m_an, m_ind, m_postinc, m_predec, m_disp, m_index};
    static const mode_kind high[5] = {m_absw, m_absl, m_pcdisp, m_pcindex, m_imm};
    return mode < 7 ? low[mode] : reg < 5 ? high[reg] : m_none;
}
bool in_memory(mode_kind m) { return m >= m_ind && m <= m_pcindex; }
bool pc_relative(mode_kind m) { return m == m_pcdisp || m == m_pcindex; }
int extension_words(mode_kind m, int size) {
    switch (m) {
    case m_disp: case m_index: case m_absw: case m_pcdisp: case m_pcindex: return 1;
    case m_absl: return 2;
    case m_imm: return size == 4 ? 2 : 1;
    default: return 0;
    }
}
// How far pc has moved past the opcode's address + 2 (and the immediate words) when a
// source or single operand is read: the first step of -(An) in the byte and word forms
// moves pc to the next word, (xxx).W and (xxx).L move it past their address words, the
// other modes leave it at the first extension word.
uint32_t operand_pc_advance(mode_kind m, int size) {
    if (m == m_predec) return size == 4 ? 0 : 2;
    if (m == m_absw) return 2;
    if (m == m_absl) return 4;
    return 0;
}

struct decoder {
    const reference_case& rc;
    uint32_t a;           // the opcode's address
    uint32_t regs[17];    // as the steps so far leave them
    int sp;               // the active stack pointer's slot

    explicit decoder(const reference_case& c) : rc(c), a(c.initial[reg_pc]) {
        for (int i = 0; i < 17; i++) regs[i] = c.initial[i];
        sp = (c.initial[reg_sr] & 0x2000) ? reg_ssp : reg_usp;
    }
    uint16_t word(uint32_t at) const { return case_word(rc, at); }
    uint32_t longword(uint32_t at) const { return uint32_t(word(at)) << 16 | word(at + 2); }
    uint32_t& an(uint32_t n) { n &= 7; return regs[n == 7 ? sp : int(8 + n)]; }
    uint32_t index(uint16_t ext) {
        const uint32_t r = ext >> 12 & 15;
        const uint32_t v = r < 8 ? regs[r] : an(r - 8);
        return (ext & 0x800) ? v : sext16(v);
    }
    uint32_t step(uint32_t reg, int size) const { return size == 1 && (reg & 7) == 7 ? 2 : uint32_t(size); }
    // The address of an operand whose extension words start at `ext`; (An)+ and -(An)
    // step the register as their steps do.
    uint32_t address(mode_kind m, uint32_t reg, int size, uint32_t ext) {
        const uint16_t e = word(ext);
        switch (m) {
        case m_ind: return an(reg);
        case m_postinc: { const uint32_t v = an(reg); an(reg) = v + step(reg, size); return v; }
        case m_predec: return an(reg) -= step(reg, size);
        case m_disp: return an(reg) + sext16(e);
        case m_index: return an(reg) + sext8(e) + index(e);
        case m_absw: return sext16(e);
        case m_absl: return longword(ext);
        case m_pcdisp: return ext + sext16(e);
        case m_pcindex: return ext + sext8(e) + index(e);
        default: return 0;
        }
    }
};

std::vector<std::string> tokens_of(const char* stem) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = stem; *p; p++) {
        if (*p == '_') out.push_back(cur), cur.clear();
        else cur += *p;
    }
    out.push_back(cur);
    return out;
}

// The stem token of a memory mode.
const char* token_of(mode_kind m) {
    static const char* const names[] = {"", "dn", "an", "ind", "postinc", "predec", "disp", "index", "absw", "absl",
                                        "pcdisp", "pcindex", "imm"};
    return names[m];
}
bool has_token(const std::vector<std::string>& t, const char* token) {
    for (size_t i = 2; i < t.size(); i++)
        if (t[i] == token) return true;
    return false;
}

int size_of(const std::vector<std::string>& t) {
    if (t.size() < 2) return 0;
    return t[1] == "b" ? 1 : t[1] == "w" ? 2 : t[1] == "l" ? 4 : 0;
}

// The internal cycles that JMP and JSR charge before their target read.
int64_t jump_cycles(mode_kind m) {
    return m == m_index || m == m_pcindex ? 6 : m == m_disp || m == m_absw || m == m_pcdisp ? 2 : 0;
}

bool read_fault(instruction_fault& f, uint32_t address, bool program, uint32_t pc, uint16_t ir, int64_t internal) {
    if (!(address & 1)) return false;
    f.address = address;
    f.status = program ? 0x12 : 0x11;
    f.pc = pc;
    f.ir = ir;
    f.internal = internal;
    return true;
}
bool write_fault(instruction_fault& f, uint32_t address, uint16_t data, uint32_t pc, uint16_t ir, int64_t internal) {
    if (!(address & 1)) return false;
    f.address = address;
    f.status = 0x01;
    f.data = data;
    f.pc = pc;
    f.ir = ir;
    f.internal = internal;
    return true;
}

// A word (An)+ operand is stepped in the step that issues its first read, so the
// address error finds An + 2 (a long one is stepped only after its reads pass).
void step_before_read(decoder& d, instruction_fault& f, uint32_t reg, uint32_t value) {
    reg &= 7;
    f.stepped_slot = reg == 7 ? d.sp : int(8 + reg);
    f.stepped_value = value;
}

// MOVE and MOVEA (lines 1-3). A memory source is read before anything is written
// and faults first (after the predecrement's 2 internal cycles for -(An)); then the
// destination's first write: the high word of a long, or its low word at -(Ax),
// written after the ending's prefetch. At the write pc is the opcode's address + 4
// plus the source's extension words, 2 more for (xxx).L after a register or
// immediate source (whose address words are both read before the write). The
// ending's transfer of the next opcode into ir has come before the write in the
// word moves to (Ax)+, -(Ax), and to (d16,Ax) or (d8,Ax,Xi) after a register or
// immediate source, and in the long moves to -(Ax).
bool move_fault(decoder& d, instruction_fault& f) {
    const uint16_t op = d.rc.opcode;
    const uint32_t line = op >> 12;
    const int size = line == 1 ? 1 : line == 3 ? 2 : 4;
    if (size == 1) return false;  // byte operands never fault
    const uint32_t sreg = op & 7, dreg = op >> 9 & 7;
    const mode_kind src = mode_of(op >> 3 & 7, sreg), dst = mode_of(op >> 6 & 7, dreg);
    const int sext = extension_words(src, size);
    uint32_t value = 0;
    if (in_memory(src)) {
        const uint32_t at = d.address(src, sreg, size, d.a + 2);
        if (read_fault(f, at, pc_relative(src), d.a + 2 + operand_pc_advance(src, size), op, src == m_predec ? 2 : 0)) {
            if (src == m_postinc && size == 2) step_before_read(d, f, sreg, at + 2);
            return true;
        }
        value = size == 4 ? d.longword(at) : d.word(at);
    } else if (src == m_imm) {
        value = size == 4 ? d.longword(d.a + 2) : d.word(d.a + 2);
    } else {
        value = src == m_dn ? d.regs[sreg] : d.an(sreg);
    }
    if (!in_memory(dst)) return false;
    const uint32_t next = d.a + 2 + 2 * uint32_t(sext + extension_words(dst, size));
    const uint32_t at = d.address(dst, dreg, 2, d.a + 2 + 2 * uint32_t(sext));  // -(Ax): Ax - 2, the first word written
    const bool register_source = !in_memory(src);
    const uint32_t pc = d.a + 4 + 2 * uint32_t(sext) + (dst == m_absl && register_source ? 2 : 0);
    const bool next_in_ir = dst == m_predec || (size == 2 && (dst == m_postinc || ((dst == m_disp || dst == m_index) &&
                                                                                     register_source)));
    const uint16_t data = uint16_t(size == 2 || dst == m_predec ? value : value >> 16);
    return write_fault(f, at, data, pc, next_in_ir ? d.word(next) : op, 0);
}

// MOVEM: the first transfer, at EA (at An - 2 for -(An), the last register's low
// word), faults; a load makes it even with an empty mask, a store makes none then.
// pc holds the next opcode's address + 2; a load has moved the next opcode into ir
// before its first read, a store does so only after its transfers.
bool movem_fault(decoder& d, const std::vector<std::string>& t, instruction_fault& f) {
    const uint16_t op = d.rc.opcode;
    const bool store = t[2] == "list";
    const int size = size_of(t);
    const uint32_t reg = op & 7;
    const mode_kind m = mode_of(op >> 3 & 7, reg);
    const uint16_t mask = d.word(d.a + 2);
    const uint32_t next = d.a + 4 + 2 * uint32_t(extension_words(m, size));
    const uint32_t pc = next + 2;
    const uint16_t ir = store ? op : d.word(next);
    if (store) {
        if (!mask) return false;
        const uint32_t at = m == m_predec ? d.an(reg) - 2 : d.address(m, reg, size, d.a + 4);
        int k = 0;
        while (!(mask >> k & 1)) k++;
        const int r = m == m_predec ? 15 - k : k;
        const uint32_t v = r < 8 ? d.regs[r] : d.an(uint32_t(r - 8));
        return write_fault(f, at, uint16_t(size == 4 && m != m_predec ? v >> 16 : v), pc, ir, 0);
    }
    const uint32_t at = m == m_postinc ? d.an(reg) : d.address(m, reg, size, d.a + 4);
    return read_fault(f, at, pc_relative(m), pc, ir, 0);
}

// ADDX/SUBX -(Ay),-(Ax) and CMPM (Ay)+,(Ax)+: pc has moved to the next opcode's
// address + 2 (the opcode's + 4) at every operand read. The source's first read
// comes first (after the predecrement's 2 internal cycles); the destination's first
// read follows the source's reads, with the next opcode already in ir in the word
// forms (the long forms move it there after all four reads, CMPM.L before its
// destination).
bool two_operand_fault(decoder& d, const std::vector<std::string>& t, instruction_fault& f) {
    const uint16_t op = d.rc.opcode;
    const int size = size_of(t);
    if (size == 1 || (t[2] != "predec" && t[2] != "postinc")) return false;
    const bool predec = t[2] == "predec";
    const uint32_t y = op & 7, x = op >> 9 & 7;
    const uint32_t pc = d.a + 4;
    const uint16_t next = d.word(d.a + 2);
    uint32_t source;
    if (predec) {
        source = d.an(y) - 2;  // the source's low word first in the long form
        d.an(y) -= uint32_t(size);
    } else {
        source = d.an(y);
        d.an(y) += uint32_t(size);
    }
    if (read_fault(f, source, false, pc, op, predec ? 2 : 0)) {
        if (!predec) step_before_read(d, f, y, source + 2);  // CMPM steps Ay by 2 before its first read
        return true;
    }
    const uint32_t dest = predec ? d.an(x) - 2 : d.an(x);
    const bool next_in_ir = size == 2 || !predec;
    return read_fault(f, dest, false, pc, next_in_ir ? next : op, 0);
}

// A program read of the instruction's steps starting at cycle `t`.
reference_access program_read(const decoder& d, uint32_t at, int64_t t) {
    reference_access r;
    r.address = at & 0xFFFFFF;
    r.data = d.word(at);
    r.when = t + reference_time_offset;
    r.status = 0x12;
    return r;
}

// The control-mode address of JMP, JSR and PEA (extension words from A + 2).
uint32_t control_address(decoder& d, mode_kind m, uint32_t reg) { return d.address(m, reg, 4, d.a + 2); }

bool flow_fault(decoder& d, const std::vector<std::string>& t, instruction_fault& f) {
    const uint16_t op = d.rc.opcode;
    const std::string& mn = t[0];
    const uint32_t a = d.a;
    const uint16_t sr = uint16_t(d.rc.initial[reg_sr]);
    if (mn == "rts" || mn == "rtr" || mn == "rte") {
        const uint32_t s = d.regs[d.sp];
        f.stack_read = mn != "rte";
        if (read_fault(f, s, false, a + 2, op, 0)) return true;
        f.stack_read = false;
        const uint32_t target = mn == "rts" ? d.longword(s) : d.longword(s + 2);  // RTE and RTR pop a word first
        return read_fault(f, target, true, a + 2, op, 0);
    }
    if (mn == "unlk") return read_fault(f, d.an(op), false, a + 4, op, 0);
    if (mn == "link") {
        const uint32_t s = d.regs[d.sp];
        return write_fault(f, s - 4, uint16_t(d.an(op) >> 16), a + 6, d.word(a + 4), 0);
    }
    const uint32_t reg = op & 7;
    const mode_kind m = mode_of(op >> 3 & 7, reg);
    if (mn == "pea") {  // the program reads before the first push: the reference faults before them
        const uint32_t ea = control_address(d, m, reg);
        const uint32_t next = a + 2 + 2 * uint32_t(extension_words(m, 4));
        const bool absolute = m == m_absw || m == m_absl;
        const bool indexed = m == m_index || m == m_pcindex;
        int64_t t = indexed ? 2 : 0;
        const int reads = m == m_ind || m == m_absw ? 1 : 2;
        std::vector<reference_access> lead;
        for (int k = 0; k < reads; k++) {
            lead.push_back(program_read(d, a + 4 + 2 * uint32_t(k), t));
            t += 4 + (indexed && k == 0 ? 2 : 0);
        }
        if (!write_fault(f, d.regs[d.sp] - 4, uint16_t(ea >> 16), absolute ? next : next + 2,
                         absolute ? op : d.word(next), 0))
            return false;
        f.lead = lead;
        return true;
    }
    if (mn == "jmp" || mn == "jsr") {
        const uint32_t target = control_address(d, m, reg);
        const uint32_t ret = m == m_ind ? a + 2 : m == m_absl ? a + 6 : a + 4;
        const bool jsr = mn == "jsr";
        if (read_fault(f, target, true, jsr ? ret : a + 2, op, jump_cycles(m))) return true;
        // JSR reads its target before it pushes; the reference faults before that read.
        if (!jsr || !write_fault(f, d.regs[d.sp] - 4, uint16_t(ret >> 16), ret, op, 0)) return false;
        int64_t t = 0;
        if (m == m_absl) f.lead.push_back(program_read(d, a + 4, 0)), t = 4;
        f.lead.push_back(program_read(d, target, t + jump_cycles(m)));
        return true;
    }
    if (mn == "bsr") {
        const uint32_t ret = (op & 0xFF) ? a + 2 : a + 4;
        return write_fault(f, d.regs[d.sp] - 4, uint16_t(ret >> 16), a + 2, op, 2);
    }
    if (mn[0] == 'b' && (op >> 12) == 6) {  // BRA and Bcc: a taken branch reads its target after 2 internal cycles
        const uint32_t disp = (op & 0xFF) ? sext8(op) : sext16(d.word(a + 2));
        if (!condition_holds(uint16_t(op >> 8), sr)) return false;
        return read_fault(f, a + 2 + disp, true, a + 2, op, 2);
    }
    if (mn.compare(0, 2, "db") == 0) {  // DBcc: the target is read (pc at the next instruction) unless the condition holds
        if (condition_holds(uint16_t(op >> 8), sr)) return false;
        return read_fault(f, a + 2 + sext16(d.word(a + 2)), true, a + 4, op, 2);
    }
    return false;
}

// Instructions with one effective-address operand in bits 0-5 (the ALU, compare,
// immediate, quick, shift, single-operand, multiply, divide, CHK and status-register
// forms): the operand's first read at EA faults, after the predecrement's 2 internal
// cycles for -(An), with pc past the immediate words and as the mode leaves it.
bool single_operand_fault(decoder& d, const std::vector<std::string>& t, instruction_fault& f) {
    int size = size_of(t);
    if (size == 1 || size == 0) return false;
    const uint16_t op = d.rc.opcode;
    const uint32_t reg = op & 7;
    const mode_kind m = mode_of(op >> 3 & 7, reg);
    if (!in_memory(m) || !has_token(t, token_of(m))) return false;  // bits 3-5 may be no mode at all
    const bool leading_immediate = t.size() > 2 && t[2] == "imm" && t.size() > 3 && t[3] != "dn" && t[3] != "sr" &&
                                   t[3] != "ccr";
    const uint32_t lead = leading_immediate ? (size == 4 ? 2u : 1u) : 0u;
    if (t[0] == "chk" || t[0] == "divu" || t[0] == "divs" || t[0] == "mulu" || t[0] == "muls") size = 2;
    const uint32_t ext = d.a + 2 + 2 * lead;
    const uint32_t at = d.address(m, reg, size, ext);
    if (!read_fault(f, at, pc_relative(m), ext + operand_pc_advance(m, size), op, m == m_predec ? 2 : 0)) return false;
    if (m == m_postinc && size == 2) step_before_read(d, f, reg, at + 2);
    return true;
}

}  // namespace

bool first_instruction_fault(const reference_case& rc, instruction_fault& f) {
    f = instruction_fault{};
    decoder d(rc);
    const std::vector<std::string> t = tokens_of(stem_of(rc));
    const uint32_t line = rc.opcode >> 12;
    if (line >= 1 && line <= 3) return (t[0] == "move" || t[0] == "movea") && move_fault(d, f);
    const std::string& mn = t[0];
    if (mn == "movem") return movem_fault(d, t, f);
    if (mn == "addx" || mn == "subx" || mn == "cmpm") return two_operand_fault(d, t, f);
    if (mn == "lea" || mn == "movep" || mn == "exg" || mn == "abcd" || mn == "sbcd") return false;
    if (flow_fault(d, t, f)) return true;
    if (mn == "rts" || mn == "rtr" || mn == "rte" || mn == "unlk" || mn == "link" || mn == "pea" || mn == "jmp" ||
        mn == "jsr" || mn == "bsr" || (mn[0] == 'b' && line == 6) || mn.compare(0, 2, "db") == 0)
        return false;
    return single_operand_fault(d, t, f);
}

}  // namespace m68k_bench
