// Bus accessors, status register and stack banking, input lines, reset, image.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the read test: an access and the bus calls it must break into, in order. Each call
// names a long-aligned address and a mask of the byte lanes wanted, with the top lane standing for
// the lowest address.
struct split_case {
    char size;  // 'b', 'w', 'l'
    std::uint32_t address;
    std::vector<bench_access> calls;  // expected read32 calls (data ignored)
};

// Picks the accessor by letter and widens its result to 32 bits, so one loop can compare all
// sizes. A letter other than 'b' or 'w' reads a long.
std::uint32_t read_sized(m68ec020_cpu& c, char size, std::uint32_t a) {
    if (size == 'b') return c.read_8(a);
    if (size == 'w') return c.read_16(a);
    return c.read_32(a);
}

// An access that crosses a long boundary becomes two calls, lower address first. A long at 0x1001
// takes three lanes of 0x1000 (mask 0x00FFFFFF) and then the top lane of 0x1004 (0xFF000000).
TEST(m68ec020_bus, reads_split_into_aligned_longs) {
    // The last two rows pin the 24-bit address space: a long at 0xFFFFFE continues at 0x000000,
    // and a word at 0x01400000 goes out as 0x400000 because the top address byte is dropped.
    const std::vector<split_case> cases = {
        {'b', 0x1000, {{'r', 0x1000, 0xFF000000, 0}}},
        {'b', 0x1003, {{'r', 0x1000, 0x000000FF, 0}}},
        {'w', 0x1000, {{'r', 0x1000, 0xFFFF0000, 0}}},
        {'w', 0x1001, {{'r', 0x1000, 0x00FFFF00, 0}}},
        {'w', 0x1002, {{'r', 0x1000, 0x0000FFFF, 0}}},
        {'w', 0x1003, {{'r', 0x1000, 0x000000FF, 0}, {'r', 0x1004, 0xFF000000, 0}}},
        {'l', 0x1000, {{'r', 0x1000, 0xFFFFFFFF, 0}}},
        {'l', 0x1001, {{'r', 0x1000, 0x00FFFFFF, 0}, {'r', 0x1004, 0xFF000000, 0}}},
        {'l', 0x1002, {{'r', 0x1000, 0x0000FFFF, 0}, {'r', 0x1004, 0xFFFF0000, 0}}},
        {'l', 0x1003, {{'r', 0x1000, 0x000000FF, 0}, {'r', 0x1004, 0xFFFFFF00, 0}}},
        {'l', 0xFFFFFE, {{'r', 0xFFFFFC, 0x0000FFFF, 0}, {'r', 0x000000, 0xFFFF0000, 0}}},
        {'w', 0x01400000, {{'r', 0x400000, 0xFFFF0000, 0}}},
    };
    m68ec020_bench b;
    for (std::uint32_t i = 0; i < 16; ++i) b.poke8(0x1000 + i, 0x11 * (i + 1));
    // Different bytes on each side of the wrap show both the order and the source of the halves:
    // the long at 0xFFFFFE must read 0xA3A4B1B2.
    b.poke32(0xFFFFFC, 0xA1A2A3A4);
    b.poke32(0x000000, 0xB1B2B3B4);
    b.poke16(0x400000, 0xC1C2);
    for (const split_case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.size << " at " << std::hex << t.address);
        b.logging = true;
        // The log is emptied for each row, so its entries line up with that row's calls from index
        // 0.
        b.clear_log();
        const std::uint32_t v = read_sized(b.cpu, t.size, t.address);
        // Must be an ASSERT: the loop below indexes the log by the expected count, and a shorter
        // log would be read past its end.
        ASSERT_EQ(b.log.size(), t.calls.size());
        for (std::size_t i = 0; i < t.calls.size(); ++i) {
            EXPECT_EQ(b.log[i].address, t.calls[i].address);
            EXPECT_EQ(b.log[i].mask, t.calls[i].mask);
        }
        const unsigned n = t.size == 'b' ? 1 : (t.size == 'w' ? 2 : 4);
        std::uint32_t expect = 0;
        // Builds the expected value high byte first from single-byte peeks, independent of how the
        // CPU split the access. The word at 0x1003 gives 0x44, then 0x4455. For the wrapping row
        // the peek address passes 0xFFFFFF, so peek8 has to wrap as the bus does.
        for (unsigned k = 0; k < n; ++k) expect = (expect << 8) | b.peek8(t.address + k);
        EXPECT_EQ(v, expect);
    }
}

