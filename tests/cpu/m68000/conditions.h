// The sixteen conditions of Bcc, DBcc and Scc (opcode bits 8-11) on the flags N Z V C,
// as the 68000's condition table gives them: the tests' oracle.
#pragma once
#include <cstdint>

namespace m68k_bench {

inline bool condition_holds(uint32_t cc, uint32_t flags) {
    const bool c = flags & 1, v = flags & 2, z = flags & 4, n = flags & 8;
    switch (cc & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return n == v;
    case 13: return n != v;
    case 14: return !z && n == v;
    default: return z || n != v;
    }
}

}  // namespace m68k_bench
