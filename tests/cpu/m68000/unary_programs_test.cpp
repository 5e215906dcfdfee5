// Assembled programs run through the core's own run loop: every condition of Scc and
// DBcc against every flag combination, DBF loops run out at 0, and NBCD over all 256
// bytes with X clear and set. The programs leave their results in memory.
#include <gtest/gtest.h>

#include "bench_bus.h"
#include "conditions.h"

using m68k_bench::bench;

namespace {

constexpr uint32_t done_flag = 0x1F00;

// Loads the program, lets the test set registers, and runs from the reset exception
// until the program sets its done flag (bounded).
template <class Setup>
bool run_program(bench& b, const char* name, Setup setup, int64_t limit = 200000) {
    b.reset();
    if (!b.load_program(name)) return false;
    setup(*b.cpu);
    for (int64_t done = 0; done < limit && b.peek(done_flag) != 0xFF; done += 256) b.run_cycles(256, 256);
    return b.peek(done_flag) == 0xFF;
}

TEST(UnaryPrograms, EveryConditionAgainstEveryFlagCombination) {
    bench b;
    ASSERT_TRUE(run_program(b, "scc_dbcc_conditions", [](m68000_device& c) {
        c.regs[0] = 31;
        c.regs[2] = c.regs[7] = 0x7FFF;
        c.regs[8] = 0x2000;   // a0: Scc results
        c.regs[9] = 0x3000;   // a1: DBcc results
        c.regs[10] = done_flag;
    })) << "the program did not finish (or is not built)";
    int held = 0, failed = 0;
    for (int k = 0; k < 32; k++) {
        const int flags = 31 - k;  // d0 counts the combinations down
        for (int cc = 0; cc < 16; cc++) {
            const uint8_t want = m68k_bench::condition_holds(uint32_t(cc), uint32_t(flags)) ? 0xFF : 0x00;
            held += want != 0;
            EXPECT_EQ(b.peek(0x2000 + 16 * uint32_t(k) + uint32_t(cc)), want) << "Scc " << cc << " flags " << flags;
            EXPECT_EQ(b.peek(0x3000 + 16 * uint32_t(k) + uint32_t(cc)), want) << "DBcc " << cc << " flags " << flags;
            failed += b.peek(0x2000 + 16 * uint32_t(k) + uint32_t(cc)) != want;
        }
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(b.peek(0x2000 + 512), 0);
    EXPECT_EQ(b.peek(0x3000 + 512), 0);
    // DBcc decremented its counter once per false condition, never past 0; the jump
    // over each branch target (DBF d7) once per true one.
    EXPECT_EQ(b.cpu->regs[2], uint32_t(0x7FFF - (512 - held)));
    EXPECT_EQ(b.cpu->regs[7], uint32_t(0x7FFF - held));
    EXPECT_EQ(b.cpu->regs[0], 0x0000FFFFu);
}

// The instruction hook counts how often the self-branching DBF starts.
int self_runs = 0;
void count_self(m68000_device& c) {
    if (c.insn_start == 0x400) self_runs++;
}

TEST(UnaryPrograms, DbfLoopsRunOutAtZero) {
    struct row {
        uint32_t self, passes;
    } rows[] = {{3, 0x12340005}, {0, 0}, {0x0001, 0xABCD0001}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.passes);
        bench b;
        self_runs = 0;
        m68000_instruction_hook = count_self;
        const bool finished = run_program(b, "dbf_run_out", [&](m68000_device& c) {
            c.regs[0] = r.passes;
            c.regs[1] = r.self;
            c.regs[8] = 0x2000;
            c.regs[10] = done_flag;
        });
        m68000_instruction_hook = nullptr;
        ASSERT_TRUE(finished);
        EXPECT_EQ(self_runs, int(r.self & 0xFFFF) + 1);
        const uint32_t n = (r.passes & 0xFFFF) + 1;
        for (uint32_t i = 0; i < n; i++) EXPECT_EQ(b.peek(0x2000 + i), 0xFF) << i;
        EXPECT_EQ(b.peek(0x2000 + n), 0x00);
        EXPECT_EQ(b.cpu->regs[0], (r.passes & 0xFFFF0000u) | 0xFFFF);
        EXPECT_EQ(b.cpu->regs[1], (r.self & 0xFFFF0000u) | 0xFFFF);
    }
}

uint8_t to_decimal(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

TEST(UnaryPrograms, NbcdOverAllBytesWithXClearAndSet) {
    bench b;
    const bool finished = run_program(b, "nbcd_all_bytes", [&](m68000_device& c) {
        for (uint32_t s = 0; s < 256; s++) {
            b.poke(0x2000 + s, uint8_t(s));
            b.poke(0x2100 + s, uint8_t(s));
        }
        c.regs[0] = c.regs[1] = 255;
        c.regs[5] = 0x04;
        c.regs[6] = 0x10;
        c.regs[8] = 0x2000;   // a0
        c.regs[9] = 0x3000;   // a1
        c.regs[10] = done_flag;
        c.regs[11] = 0x2100;  // a3
        c.regs[12] = 0x3200;  // a4
    });
    ASSERT_TRUE(finished);
    // The worked values for digits above 9 (X as given, Z set before with X clear).
    const struct {
        int s, x;
        uint8_t r, flags;
    } worked[] = {{0x0A, 0, 0x90, 0x19}, {0x0F, 0, 0x8B, 0x19}, {0x9A, 0, 0x00, 0x15},
                  {0xA0, 0, 0x00, 0x15}, {0xFF, 0, 0x9B, 0x19}, {0xFF, 1, 0x9A, 0x19}};
    int checked = 0;
    for (int x = 0; x < 2; x++) {
        for (int s = 0; s < 256; s++) {
            SCOPED_TRACE(testing::Message() << "s " << std::hex << s << " x " << x);
            const uint8_t r = b.peek(uint32_t(x ? 0x2100 : 0x2000) + uint32_t(s));
            const uint16_t status = b.peek_word(uint32_t(x ? 0x3200 : 0x3000) + 2 * uint32_t(s));
            const int f = status & 0x1F;
            EXPECT_EQ(status & 0xFFE0, 0x2700);
            const bool borrow = s + x != 0;
            EXPECT_EQ((f & 0x01) != 0, borrow) << "C";
            EXPECT_EQ((f & 0x10) != 0, borrow) << "X";
            EXPECT_EQ((f & 0x08) != 0, (r & 0x80) != 0) << "N";
            // Z is only ever cleared: set before in the X-clear pass, clear before in the other.
            EXPECT_EQ((f & 0x04) != 0, x == 0 && r == 0) << "Z";
            // V: the correction turned bit 7 of the difference from 1 to 0.
            EXPECT_EQ((f & 0x02) != 0, ((0u - unsigned(s) - unsigned(x)) & 0x80) && !(r & 0x80)) << "V";
            if ((s >> 4) <= 9 && (s & 15) <= 9) {
                const int n = 10 * (s >> 4) + (s & 15);
                EXPECT_EQ(r, to_decimal((200 - n - x) % 100));
                const bool v = x == 0 ? (s >= 0x21 && s <= 0x80) : (s >= 0x20 && s <= 0x79);
                EXPECT_EQ((f & 0x02) != 0, v) << "V of a decimal operand";
                checked++;
            }
            for (const auto& w : worked)
                if (w.s == s && w.x == x) {
                    EXPECT_EQ(r, w.r);
                    EXPECT_EQ(f, w.flags);
                }
        }
    }
    EXPECT_EQ(checked, 200);
}

}  // namespace