// Checks writes from two sides: the calls logged, and the eight bytes of memory around the access
// afterwards. The second check catches data placed in the wrong lane even when address and mask
// are right.
TEST(m68ec020_bus, writes_use_only_the_masked_lanes) {
    m68ec020_bench b;
    struct write_case {
        char size;
        std::uint32_t address;
        std::uint32_t value;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;  // address, mask
    };
    const std::vector<write_case> cases = {
        {'b', 0x2001, 0xAB, {{0x2000, 0x00FF0000}}},
        {'w', 0x2001, 0xABCD, {{0x2000, 0x00FFFF00}}},
        {'w', 0x2003, 0xABCD, {{0x2000, 0x000000FF}, {0x2004, 0xFF000000}}},
        {'l', 0x2002, 0x12345678, {{0x2000, 0x0000FFFF}, {0x2004, 0xFFFF0000}}},
        {'l', 0x2001, 0x12345678, {{0x2000, 0x00FFFFFF}, {0x2004, 0xFF000000}}},
        {'l', 0x2003, 0x12345678, {{0x2000, 0x000000FF}, {0x2004, 0xFFFFFF00}}},
    };
    for (const write_case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.size << " at " << std::hex << t.address);
        // The rows overlap in memory, so the background is laid down again each time; otherwise
        // bytes left by the previous row would look like stray writes.
        for (std::uint32_t i = 0; i < 8; ++i) b.poke8(0x2000 + i, 0xEE);
        b.logging = true;
        b.clear_log();
        if (t.size == 'b') b.cpu.write_8(t.address, t.value);
        else if (t.size == 'w') b.cpu.write_16(t.address, t.value);
        else b.cpu.write_32(t.address, t.value);
        ASSERT_EQ(b.log.size(), t.calls.size());
        for (std::size_t i = 0; i < t.calls.size(); ++i) {
            EXPECT_EQ(b.log[i].address, t.calls[i].first);
            EXPECT_EQ(b.log[i].mask, t.calls[i].second);
        }
        const unsigned n = t.size == 'b' ? 1 : (t.size == 'w' ? 2 : 4);
        for (std::uint32_t i = 0; i < 8; ++i) {
            const std::uint32_t at = 0x2000 + i;
            // Inside the access the value is stored high byte first. For the long 0x12345678 at
            // 0x2003, n is 4, so 0x2003 shifts by 24 and holds 0x12, and 0x2006 shifts by 0 and
            // holds 0x78.
            if (at >= t.address && at < t.address + n)
                EXPECT_EQ(b.peek8(at), (t.value >> (8 * (n - 1 - (at - t.address)))) & 0xFF);
            else
                EXPECT_EQ(b.peek8(at), 0xEEu) << "byte outside the access changed at " << at;
        }
    }
}

// Program reads must be logged with kind 'f', not the 'r' of data reads, while assembling bytes
// the same way. The long at 0x3001 crosses into 0x3004 and joins 22 33 44 with 55.
TEST(m68ec020_bus, program_reads_through_fetch32) {
    m68ec020_bench b;
    b.poke32(0x3000, 0x11223344);
    b.poke32(0x3004, 0x55667788);
    b.logging = true;
    EXPECT_EQ(b.cpu.read_program_16(0x3002), 0x3344u);
    EXPECT_EQ(b.cpu.read_program_32(0x3001), 0x22334455u);
    EXPECT_EQ(b.cpu.read_program_16_any(0x3003), 0x4455u);
    EXPECT_EQ(b.cpu.read_program_8(0x3005), 0x66u);
    for (const bench_access& a : b.log) EXPECT_EQ(a.kind, 'f');
}

