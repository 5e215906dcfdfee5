// Assembled programs run through the core's own run loop, each in long slices and
// again in slices of a few cycles (so that states split at their accesses): a counted
// loop of ADDQ and SUBQ over every size and mode, BTST/BCHG/BSET/BCLR over every bit
// number 0-63 in a register and in memory, and MOVEP round trips. The programs leave
// their results in memory; the expected values come from plain arithmetic here.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "bench_bus.h"

using m68k_bench::bench;

namespace {

constexpr uint32_t done_flag = 0x1F00;

// Loads the program, lets the test set registers and memory, and runs from the reset
// exception in slices of `slice` cycles until the program sets its done flag (bounded).
bool run_program(bench& b, const char* name, const std::function<void(bench&)>& setup, int32_t slice,
                 int64_t limit = 2000000) {
    b.reset();
    if (!b.load_program(name)) return false;
    setup(b);
    for (int64_t done = 0; done < limit && b.peek(done_flag) != 0xFF; done += 1024) b.run_cycles(1024, slice);
    return b.peek(done_flag) == 0xFF;
}

uint32_t peek_long(const bench& b, uint32_t a) { return uint32_t(b.peek_word(a)) << 16 | b.peek_word(a + 2); }

// The flags of d + q or d - q on `bits` bits, as the programmer's manual defines them.
uint16_t quick_flags(bool sub, uint64_t d, uint64_t q, int bits, uint64_t& r) {
    const uint64_t m = (uint64_t(1) << bits) - 1, sign = uint64_t(1) << (bits - 1);
    d &= m;
    r = (sub ? d - q : d + q) & m;
    const bool c = sub ? q > d : d + q > m;
    const bool v = sub ? ((d & sign) != 0 && (r & sign) == 0) : ((d & sign) == 0 && (r & sign) != 0);
    return uint16_t((c ? 0x11 : 0) | (r & sign ? 0x08 : 0) | (r == 0 ? 0x04 : 0) | (v ? 0x02 : 0));
}

// ---- ADDQ and SUBQ in a counted loop -------------------------------------------------------------
constexpr uint32_t passes = 256;
constexpr uint32_t sr_log = 0x20000;
// The quick value of each (operation, size) in the memory modes, as the program has it.
constexpr uint32_t mem_q[2][3] = {{1, 6, 8}, {2, 7, 3}};
constexpr int sizes[3] = {1, 2, 4};
uint32_t cell(int op, int s, int m) {
    return 0x2000 + uint32_t(op) * 0x80 + uint32_t(s) * 0x20 + uint32_t(m) * 4 + (s == 0);
}
uint32_t absl_cell(int op, int s) { return 0x18000 + uint32_t(op) * 0x80 + uint32_t(s) * 0x20 + (s == 0); }
uint32_t pointer(int op, int s) { return 0x2200 + uint32_t(op * 3 + s) * 8; }
uint32_t up_buffer(int op, int s) { return 0x10000 + uint32_t(op * 3 + s) * 0x800; }
uint32_t down_buffer_end(int op, int s) { return 0x14000 + uint32_t(op * 3 + s + 1) * 0x800; }
// The first value of the (An) cell of each (operation, size), chosen to cross the
// carry and overflow boundaries, and of every other cell.
constexpr uint32_t ind_start[2][3] = {{0x70, 0x7F00, 0x7FFFFC00}, {0x85, 0x8100, 0x80000100}};
constexpr uint32_t other_start[2][3] = {{0x00, 0xFF00, 0x0000FF00}, {0x33, 0x0100, 0x00010020}};

uint32_t get(const bench& b, uint32_t a, int size) {
    return size == 1 ? b.peek(a) : size == 2 ? b.peek_word(a) : peek_long(b, a);
}
void put(bench& b, uint32_t a, int size, uint32_t v) {
    if (size == 1) b.poke(a, uint8_t(v));
    else if (size == 2) b.poke_word(a, uint16_t(v));
    else b.poke_long(a, v);
}

void quick_setup(bench& b) {
    m68000_device& c = *b.cpu;
    c.regs[0] = 0x123456F0;
    c.regs[1] = 0xABCD7FF0;
    c.regs[2] = 0x7FFFF900;  // the last pass reaches 0x80000000: low half zero, overflow
    c.regs[3] = 0x55AA0080;
    c.regs[4] = 0x00000100;
    c.regs[5] = 0x00000100;
    c.regs[6] = 0x00010010;  // the word index 0x0010 (the high word must not count)
    c.regs[7] = passes;
    c.regs[8] = 0x0000FFF0;
    c.regs[9] = 0x00010100;
    c.regs[11] = sr_log;
    c.regs[12] = 0x20;
    c.regs[13] = 0x2000;
    for (int op = 0; op < 2; op++)
        for (int s = 0; s < 3; s++) {
            put(b, cell(op, s, 0), sizes[s], ind_start[op][s]);
            for (int m = 1; m < 4; m++) put(b, cell(op, s, m), sizes[s], other_start[op][s]);
            put(b, absl_cell(op, s), sizes[s], other_start[op][s]);
            b.poke_long(pointer(op, s), up_buffer(op, s));
            b.poke_long(pointer(op, s) + 4, down_buffer_end(op, s));
        }
}

struct quick_register {
    int reg;
    bool sub;
    uint32_t q;
    int size;
};
constexpr quick_register register_steps[6] = {{0, false, 3, 1}, {1, false, 5, 2}, {2, false, 7, 4},
                                              {3, true, 1, 1},  {4, true, 8, 2},  {5, true, 2, 4}};

void check_quick_program(const bench& b) {
    const m68000_device& c = *b.cpu;
    uint32_t regs[6] = {0x123456F0, 0xABCD7FF0, 0x7FFFF900, 0x55AA0080, 0x00000100, 0x00000100};
    uint32_t ind[2][3];
    for (int op = 0; op < 2; op++)
        for (int s = 0; s < 3; s++) ind[op][s] = ind_start[op][s];
    uint32_t log = sr_log;
    int bad = 0;
    for (uint32_t k = 0; k < passes && bad < 10; k++) {
        uint16_t last = 0;
        for (const quick_register& q : register_steps) {
            const int bits = 8 * q.size;
            const uint32_t m = q.size == 4 ? 0xFFFFFFFFu : (1u << bits) - 1;
            uint64_t r;
            last = quick_flags(q.sub, regs[q.reg] & m, q.q, bits, r);
            regs[q.reg] = (regs[q.reg] & ~m) | uint32_t(r);
            const uint16_t got = b.peek_word(log);
            log += 2;
            if ((got & 0x1F) != last || (got & 0xFFE0) != 0x2700) {
                ADD_FAILURE() << "pass " << k << " D" << q.reg << ": sr " << std::hex << got << " want flags " << last;
                bad++;
            }
        }
        const uint16_t after_an = b.peek_word(log);
        log += 2;
        if ((after_an & 0x1F) != last) {
            ADD_FAILURE() << "pass " << k << ": the address-register steps changed the flags";
            bad++;
        }
        for (int op = 0; op < 2; op++)
            for (int s = 0; s < 3; s++) {
                uint64_t r;
                const uint16_t want = quick_flags(op == 1, ind[op][s], mem_q[op][s], 8 * sizes[s], r);
                ind[op][s] = uint32_t(r);
                const uint16_t got = b.peek_word(log);
                log += 2;
                if ((got & 0x1F) != want) {
                    ADD_FAILURE() << "pass " << k << " (An) op " << op << " size " << sizes[s] << ": sr " << std::hex
                                  << got << " want flags " << want;
                    bad++;
                }
            }
    }
    for (int i = 0; i < 6; i++) EXPECT_EQ(c.regs[i], regs[i]) << "D" << i;
    EXPECT_EQ(c.regs[2], 0x80000000u);
    EXPECT_EQ(c.regs[8], 0x0000FFF0u + 4 * passes) << "A0: +8 (word, all 32 bits) -4 per pass";
    EXPECT_EQ(c.regs[9], 0x00010100u - 5 * passes) << "A1: +1 -6 (word, all 32 bits) per pass";
    EXPECT_EQ(c.regs[7] & 0xFFFF, 0u);
    for (int op = 0; op < 2; op++)
        for (int s = 0; s < 3; s++) {
            SCOPED_TRACE(testing::Message() << "op " << op << " size " << sizes[s]);
            const int size = sizes[s];
            const uint64_t m = size == 4 ? 0xFFFFFFFFull : (1ull << (8 * size)) - 1;
            const uint64_t total = uint64_t(mem_q[op][s]) * passes;
            const uint32_t other = uint32_t((op ? other_start[op][s] - total : other_start[op][s] + total) & m);
            EXPECT_EQ(get(b, cell(op, s, 0), size), ind[op][s]) << "(An)";
            EXPECT_EQ(get(b, cell(op, s, 1), size), other) << "(d16,An)";
            EXPECT_EQ(get(b, cell(op, s, 2), size), other) << "(d8,An,Xi)";
            EXPECT_EQ(get(b, cell(op, s, 3), size), other) << "(xxx).W";
            EXPECT_EQ(get(b, absl_cell(op, s), size), other) << "(xxx).L";
            const uint32_t one = uint32_t((op ? 0 - uint64_t(mem_q[op][s]) : mem_q[op][s]) & m);
            EXPECT_EQ(peek_long(b, pointer(op, s)), up_buffer(op, s) + uint32_t(size) * passes);
            EXPECT_EQ(peek_long(b, pointer(op, s) + 4), down_buffer_end(op, s) - uint32_t(size) * passes);
            int wrong = 0;
            for (uint32_t i = 0; i < passes; i++) {
                wrong += get(b, up_buffer(op, s) + uint32_t(size) * i, size) != one;
                wrong += get(b, down_buffer_end(op, s) - uint32_t(size) * (i + 1), size) != one;
            }
            EXPECT_EQ(wrong, 0) << "(An)+ and -(An) elements";
            EXPECT_EQ(get(b, up_buffer(op, s) + uint32_t(size) * passes, size), 0u) << "one past (An)+";
            EXPECT_EQ(get(b, down_buffer_end(op, s) - uint32_t(size) * (passes + 1), size), 0u) << "one past -(An)";
        }
}

TEST(QuickBitsPrograms, QuickCountedLoopOverEverySizeAndMode) {
    std::map<uint32_t, uint8_t> whole;
    for (int32_t slice : {512, 3}) {
        SCOPED_TRACE(testing::Message() << "slices of " << slice);
        bench b;
        ASSERT_TRUE(run_program(b, "quick_counted", quick_setup, slice))
            << "the program did not finish (or is not built)";
        check_quick_program(b);
        if (slice == 512) whole = b.memory;
        else EXPECT_TRUE(b.memory == whole) << "split runs leave other memory";
    }
}

// ---- BTST, BCHG, BSET, BCLR over every bit number ----------------------------------------------
constexpr uint32_t reg_results = 0x4000, sr_results = 0x5000, byte_results = 0x6000, byte_cell = 0x3001;
constexpr uint32_t reg_pattern = 0x1357ACE9;  // bit 31 clear: a BTST that set N would show
constexpr uint8_t byte_pattern = 0x5A;

void bit_setup(bench& b) {
    m68000_device& c = *b.cpu;
    c.regs[1] = 0xDEADBE00;
    c.regs[2] = reg_pattern;
    c.regs[3] = byte_pattern;
    c.regs[7] = 63;
    c.regs[8] = reg_results;
    c.regs[9] = sr_results;
    c.regs[10] = byte_cell;
    c.regs[11] = byte_results;
}

TEST(QuickBitsPrograms, BitTableOverEveryBitNumber) {
    std::map<uint32_t, uint8_t> whole;
    for (int32_t slice : {512, 5}) {
        SCOPED_TRACE(testing::Message() << "slices of " << slice);
        bench b;
        ASSERT_TRUE(run_program(b, "bit_table", bit_setup, slice)) << "the program did not finish (or is not built)";
        uint32_t r = reg_results, s = sr_results, y = byte_results;
        int bad = 0;
        for (int part = 0; part < 2; part++) {
            for (uint32_t n = 0; n < 64 && bad < 10; n++) {
                SCOPED_TRACE(testing::Message() << (part ? "immediate" : "register") << " bit number " << n);
                // A register: the bit number modulo 32. Each step changes only Z: X stays
                // as the program set it, N is that of the MOVE before the step (of the
                // pattern, or of the result just stored), V and C are clear.
                const uint32_t m = 1u << (n % 32);
                const uint32_t p = reg_pattern;
                const uint32_t want_reg[3] = {p ^ m, p | m, p & ~m};
                const bool z_reg[4] = {!(p & m), !(p & m), !((p ^ m) & m), false};
                // N as the MOVE before each step left it: the pattern, then the stored results.
                const bool n_reg[4] = {false, false, ((p ^ m) >> 31) != 0, ((p | m) >> 31) != 0};
                const uint8_t mb = uint8_t(1u << (n % 8)), q = byte_pattern;
                const uint8_t want_byte[3] = {uint8_t(q ^ mb), uint8_t(q | mb), uint8_t(q & ~mb)};
                const bool z_byte[4] = {!(q & mb), !(q & mb), !((q ^ mb) & mb), false};
                const bool n_byte[4] = {false, false, ((q ^ mb) & 0x80) != 0, ((q | mb) & 0x80) != 0};
                for (int i = 0; i < 4; i++) {
                    const uint16_t got = b.peek_word(s);
                    s += 2;
                    const uint16_t want = uint16_t(0x2710 | (n_reg[i] ? 0x08 : 0) | (z_reg[i] ? 0x04 : 0));
                    bad += got != want;
                    EXPECT_EQ(got, want) << "register step " << i;
                }
                for (int i = 0; i < 3; i++) {
                    bad += peek_long(b, r) != want_reg[i];
                    EXPECT_EQ(peek_long(b, r), want_reg[i]) << "register after step " << i + 1;
                    r += 4;
                }
                for (int i = 0; i < 4; i++) {
                    const uint16_t got = b.peek_word(s);
                    s += 2;
                    const uint16_t want = uint16_t(0x2710 | (n_byte[i] ? 0x08 : 0) | (z_byte[i] ? 0x04 : 0));
                    bad += got != want;
                    EXPECT_EQ(got, want) << "memory step " << i;
                }
                for (int i = 0; i < 3; i++) {
                    bad += b.peek(y) != want_byte[i];
                    EXPECT_EQ(b.peek(y), want_byte[i]) << "byte after step " << i + 1;
                    y++;
                }
            }
        }
        EXPECT_EQ(b.peek(byte_cell - 1), 0) << "the other byte of the cell's word";
        EXPECT_EQ(b.cpu->regs[1], 0xDEADBE40u) << "ADDQ.B stepped the low byte only";
        if (slice == 512) whole = b.memory;
        else EXPECT_TRUE(b.memory == whole) << "split runs leave other memory";
    }
}

// ---- MOVEP round trips ------------------------------------------------------------------------------
constexpr uint32_t movep_values = 0x2000, movep_results = 0x4000;
constexpr uint32_t values[16] = {0x00000000, 0xFFFFFFFF, 0x12345678, 0x87654321, 0x80000001, 0x00FF00FF,
                                 0xFF00FF00, 0x0000FFFF, 0xFFFF0000, 0xA5A5A5A5, 0x5A5A5A5A, 0x01020304,
                                 0xDEADBEEF, 0x7FFFFFFF, 0x00000080, 0x80000000};

TEST(QuickBitsPrograms, MovepRoundTrips) {
    std::map<uint32_t, uint8_t> whole;
    for (int32_t slice : {512, 3}) {
        SCOPED_TRACE(testing::Message() << "slices of " << slice);
        bench b;
        const bool finished = run_program(b, "movep_roundtrip", [](bench& x) {
            m68000_device& c = *x.cpu;
            for (uint32_t i = 0; i < 16; i++) x.poke_long(movep_values + 4 * i, values[i]);
            c.regs[7] = 15;
            c.regs[8] = 0x3000;   // a0, even
            c.regs[9] = 0x3201;   // a1, odd: the word goes to 0x3101
            c.regs[12] = movep_values;
            c.regs[13] = movep_results;
        }, slice);
        ASSERT_TRUE(finished) << "the program did not finish (or is not built)";
        for (uint32_t i = 0; i < 16; i++) {
            SCOPED_TRACE(testing::Message() << std::hex << values[i]);
            const uint32_t v = values[i], at = movep_results + 24 * i;
            const uint32_t b3 = v >> 24, b2 = (v >> 16) & 0xFF, b1 = (v >> 8) & 0xFF, b0 = v & 0xFF;
            EXPECT_EQ(peek_long(b, at), v) << "even lane there and back";
            EXPECT_EQ(peek_long(b, at + 4), b3 << 24 | b3 << 16 | b2 << 8 | b2) << "both lanes interleaved";
            EXPECT_EQ(peek_long(b, at + 8), b1 << 24 | b1 << 16 | b0 << 8 | b0);
            EXPECT_EQ(peek_long(b, at + 12), 0xFFFF0000u | (v >> 16)) << "word at an odd address, high word kept";
            EXPECT_EQ(peek_long(b, at + 16), v) << "odd lane back";
            EXPECT_EQ(peek_long(b, at + 20), v) << "through the stack pointer";
        }
        // The word went to the odd bytes 0x3101 and 0x3103 (the last value's high word).
        EXPECT_EQ(b.peek(0x3101), 0x80);
        EXPECT_EQ(b.peek(0x3103), 0x00);
        EXPECT_EQ(b.peek(0x3100), 0x00);
        if (slice == 512) whole = b.memory;
        else EXPECT_TRUE(b.memory == whole) << "split runs leave other memory";
    }
}

}  // namespace
