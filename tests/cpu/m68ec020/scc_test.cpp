// Set on condition: every condition on a data register, every memory mode.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

namespace {

// Evaluates all sixteen conditions for the given flags and picks one by the opcode's 4-bit
// condition number, so cc must be below 16. X plays no part. Example: cc 14 with N and V both set
// and Z clear is true, because n == v.
bool reference_condition(unsigned cc, unsigned ccr) {
    // Storing the masked bits as bool turns each into 0 or 1. Without that, n == v would compare 8
    // with 2 and fail when both flags are set.
    const bool c = ccr & 1, v = ccr & 2, z = ccr & 4, n = ccr & 8;
    // Each odd entry is the negation of the even one before it, which is a quick check when
    // editing the table.
    const bool results[16] = {true,  false, !c && !z, c || z, !c, c,      !z,          z,
                              !v,    v,     !n,       n,      n == v, n != v, n == v && !z, z || n != v};
    return results[cc];
}

TEST(m68ec020_scc, every_condition_on_a_data_register) {
    m68ec020_bench b;
    for (unsigned cc = 0; cc < 16; ++cc) {
        for (unsigned ccr = 0; ccr < 32; ++ccr) {
            SCOPED_TRACE(testing::Message() << "cc " << cc << " ccr " << ccr);
            // The condition goes into bits 11-8: cc 7 makes 0x57C2.
            b.place(0x1000, {0x50C2u | (cc << 8)});  // Scc D2
            b.start_at(0x1000);
            b.cpu.set_ccr(ccr);
            b.cpu.regs[2] = 0x12345678;
            // The cost is 4 whether the condition holds or not.
            EXPECT_EQ(b.step(), 4);
            // Only the low byte becomes 0xFF or 0x00; the upper 24 bits must survive.
            EXPECT_EQ(b.cpu.regs[2], reference_condition(cc, ccr) ? 0x123456FFu : 0x12345600u);
            EXPECT_EQ(b.cpu.get_ccr(), ccr);
            EXPECT_EQ(b.cpu.pc, 0x1002u);
        }
    }
}

struct scc_mem_case {
    const char* what;
    std::vector<std::uint32_t> words;
    unsigned reg;            // address register preset
    std::uint32_t before;
    std::uint32_t written;   // the byte's address
    std::uint32_t after;     // the register after
    int cycles;
};

TEST(m68ec020_scc, memory_forms_write_one_byte_and_read_nothing) {
    // Every case uses condition 7, true when Z is set. A byte step moves A7 by 2 to keep the stack
    // pointer even, so -(a7) from 0x3000 writes 0x2FFE, while A3 moves by 1. The indexed case adds
    // up to 0x4000 + 0x10 + 2 = 0x4012.
    const scc_mem_case cases[] = {
        {"seq (a3)", {0x57D3}, 3, 0x4000, 0x4000, 0x4000, 10},
        {"seq (a3)+", {0x57DB}, 3, 0x4000, 0x4000, 0x4001, 10},
        {"seq (a7)+", {0x57DF}, 7, 0x3000, 0x3000, 0x3002, 10},
        {"seq -(a3)", {0x57E3}, 3, 0x4000, 0x3FFF, 0x3FFF, 11},
        {"seq -(a7)", {0x57E7}, 7, 0x3000, 0x2FFE, 0x2FFE, 11},
        {"seq d16(a3)", {0x57EB, 0xFFFE}, 3, 0x4000, 0x3FFE, 0x4000, 11},
        {"seq d8(a3,d1.l)", {0x57F3, 0x1802}, 3, 0x4000, 0x4012, 0x4000, 13},
        {"seq abs.w", {0x57F8, 0x4567}, 3, 0, 0x4567, 0, 10},
        {"seq abs.l", {0x57F9, 0x0012, 0x3457}, 3, 0, 0x123457, 0, 10},
    };
    for (const scc_mem_case& t : cases) {
        // The two settings make the condition false and then true, so both byte values are written
        // in every mode.
        for (unsigned ccr : {0u, 4u}) {
            SCOPED_TRACE(testing::Message() << t.what << " ccr " << ccr);
            m68ec020_bench b;
            std::uint32_t a = 0x1000;
            for (std::uint32_t w : t.words) {
                b.poke16(a, w);
                a += 2;
            }
            b.start_at(0x1000);
            b.cpu.regs[8 + t.reg] = t.before;
            b.cpu.regs[1] = 0x10;
            b.cpu.set_ccr(ccr);
            // 0x5A is neither possible result, so a missing write shows. Logging is switched on
            // afterwards, just before the step.
            b.poke8(t.written, 0x5A);
            b.logging = true;
            EXPECT_EQ(b.step(), t.cycles);
            EXPECT_EQ(b.peek8(t.written), ccr ? 0xFFu : 0x00u);
            EXPECT_EQ(b.cpu.regs[8 + t.reg], t.after);
            std::size_t writes = 0;
            for (const bench_access& x : b.log) {
                // Instruction fetches are logged under another kind, so an 'r' here would be a
                // data read of the destination.
                EXPECT_NE(x.kind, 'r');
                writes += x.kind == 'w';
            }
            EXPECT_EQ(writes, 1u);
            // The last bus access must be the write: one byte, in function code 5, supervisor data
            // space.
            EXPECT_EQ(b.cpu.access_size, 1u);
            EXPECT_EQ(b.cpu.access_read, 0u);
            EXPECT_EQ(b.cpu.access_fc, 5u);
            EXPECT_EQ(b.cpu.get_ccr(), ccr);
        }
    }
}

TEST(m68ec020_scc, assembled_modes) {
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("scc_modes"));
    b.cpu.regs[8 + 1] = 0x2000;
    b.cpu.regs[8 + 2] = 0x2010;
    b.cpu.regs[8 + 3] = 0x2020;
    b.cpu.regs[8 + 4] = 0x2030;
    b.cpu.regs[0] = 2;
    b.cpu.regs[7] = 0x12345600;
    // The filler lets the checks below tell bytes the program wrote from bytes it must leave
    // alone, such as 0x2042.
    for (std::uint32_t a = 0x2000; a < 0x2050; ++a) b.poke8(a, 0x5A);
    b.boot();
    ASSERT_TRUE(b.run_to_end());
    EXPECT_EQ(b.cpu.regs[7], 0x123456FFu);
    EXPECT_EQ(b.peek8(0x2000), 0x00u);
    // Two neighbouring bytes are set and A2 ends at 0x2012, so the postincrement advanced one byte
    // at a time.
    EXPECT_EQ(b.peek16(0x2010), 0xFFFFu);
    EXPECT_EQ(b.cpu.regs[8 + 2], 0x2012u);
    EXPECT_EQ(b.peek8(0x201F), 0xFFu);
    EXPECT_EQ(b.cpu.regs[8 + 3], 0x201Fu);
    EXPECT_EQ(b.peek8(0x2034), 0xFFu);
    EXPECT_EQ(b.peek8(0x2035), 0xFFu);
    EXPECT_EQ(b.peek16(0x2040), 0xFFFFu);
    EXPECT_EQ(b.peek8(0x2042), 0x5Au);
    EXPECT_EQ(b.cpu.regs[15], 0x8000u);
    EXPECT_EQ(b.peek8(0x8000), 0xFFu);
}

}  // namespace