// The active stack pointer lives in regs[15] and the others wait in sp_bank, indexed by S (4) plus
// M (2): 0 for user, 4 for interrupt, 6 for master. Each set_sr that changes mode must store the
// old pointer before loading the new one.
TEST(m68ec020_sr, banking_follows_s_and_m) {
    m68ec020_bench b;
    m68ec020_cpu& c = b.cpu;
    // User mode has to be active first, so that the value put in regs[15] belongs to bank 0.
    c.set_sr(0x0000);
    c.regs[15] = 0x1111;  // USP
    c.sp_bank[4] = 0x4444;
    c.sp_bank[6] = 0x6666;
    c.set_sr(0x2700);
    EXPECT_EQ(c.sp_bank[0], 0x1111u);
    EXPECT_EQ(c.regs[15], 0x4444u);
    c.set_sr(0x3700);
    EXPECT_EQ(c.sp_bank[4], 0x4444u);
    EXPECT_EQ(c.regs[15], 0x6666u);
    // Changes only the live register, so bank 6 still holds 0x6666. Finding 0x6660 there after the
    // switch proves that leaving the mode writes the pointer back.
    c.regs[15] = 0x6660;
    c.set_sr(0x0000);
    EXPECT_EQ(c.sp_bank[6], 0x6660u);
    EXPECT_EQ(c.regs[15], 0x1111u);
    c.set_sr(0xFFFF);
    // Bits 5 to 7 and bit 11 are not implemented and read back as 0, which turns 0xFFFF into
    // 0xF71F.
    EXPECT_EQ(c.get_sr(), 0xF71Fu);
    // 0x0015 sets X, Z and C. The flags are kept unpacked: X and C as 0x100, and Z as a flag_nz of
    // zero, so the Z sense is inverted in storage.
    c.set_sr(0x0015);
    EXPECT_EQ(c.get_sr(), 0x0015u);
    EXPECT_EQ(c.flag_x, 0x100u);
    EXPECT_EQ(c.flag_nz, 0u);
    EXPECT_EQ(c.flag_c, 0x100u);
}

// irq_level is the highest active line from 1 to 7, times 0x100. Reaching level 7 also latches
// nmi_pending, and that happens on the change, not for as long as the line is held.
TEST(m68ec020_lines, highest_line_sets_the_level_and_seven_is_an_edge) {
    m68ec020_bench b;
    m68ec020_cpu& c = b.cpu;
    c.set_input_line(7, 1);
    EXPECT_EQ(c.irq_level, 0x700u);
    EXPECT_EQ(c.nmi_pending, 1u);
    c.nmi_pending = 0;
    c.set_input_line(6, 1);
    EXPECT_EQ(c.irq_level, 0x700u);
    EXPECT_EQ(c.nmi_pending, 0u);
    c.set_input_line(7, 0);
    EXPECT_EQ(c.irq_level, 0x600u);
    EXPECT_EQ(c.nmi_pending, 0u);
    c.set_input_line(6, 0);
    c.set_input_line(0, 1);
    c.set_input_line(10, 1);
    EXPECT_EQ(c.input_lines, 0x401u);
    EXPECT_EQ(c.irq_level, 0u);
    c.set_input_line(11, 1);
    c.set_input_line(-1, 1);
    EXPECT_EQ(c.input_lines, 0x401u);
}

