#pragma once
// Named snippets of the arith test programs (programs/arith_snippets.s): the
// long at 0x400 points at a table of NUL-terminated names, each padded to an
// even address and followed by the long address of its code; an empty name
// ends the table.
#include "tests/cpu/m68ec020/bench.h"

#include <cstdint>
#include <string>
#include <vector>

struct arith_snippet {
    std::string name;
    std::uint32_t address;
};

// Every snippet in program order; empty when the table is malformed (the walk
// is bounded, so a bad program cannot hang the test).
inline std::vector<arith_snippet> arith_snippets(m68ec020_bench& b) {
    std::vector<arith_snippet> out;
    std::uint32_t a = b.peek32(0x400);
    for (int entry = 0; entry < 4096; ++entry) {
        std::string name;
        while (b.peek8(a) != 0 && name.size() < 64) name += static_cast<char>(b.peek8(a++));
        if (b.peek8(a) != 0) return {};
        ++a;
        if (name.empty()) return out;
        a = (a + 1) & ~1u;
        out.push_back({name, b.peek32(a)});
        a += 4;
    }
    return {};
}

// The address of one snippet, 0 when it is missing.
inline std::uint32_t arith_snippet_at(m68ec020_bench& b, const std::string& name) {
    for (const arith_snippet& s : arith_snippets(b))
        if (s.name == name) return s.address;
    return 0;
}
