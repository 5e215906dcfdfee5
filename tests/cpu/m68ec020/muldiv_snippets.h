#pragma once
// Named entry points of the multiply/divide, bounds and bit-field test programs
// (programs/muldiv_snippets.s): the long at 0x400 points at a table of
// NUL-terminated names, each padded to an even address and followed by a long
// address; an empty name ends the table.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

class snippet_table {
public:
    using u32 = std::uint32_t;

    // Loads the program and reads its table; false when either is missing or
    // the table is malformed (the walk is bounded).
    bool load(m68ec020_bench& b, const std::string& program) {
        at_.clear();
        if (!b.load_program(program)) return false;
        u32 a = b.peek32(0x400);
        for (int entry = 0; entry < 8192; ++entry) {
            std::string name;
            while (b.peek8(a) != 0 && name.size() < 64) name += static_cast<char>(b.peek8(a++));
            if (b.peek8(a) != 0) return false;
            ++a;
            if (name.empty()) return !at_.empty();
            a = (a + 1) & ~1u;
            at_[name] = b.peek32(a);
            a += 4;
        }
        return false;
    }
    bool has(const std::string& name) const { return at_.count(name) != 0; }
    // The address under name; 0 (and a test failure) when it is missing.
    u32 operator()(const std::string& name) const {
        const auto it = at_.find(name);
        if (it == at_.end()) {
            ADD_FAILURE() << "no snippet " << name;
            return 0;
        }
        return it->second;
    }

private:
    std::map<std::string, u32> at_;
};

// The format-2 frame of a zero-divide or CHK exception on the supervisor stack
// of a bench started with start_at(): SR, the next instruction's address, the
// format/vector word and the address of the instruction itself.
inline testing::AssertionResult took_trap(m68ec020_bench& b, std::uint32_t vector, std::uint32_t handler,
                                          std::uint32_t insn, std::uint32_t next, std::uint32_t ssp = 0x8000) {
    const std::uint32_t sp = b.cpu.regs[15];
    if (sp != ssp - 12) return testing::AssertionFailure() << "sp 0x" << std::hex << sp;
    if (b.cpu.pc != handler) return testing::AssertionFailure() << "pc 0x" << std::hex << b.cpu.pc;
    if (b.peek32(sp + 2) != next) return testing::AssertionFailure() << "stacked pc 0x" << std::hex << b.peek32(sp + 2);
    if (b.peek16(sp + 6) != (0x2000 | vector * 4))
        return testing::AssertionFailure() << "format word 0x" << std::hex << b.peek16(sp + 6);
    if (b.peek32(sp + 8) != insn)
        return testing::AssertionFailure() << "stacked address 0x" << std::hex << b.peek32(sp + 8);
    return testing::AssertionSuccess();
}