// Runs each sequence of line changes on a new CPU and compares with literal results, so the
// expectations do not repeat the level calculation under test.
TEST(m68ec020_lines, every_line_alone_and_in_pairs_gives_a_literal_level) {
    struct line_event {
        int line;
        int state;
    };
    struct line_row {
        const char* what;
        std::vector<line_event> events;
        std::uint32_t lines;  // input_lines after the events
        std::uint32_t level;  // irq_level
        std::uint32_t nmi;    // nmi_pending
    };
    const line_row rows[] = {
        {"line 0 alone names no level", {{0, 1}}, 0x001, 0x000, 0},
        {"line 1 alone", {{1, 1}}, 0x002, 0x100, 0},
        {"line 2 alone", {{2, 1}}, 0x004, 0x200, 0},
        {"line 3 alone", {{3, 1}}, 0x008, 0x300, 0},
        {"line 4 alone", {{4, 1}}, 0x010, 0x400, 0},
        {"line 5 alone", {{5, 1}}, 0x020, 0x500, 0},
        {"line 6 alone", {{6, 1}}, 0x040, 0x600, 0},
        {"line 7 alone is an edge", {{7, 1}}, 0x080, 0x700, 1},
        {"line 10 alone names no level", {{10, 1}}, 0x400, 0x000, 0},
        {"lines 1 and 2", {{1, 1}, {2, 1}}, 0x006, 0x200, 0},
        {"lines 2 and 1", {{2, 1}, {1, 1}}, 0x006, 0x200, 0},
        {"lines 6 and 1", {{6, 1}, {1, 1}}, 0x042, 0x600, 0},
        {"lines 0 and 1", {{0, 1}, {1, 1}}, 0x003, 0x100, 0},
        {"lines 10 and 1", {{10, 1}, {1, 1}}, 0x402, 0x100, 0},
        {"lines 1 and 6, 6 falls", {{1, 1}, {6, 1}, {6, 0}}, 0x002, 0x100, 0},
        {"lines 1 and 6, 1 falls", {{1, 1}, {6, 1}, {1, 0}}, 0x040, 0x600, 0},
        {"line 7 over 1", {{1, 1}, {7, 1}}, 0x082, 0x700, 1},
        {"line 7 over 6", {{6, 1}, {7, 1}}, 0x0C0, 0x700, 1},
        {"lines 1 to 7, then 7 falls", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {7, 0}}, 0x07E, 0x600, 1},
        {"state 2 clears a line", {{3, 1}, {3, 2}}, 0x000, 0x000, 0},
        {"state -1 clears a line", {{3, 1}, {3, -1}}, 0x000, 0x000, 0},
        {"lines 8, 9, 11 and -1 are ignored", {{2, 1}, {8, 1}, {9, 1}, {11, 1}, {-1, 1}}, 0x004, 0x200, 0},
    };
    for (const line_row& row : rows) {
        SCOPED_TRACE(row.what);
        m68ec020_cpu c;  // lines only: no bus, no start
        for (const line_event& e : row.events) c.set_input_line(e.line, e.state);
        EXPECT_EQ(c.input_lines, row.lines);
        EXPECT_EQ(c.irq_level, row.level);
        EXPECT_EQ(c.nmi_pending, row.nmi);
    }
}

// Reset from user mode must save the user pointer in bank 0 before loading the interrupt pointer
// from bank 4. The status register goes from 0x001F to 0x271F: S set, mask 7, and the five
// condition codes kept.
TEST(m68ec020_reset, reset_banks_to_isp_and_keeps_the_condition_codes) {
    m68ec020_bench b;
    m68ec020_cpu& c = b.cpu;
    c.set_sr(0x001F);
    c.regs[15] = 0x5555;
    c.sp_bank[4] = 0x4444;
    c.cycles = 100;
    c.reset();
    EXPECT_EQ(c.sp_bank[0], 0x5555u);
    EXPECT_EQ(c.regs[15], 0x4444u);
    EXPECT_EQ(c.get_sr(), 0x271Fu);
    EXPECT_EQ(c.cycles, 0);
    EXPECT_EQ(c.reset_cycles, 4);
    EXPECT_EQ(c.prefetch_addr, 0x1000u);
    EXPECT_EQ(c.icache_tag[0], 0xFFFFFFFFu);
    EXPECT_EQ(c.icache_tag[127], 0xFFFFFFFFu);
}

