// What the instruction families' ALU rules share, as pure functions: the word a
// 16-bit ALU step leaves with its flags, the flags of a logical result, and the ways
// a step's flags reach the status register. No bus and no device state.
//
// Flags use the alu_flags layout (C 0x01, V 0x02, Z 0x04, N 0x08, X 0x10);
// status-register values are the whole 16-bit word, whose bits 5-15 every transfer
// keeps.
#pragma once
#include <cstdint>

#include "cpu/m68000/m68000_alu.h"

namespace m68k_word_alu {

// One step of the 16-bit ALU: the word it leaves (a byte step's result in bits
// 0-7, with what the step puts in bits 8-15) and its flags.
struct step {
    uint16_t value;
    uint16_t flags;
};

// The flags of a logical result or an operand test at the size: X from sr, N and Z
// of r, V and C clear.
template <int Size>
constexpr uint16_t logic_flags(uint32_t r, uint16_t sr) {
    return uint16_t((sr & 0x10) | m68k_alu::nz<Size>(r));
}

// A 32-bit logical result made as two 16-bit steps with no access between them, in
// one: alu_result and alu_flags as the high step leaves them (its word, X from sr,
// its own N and Z), and sr with N and Z of all 32 bits, V and C clear, X kept.
struct long_logic_step {
    uint16_t value;
    uint16_t flags;
    uint16_t sr;
};
constexpr long_logic_step logic_long(uint32_t v, uint16_t sr) {
    return {uint16_t(v >> 16), logic_flags<2>(v >> 16, sr),
            uint16_t((sr & 0xFFF0) | m68k_alu::nz<4>(v))};
}

// ---- transfers into the status register ------------------------------------------------
// N, Z, V and C from f; X kept.
constexpr uint16_t transfer_nzvc(uint16_t sr, uint16_t f) { return uint16_t((sr & 0xFFF0) | (f & 0x0F)); }
// All five flags from f.
constexpr uint16_t transfer_xnzvc(uint16_t sr, uint16_t f) { return uint16_t((sr & 0xFFE0) | (f & 0x1F)); }
// The flags of F (a mask without Z) from f, and Z kept only when it was set and f has
// Z too: the high half of a long, whose low half's Z sr holds, so that Z reports all
// 32 bits; and the operations that only ever clear Z (ADDX, SUBX, NEGX and the
// decimal ones).
constexpr uint16_t transfer_keep_z(uint16_t sr, uint16_t f, uint16_t F) {
    return uint16_t(((f | 0xFFFB) & sr & ~F) | (f & F));
}
// N, V and C from f, Z kept only when f has it too; X kept.
constexpr uint16_t transfer_nvc_keep_z(uint16_t sr, uint16_t f) { return transfer_keep_z(sr, f, 0x0B); }
// X, N, V and C from f, Z kept only when f has it too.
constexpr uint16_t transfer_xnvc_keep_z(uint16_t sr, uint16_t f) { return transfer_keep_z(sr, f, 0x1B); }

}  // namespace m68k_word_alu
