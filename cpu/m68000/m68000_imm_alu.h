// The ALU of the immediate-operand instructions (ORI, ANDI, EORI, SUBI, ADDI, CMPI)
// as pure functions: the byte and word steps, the high-word steps of the long forms
// that the core's word ALU steps do not cover, the flag copies into the status
// register, and the logic on CCR and SR. No bus and no device state.
//
// A step takes the destination word d and the immediate word s (a byte step uses
// their bits 0-7) and leaves the 16-bit word the ALU produces and the flags in the
// alu_flags layout (C 0x01, V 0x02, Z 0x04, N 0x08, X 0x10).
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000_word_alu.h"

namespace m68k_imm_alu {

enum class operation : uint8_t { ori, andi, eori, subi, addi, cmpi };

// SUBI and ADDI put their carry or borrow into X; the others leave X alone.
constexpr bool sets_x(operation o) { return o == operation::subi || o == operation::addi; }
// CMPI reads its destination and writes nothing back.
constexpr bool writes_back(operation o) { return o != operation::cmpi; }

using m68k_word_alu::logic_flags;
using m68k_word_alu::step;

// The byte or word step of an operation. The word left is the result for a word; for
// a byte it is the byte result zero-extended (ORI, EORI), the AND of the two whole
// words (ANDI forms its byte on 16 bits), or the 16-bit sum or difference of the two
// zero-extended bytes (ADDI: bit 8 the carry; SUBI and CMPI: 0xFF01-0xFFFF after a
// borrow). SUBI and CMPI share the subtraction; CMPI's X goes no further than
// alu_flags.
template <operation O, int Size>
constexpr step apply(uint16_t d, uint16_t s, uint16_t sr) {
    static_assert(Size == 1 || Size == 2, "a step is a byte or a word");
    constexpr uint32_t m = m68k_alu::mask<Size>();
    const uint32_t dd = d & m, ss = s & m;
    switch (O) {
    case operation::ori: return {uint16_t(dd | ss), logic_flags<Size>(dd | ss, sr)};
    case operation::andi: {
        const uint16_t w = uint16_t(d & s);
        return {w, logic_flags<Size>(w, sr)};
    }
    case operation::eori: return {uint16_t(dd ^ ss), logic_flags<Size>(dd ^ ss, sr)};
    case operation::addi: return {uint16_t(dd + ss), m68k_alu::add<Size>(ss, dd).flags};
    default: return {uint16_t(dd - ss), m68k_alu::sub<Size>(ss, dd).flags};
    }
}

// The word step of ORI and EORI as a long's high half takes it: X from sr, N and Z
// of the word.
template <operation O>
constexpr step logic_word(uint16_t d, uint16_t s, uint16_t sr) {
    static_assert(O == operation::ori || O == operation::eori, "ANDI uses the core's AND step");
    const uint16_t r = O == operation::ori ? uint16_t(d | s) : uint16_t(d ^ s);
    return {r, logic_flags<2>(r, sr)};
}

// The copy of a byte or word step's flags (and of a long's low-word step) into sr:
// all five for SUBI and ADDI, the four without X for the others.
template <operation O>
constexpr uint16_t copy_flags(uint16_t sr, uint16_t f) {
    return sets_x(O) ? m68k_word_alu::transfer_xnzvc(sr, f) : m68k_word_alu::transfer_nzvc(sr, f);
}
// The merge of a long's high-word step: N, V and C (and X for SUBI and ADDI) from
// the step, Z kept only when both steps set it, so sr describes all 32 bits.
template <operation O>
constexpr uint16_t merge_high_flags(uint16_t sr, uint16_t f) {
    return m68k_word_alu::transfer_keep_z(sr, f, sets_x(O) ? 0x1B : 0x0B);
}

// ---- CCR and SR ----------------------------------------------------------------------------
template <operation O>
constexpr uint16_t combine(uint16_t a, uint16_t b) {
    static_assert(O == operation::ori || O == operation::andi || O == operation::eori, "logic only");
    return O == operation::ori ? uint16_t(a | b) : O == operation::andi ? uint16_t(a & b) : uint16_t(a ^ b);
}
// The CCR forms: `value` is the ALU's result (ORI and EORI combine the low bytes of
// sr and the immediate; ANDI the whole words), `flags` the new sr: T, S and the mask
// kept, the five flags from the result, every other bit 0.
template <operation O>
constexpr step to_ccr(uint16_t sr, uint16_t imm) {
    const uint16_t v = O == operation::andi ? combine<O>(sr, imm) : combine<O>(uint16_t(sr & 0xFF), uint16_t(imm & 0xFF));
    return {v, uint16_t((sr & 0xA700) | (v & 0x1F))};
}
// The SR forms: the result of all 16 bits, and the new sr, the bits that exist.
template <operation O>
constexpr step to_sr(uint16_t sr, uint16_t imm) {
    const uint16_t v = combine<O>(imm, sr);
    return {v, uint16_t(v & 0xA71F)};
}

}  // namespace m68k_imm_alu