// The reset exception runs inside the first slice, not in boot: it loads the stack pointer from
// address 0 and pc from address 4 for 4 cycles. No instruction is counted until the next slice,
// where the NOP takes 2 cycles and moves pc to 0x402.
TEST(m68ec020_reset, first_execute_takes_the_reset_exception) {
    m68ec020_bench b;
    b.poke32(0, 0x00008000);
    b.poke32(4, 0x00000400);
    b.place(0x400, {0x4E71, 0x4E71});  // NOP, NOP
    b.boot();
    EXPECT_EQ(b.run(4), 4);
    EXPECT_EQ(b.cpu.regs[15], 0x8000u);
    EXPECT_EQ(b.cpu.pc, 0x400u);
    EXPECT_EQ(b.cpu.interpreted_count, 0u);
    EXPECT_EQ(b.run(2), 2);
    EXPECT_EQ(b.cpu.pc, 0x402u);
}

// A level-7 edge already waiting at a reset is taken in the first slice only when the
// reset exception leaves budget: a slice it uses up ends right after it.
TEST(m68ec020_reset, a_slice_the_reset_uses_up_takes_no_interrupt) {
    struct budget_row {
        int budget;
        int used;
        std::uint32_t pc;
        std::uint32_t nmi;
    };
    // Budgets 3 and 4 are both used up by the 4-cycle reset, so the edge stays pending at pc
    // 0x400. Budget 5 leaves one cycle, enough to start the 30-cycle interrupt, and the slice ends
    // at 34 with pc 0x600 and the latch cleared.
    const budget_row rows[] = {{3, 4, 0x400, 1}, {4, 4, 0x400, 1}, {5, 4 + 30, 0x600, 0}};
    for (const budget_row& row : rows) {
        SCOPED_TRACE("budget " + std::to_string(row.budget));
        m68ec020_bench b;
        b.poke32(0, 0x00008000);
        b.poke32(4, 0x00000400);
        // Level 7 uses autovector 24 + 7 = 31, whose entry lies at 31 * 4 = 0x7C.
        b.poke32((24 + 7) * 4, 0x00000600);
        b.place(0x400, {0x4E71, 0x4E71});
        b.place(0x600, {0x4E72, 0x2700});
        // The line goes up before boot so that the edge is already latched when the first slice
        // begins.
        b.cpu.set_input_line(7, 1);
        b.boot();
        EXPECT_EQ(b.run(row.budget), row.used);
        EXPECT_EQ(b.cpu.pc, row.pc);
        EXPECT_EQ(b.cpu.nmi_pending, row.nmi);
    }
}

// Host pointers in an image mean nothing to the loading process, so a load must keep the object's
// own. Fields later used as indexes or flags are reduced to values the CPU itself can produce.
TEST(m68ec020_image, load_keeps_callbacks_and_tables_and_clamps_indexes) {
    m68ec020_bench b;
    b.cpu.regs[3] = 0x12345678;
    std::uint8_t image[m68ec020_cpu::state_size];
    b.cpu.save_image(image);
    std::uint8_t hostile[m68ec020_cpu::state_size];
    std::memcpy(hostile, image, sizeof hostile);
    std::memset(hostile, 0xA5, 0x40);                                   // callbacks
    std::memset(hostile + offsetof(m68ec020_cpu, handler_index), 0xA5, 24);  // table pointers
    std::memset(hostile + offsetof(m68ec020_cpu, flag_t1), 0xFF, 36);      // flag words
    std::memset(hostile + offsetof(m68ec020_cpu, int_mask), 0xFF, 8);      // mask and level
    std::memset(hostile + offsetof(m68ec020_cpu, icache_valid), 0x80, 128);
    ASSERT_TRUE(b.cpu.load_image(hostile));
    EXPECT_EQ(std::memcmp(&b.cpu, image, 0x40), 0);
    EXPECT_EQ(b.cpu.handler_index, m68ec020_cpu::handler_index_tables);
    EXPECT_EQ(b.cpu.regs[3], 0x12345678u);
    // All-ones words come back as the one bit each flag may hold. S as 4 and M as 2 add up to the
    // bank index, so anything larger would index past sp_bank entry 6.
    EXPECT_EQ(b.cpu.flag_s, 4u);
    EXPECT_EQ(b.cpu.flag_m, 2u);
    EXPECT_EQ(b.cpu.flag_t1, 0x8000u);
    EXPECT_EQ(b.cpu.flag_t0, 0x4000u);
    EXPECT_EQ(b.cpu.int_mask, 0x700u);
    EXPECT_EQ(b.cpu.irq_level, 0x700u);
    EXPECT_EQ(b.cpu.get_sr(), 0xF71Bu) << "every implemented bit but Z (a flag word not 0) set, the others 0";
    EXPECT_LE(b.cpu.bank_index(), 6u);
    // A valid byte of 0x80 must become exactly 1, not merely stay nonzero.
    EXPECT_EQ(b.cpu.icache_valid[127], 1);
}

// An image is refused whole, the object left as it was, when a model constant is
// not the 68EC020's or the stop state is more than STOP's bit: with MOVEM.l at
// -64 cycles a register, a slice once ran millions of instructions without end.
TEST(m68ec020_image, images_of_another_model_or_halted_are_refused_untouched) {
    struct edit {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    };
    // Base of eight consecutive 32-bit adjustments, in the order of ec020_cycle_adjustments; entry
    // i sits 4 * i bytes further on.
    const std::size_t adjust = offsetof(m68ec020_cpu, extra_bcc_b_not_taken);
    std::vector<edit> edits = {
        {"MOVEM.l -64 cycles a register", offsetof(m68ec020_cpu, extra_movem_l), std::uint32_t(-64)},
        {"shift 0 cycles a bit", offsetof(m68ec020_cpu, extra_shift), 0},
        {"RESET 517 cycles", offsetof(m68ec020_cpu, reset_insn_cycles), 517},
        {"status register mask 0", offsetof(m68ec020_cpu, sr_mask), 0},
        {"status register mask 0xFFFF", offsetof(m68ec020_cpu, sr_mask), 0xFFFF},
        {"stop state 2", offsetof(m68ec020_cpu, stop_state), 2},
        {"stop state 3", offsetof(m68ec020_cpu, stop_state), 3},
        {"model word 7", offsetof(m68ec020_cpu, cpu_type), 7},
    };
    // Each of the eight adjustments one above and one below the model's value.
    for (std::size_t i = 0; i < 8; ++i) {
        // Unsigned arithmetic keeps the bit pattern of negative entries: -2 becomes 0xFFFFFFFE,
        // and one below it is 0xFFFFFFFD, which is -3 when read as signed. One below 0 wraps to -1
        // the same way.
        const std::uint32_t model = std::uint32_t(m68ec020_cpu::ec020_cycle_adjustments[i]);
        edits.push_back({"adjustment + 1", adjust + 4 * i, model + 1});
        edits.push_back({"adjustment - 1", adjust + 4 * i, model - 1});
    }
    m68ec020_bench b;
    b.poke32(0, 0x00008000);
    b.poke32(4, 0x00000400);
    b.place(0x400, {0x4E71, 0x60FE});  // NOP, BRA *
    b.boot();
    // Leaves the reset behind, so the image is taken from a CPU that is already executing the
    // loop.
    b.run(20);
    b.cpu.regs[5] = 0xCAFEF00D;
    std::uint8_t image[m68ec020_cpu::state_size];
    b.cpu.save_image(image);
    for (const edit& e : edits) {
        std::uint8_t bad[m68ec020_cpu::state_size];
        std::memcpy(bad, image, sizeof bad);
        std::memcpy(bad + e.offset, &e.value, 4);
        m68ec020_cpu before = b.cpu;
        // The object and its reference copy get a register value that differs from the image's
        // 0xCAFEF00D. If a refused load had copied anything before failing, the byte comparison
        // would show it.
        before.regs[5] = 0x11111111;
        b.cpu.regs[5] = 0x11111111;
        EXPECT_FALSE(b.cpu.load_image(bad)) << e.what << " at " << e.offset;
        EXPECT_EQ(std::memcmp(&b.cpu, &before, sizeof before), 0) << e.what << ": the object changed";
    }
    // The unedited image, and one stopped by STOP, load.
    ASSERT_TRUE(b.cpu.load_image(image));
    // The object held 0x11111111 until now, so this value can only have come from the image.
    EXPECT_EQ(b.cpu.regs[5], 0xCAFEF00Du);
    std::uint32_t stopped = 1;
    std::memcpy(image + offsetof(m68ec020_cpu, stop_state), &stopped, 4);
    ASSERT_TRUE(b.cpu.load_image(image));
    EXPECT_EQ(b.cpu.stop_state, 1u);
}

// The model set-up stores exactly the constants that a load requires.
TEST(m68ec020_image, model_set_up_stores_the_constants_a_load_requires) {
    m68ec020_bench b;
    const std::int32_t stored[8] = {b.cpu.extra_bcc_b_not_taken, b.cpu.extra_bcc_w_not_taken, b.cpu.extra_dbcc_taken,
                                    b.cpu.extra_dbcc_expired,    b.cpu.extra_scc_true,        b.cpu.extra_movem_w,
                                    b.cpu.extra_movem_l,         b.cpu.extra_shift};
    // Written out as literals so that the stored fields and the shared table are each checked
    // against a third source; a wrong entry in the table could not confirm itself.
    const std::int32_t model[8] = {-2, 0, 0, 4, 0, 4, 4, 1};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(stored[i], model[i]) << i;
        EXPECT_EQ(m68ec020_cpu::ec020_cycle_adjustments[i], model[i]) << i;
    }
    EXPECT_EQ(b.cpu.reset_insn_cycles, 518);
    EXPECT_EQ(b.cpu.sr_mask, 0xF71Fu);
}

// The opcode register indexes per-opcode tables, so bits above the low sixteen would reach far
// outside them. The test makes the CPU use the loaded ir before any fetch replaces it.
TEST(m68ec020_image, loaded_opcode_register_is_cut_to_sixteen_bits_before_indexing) {
    m68ec020_bench b;
    // Vectors 2 to 15 all lead to one handler, so the fault has a defined destination.
    for (std::uint32_t v = 2; v < 16; ++v) b.set_vector(v, 0x6000);
    b.place(0x6000, {0x4E72, 0x2700});
    b.start_at(0x1000);
    std::uint8_t image[m68ec020_cpu::state_size];
    b.cpu.save_image(image);
    // The edits go into a copy, so b.cpu receives them only through load_image, the path under
    // test.
    m68ec020_cpu loaded = b.cpu;
    loaded.ir = 0xFFFF4E75;  // RTS in the low half, garbage above
    loaded.pc = 0x1001;      // the next fetch faults and gives back ir's base cycles
    loaded.run_mode = 0;
    loaded.save_image(image);
    ASSERT_TRUE(b.cpu.load_image(image));
    // The odd pc faults on the fetch. The exception costs 50 cycles and the 10 base cycles of RTS,
    // looked up through the cut ir, are given back, leaving 40. That exceeds the budget of 1, so
    // the slice ends at the handler's first instruction.
    EXPECT_EQ(b.run(1), 50 - 10);
    EXPECT_EQ(b.cpu.pc, 0x6000u);
}

}  // namespace
