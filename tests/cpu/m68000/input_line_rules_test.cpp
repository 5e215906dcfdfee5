// The input lines and the interrupt bookkeeping as the board drives them: every pair
// of asserted lines under every mask, the state values of set_input_line, the
// level-7 edge latch and its release by the acknowledge, lines 7 and 10, the line
// each acknowledge reports and what it leaves pending, the vector taken from the
// acknowledge word, and the acknowledge read made through the bus functions even
// where pages lie over the same addresses. No single-instruction case reaches any of
// this: each row is a direct call on the core or a few NOPs with lines changed
// between instructions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interface_rules.h"

using namespace m68k_bench;

namespace {

// The lines that name a level (line 0 names none; 7 and 10 share one bit), and the
// bit each sets in input_lines, in the same order.
const int named_lines[] = {0, 1, 2, 3, 4, 5, 6, 7, 10};
const uint32_t line_bits[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x80};

// The level with lines named_lines[a] and named_lines[b] asserted (rows a, columns b).
const uint32_t pair_level[9][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 7},  // line 0
    {1, 1, 2, 3, 4, 5, 6, 7, 7},  // 1
    {2, 2, 2, 3, 4, 5, 6, 7, 7},  // 2
    {3, 3, 3, 3, 4, 5, 6, 7, 7},  // 3
    {4, 4, 4, 4, 4, 5, 6, 7, 7},  // 4
    {5, 5, 5, 5, 5, 5, 6, 7, 7},  // 5
    {6, 6, 6, 6, 6, 6, 6, 7, 7},  // 6
    {7, 7, 7, 7, 7, 7, 7, 7, 7},  // 7
    {7, 7, 7, 7, 7, 7, 7, 7, 7},  // 10
};
// The level once line named_lines[a] falls again, line named_lines[b] still asserted:
// b's own level, or none where a and b are the same line or share the level-7 bit.
const uint32_t level_after_a_falls[9][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 7},  // line 0 falls
    {0, 0, 2, 3, 4, 5, 6, 7, 7},  // 1
    {0, 1, 0, 3, 4, 5, 6, 7, 7},  // 2
    {0, 1, 2, 0, 4, 5, 6, 7, 7},  // 3
    {0, 1, 2, 3, 0, 5, 6, 7, 7},  // 4
    {0, 1, 2, 3, 4, 0, 6, 7, 7},  // 5
    {0, 1, 2, 3, 4, 5, 0, 7, 7},  // 6
    {0, 1, 2, 3, 4, 5, 6, 0, 0},  // 7
    {0, 1, 2, 3, 4, 5, 6, 0, 0},  // 10
};

// update_pending_interrupt's word without the level-7 latch, by level (rows) and mask
// (columns): the level's request where it is above the mask, else none.
constexpr uint32_t p1 = 0x01000004, p2 = 0x02000004, p3 = 0x03000004, p4 = 0x04000004, p5 = 0x05000004,
                   p6 = 0x06000004, p7 = 0x07000004;
const uint32_t pending_by_level_and_mask[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {p1, 0, 0, 0, 0, 0, 0, 0},
    {p2, p2, 0, 0, 0, 0, 0, 0},
    {p3, p3, p3, 0, 0, 0, 0, 0},
    {p4, p4, p4, p4, 0, 0, 0, 0},
    {p5, p5, p5, p5, p5, 0, 0, 0},
    {p6, p6, p6, p6, p6, p6, 0, 0},
    {p7, p7, p7, p7, p7, p7, p7, 0},
};
// With the level-7 latch set, level 7 is pending whatever the level and the mask.
constexpr uint32_t pending_latched = p7;

// The device as start() leaves it (its state block loaded: a start rebuilds the decode
// table, which a row need not pay for), in supervisor mode under `mask`.
m68000_device& fresh(m68000_device& d, uint32_t mask) {
    static const std::vector<uint8_t> started = [] {
        m68000_device s;
        s.start();
        mv::state_writer w;
        s.save_state(w);
        return w.data;
    }();
    mv::state_reader r(started.data(), started.size());
    d.load_state(r);
    d.sr = uint16_t(0x2000 | mask << 8);
    return d;
}

}  // namespace

TEST(InputLineRules, EveryPairOfLinesGivesTheHighestLevelUnderEveryMask) {
    m68000_device d;
    for (int ia = 0; ia < 9; ia++)
        for (int ib = 0; ib < 9; ib++)
            for (uint32_t mask = 0; mask < 8; mask++) {
                const int a = named_lines[ia];
                const int b = named_lines[ib];
                SCOPED_TRACE("lines " + std::to_string(a) + " then " + std::to_string(b) + ", mask " +
                             std::to_string(mask));
                fresh(d, mask);
                d.set_input_line(a, 1);
                d.set_input_line(b, 1);
                const uint32_t bits = line_bits[ia] | line_bits[ib];
                const uint32_t level = pair_level[ia][ib];
                const uint32_t latch = level == 7 ? 1 : 0;  // the one rise to 7
                const uint32_t pending = latch ? pending_latched : pending_by_level_and_mask[level][mask];
                const int last7 = (b == 7 || b == 10) ? b : (a == 7 || a == 10) ? a : -1;
                EXPECT_EQ(d.input_lines, bits);
                EXPECT_EQ(d.irq_level, level);
                EXPECT_EQ(d.level7_latch, latch);
                EXPECT_EQ(d.pending_interrupt, pending);
                EXPECT_EQ(d.level7_from_line10, last7 == 10 ? 1 : 0);
                // The first line falls: the level is the highest of what stays asserted
                // (lines 7 and 10 share one bit), the latch outlives the fall.
                d.set_input_line(a, 0);
                const uint32_t left = bits & ~line_bits[ia];
                const uint32_t left_level = level_after_a_falls[ia][ib];
                EXPECT_EQ(d.input_lines, left);
                EXPECT_EQ(d.irq_level, left_level);
                EXPECT_EQ(d.level7_latch, latch);
                EXPECT_EQ(d.pending_interrupt, latch ? pending_latched : pending_by_level_and_mask[left_level][mask]);
                const int marks = (a == 7 || a == 10) ? a : last7;
                EXPECT_EQ(d.level7_from_line10, marks == 10 ? 1 : 0);
            }
}

TEST(InputLineRules, OnlyStateOneAssertsAndLinesOutsideTheLevelsChangeNothing) {
    m68000_device d;
    const struct {
        int state;
        bool asserts;
    } states[] = {{1, true}, {0, false}, {2, false}, {-1, false}, {3, false}};
    for (const auto& s : states) {
        SCOPED_TRACE("state " + std::to_string(s.state));
        fresh(d, 0);
        d.set_input_line(6, 1);
        d.set_input_line(6, s.state);
        EXPECT_EQ(d.input_lines, s.asserts ? 0x40u : 0u);
        EXPECT_EQ(d.irq_level, s.asserts ? 6u : 0u);
        EXPECT_EQ(d.pending_interrupt, s.asserts ? 0x06000004u : 0u);
    }
    for (int line : {-1, 8, 9, 11, 33, 34}) {
        SCOPED_TRACE("line " + std::to_string(line));
        fresh(d, 0);
        d.set_input_line(3, 1);
        d.set_input_line(10, 1);
        mv::state_writer before;
        d.save_state(before);
        d.set_input_line(line, 1);
        d.set_input_line(line, 0);
        mv::state_writer after;
        d.save_state(after);
        EXPECT_EQ(after.data, before.data);
    }
}

TEST(InputLineRules, PendingFollowsTheLatchTheLevelAndTheMask) {
    m68000_device d;
    for (uint32_t latch = 0; latch < 2; latch++)
        for (uint32_t level = 0; level < 8; level++)
            for (uint32_t mask = 0; mask < 8; mask++) {
                fresh(d, mask);
                d.level7_latch = latch;
                d.irq_level = level;
                d.pending_interrupt = 0x0A0B0C0D;
                d.update_pending_interrupt();
                EXPECT_EQ(d.pending_interrupt, latch ? pending_latched : pending_by_level_and_mask[level][mask])
                    << "latch " << latch << ", level " << level << ", mask " << mask;
            }
}

namespace {

// One event of a script: a line change, or (line -1) the acknowledge of next_state's level.
struct line_event {
    int line;
    int state;
};
constexpr line_event ack7 = {-1, 7};

struct edge_row {
    const char* name;
    uint32_t mask;
    std::vector<line_event> events;
    uint32_t latch, level;
    uint32_t pending;
};

}  // namespace

TEST(InputLineRules, TheRiseToSevenIsLatchedUntilItsAcknowledge) {
    const std::vector<edge_row> rows = {
        {"7 up under mask 7", 7, {{7, 1}}, 1, 7, 0x07000004},
        {"7 up and down: the edge stays pending", 7, {{7, 1}, {7, 0}}, 1, 0, 0x07000004},
        {"7 up, acknowledged: nothing pending under mask 7", 7, {{7, 1}, ack7}, 0, 7, 0},
        {"7 up, acknowledged under mask 6: the level stays above it", 6, {{7, 1}, ack7}, 0, 7, 0x07000004},
        {"7 up, acknowledged, 7 up again without a fall: no new edge", 7, {{7, 1}, ack7, {7, 1}}, 0, 7, 0},
        {"7 up, acknowledged, 10 up: the same bit, no new edge", 7, {{7, 1}, ack7, {10, 1}}, 0, 7, 0},
        {"7 up, acknowledged, down, up: a second edge", 7, {{7, 1}, ack7, {7, 0}, {7, 1}}, 1, 7, 0x07000004},
        {"10 up and down: the edge stays pending", 7, {{10, 1}, {10, 0}}, 1, 0, 0x07000004},
        {"6 up, 7 up and down under mask 7: level 7 pending over 6", 7, {{6, 1}, {7, 1}, {7, 0}}, 1, 6, 0x07000004},
        {"6 up, 7 up and down, acknowledged under mask 7", 7, {{6, 1}, {7, 1}, {7, 0}, ack7}, 0, 6, 0},
        {"6 up, 7 up and down, acknowledged under mask 3: level 6 pending", 3, {{6, 1}, {7, 1}, {7, 0}, ack7}, 0, 6,
         0x06000004},
        {"7 down first, then 6 up under mask 7", 7, {{7, 0}, {6, 1}}, 0, 6, 0},
        {"6 up and down under mask 0: a level, not an edge", 0, {{6, 1}, {6, 0}}, 0, 0, 0},
    };
    m68000_device d;
    for (const edge_row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh(d, row.mask);
        for (const line_event& e : row.events) {
            if (e.line >= 0) {
                d.set_input_line(e.line, e.state);
            } else {
                d.next_state = uint32_t(e.state) << 24 | 4;
                d.acknowledge_interrupt();
            }
        }
        EXPECT_EQ(d.level7_latch, row.latch);
        EXPECT_EQ(d.irq_level, row.level);
        EXPECT_EQ(d.pending_interrupt, row.pending);
    }
}

namespace {

struct boundary_row {
    const char* name;
    uint32_t mask;
    std::vector<line_event> events;  // between the first NOP and the second
    bool held;                       // the record holds every line (the acknowledge releases it)
    std::vector<uint32_t> levels;    // the interrupts taken, in order
    std::vector<int32_t> reported;   // the lines the acknowledges reported
};

}  // namespace

// NOPs at 0x1000 with every level's handler an RTE at 0x6000: lines change between
// the first and the second NOP, then the core runs on; which interrupts are taken
// and which lines their acknowledges report.
TEST(InputLineRules, RaisesAndFallsBetweenInstructionsDecideWhichInterruptsAreTaken) {
    const std::vector<boundary_row> rows = {
        {"7 up and down under mask 7: taken once, line 7 reported", 7, {{7, 1}, {7, 0}}, true, {7}, {7}},
        {"10 up and down under mask 7: line 10 reported", 7, {{10, 1}, {10, 0}}, true, {7}, {10}},
        {"10 up, 7 down: the last event was on line 7", 7, {{10, 1}, {7, 0}}, true, {7}, {7}},
        {"7 up, 10 down: the last event was on line 10", 7, {{7, 1}, {10, 0}}, true, {7}, {10}},
        {"7 up and held asserted under mask 7: once per rise", 7, {{7, 1}}, false, {7}, {}},
        {"10 up and held asserted under mask 7: once per rise", 7, {{10, 1}}, false, {7}, {}},
        {"6 up and down under mask 0: nothing", 0, {{6, 1}, {6, 0}}, true, {}, {}},
        {"6 up under mask 5", 5, {{6, 1}}, true, {6}, {6}},
        {"6 up under mask 6: masked", 6, {{6, 1}}, true, {}, {}},
        {"3 and 5 up under mask 0: 5 first, then 3 after its RTE", 0, {{3, 1}, {5, 1}}, true, {5, 3}, {5, 3}},
        {"5 and 3 up under mask 0: the order of rising does not matter", 0, {{5, 1}, {3, 1}}, true, {5, 3}, {5, 3}},
        {"1 and 2 up under mask 0", 0, {{1, 1}, {2, 1}}, true, {2, 1}, {2, 1}},
        {"0 up under mask 0: line 0 names no level", 0, {{0, 1}}, true, {}, {}},
        {"3 up under mask 2, 7 up and down: 7 first, 3 after its RTE", 2, {{3, 1}, {7, 1}, {7, 0}}, true, {7, 3},
         {7, 3}},
        {"6 up under mask 7, 10 up and down: 7 only", 7, {{6, 1}, {10, 1}, {10, 0}}, true, {7}, {10}},
    };
    bench b;
    for (const boundary_row& row : rows) {
        SCOPED_TRACE(row.name);
        b.reset();
        nops(b, 0x1000, 0x400);
        for (uint32_t level = 1; level <= 7; level++) b.poke_word(0xFFFFF0 | level << 1, 0x0040);
        b.poke_long(0x100, 0x6000);
        b.poke_word(0x6000, 0x4E73);  // RTE
        b.poke_word(0x6002, 0x4E71);
        m68000_device& c = *b.cpu;
        acknowledge_record record(c, true);
        // The vector a record stores for its lines is not the core's: it takes the
        // acknowledge read's answer.
        for (mv::input_line& l : record.record.lines) {
            l.current_vector = l.stored_vector = 0x50;
            if (!row.held) l.state = mv::line_assert;
        }
        c.sr = uint16_t(0x2000 | row.mask << 8);
        c.regs[16] = 0x8000;
        b.boundary_at(0x1000);
        b.run_cycles(4, 4);  // the first NOP
        ASSERT_EQ(b.log.size(), 1u);
        for (const line_event& e : row.events) c.set_input_line(e.line, e.state);
        b.run_cycles(600, 40);
        std::vector<uint32_t> levels;
        for (size_t i = 0; i < b.log.size(); i++)
            if (!b.log[i].write && b.log[i].status == 0x1B) levels.push_back(acknowledged_level(b.log, i));
        EXPECT_EQ(levels, row.levels);
        EXPECT_EQ(record.reported, row.reported);
        EXPECT_EQ(c.sr & 0x0700, row.mask << 8) << "every handler returned";
        EXPECT_EQ(c.vector_addr, row.levels.empty() ? 0u : 0x100u);
    }
}

TEST(AcknowledgeRules, ReportsTheLevelsLineAndReleasesOnlyTheLevelSevenLatch) {
    m68000_device d;
    const uint32_t untouched = 0x0A0B0C0D;
    for (uint32_t level = 1; level <= 7; level++)
        for (uint8_t from10 = 0; from10 < 2; from10++)
            for (uint32_t latch = 0; latch < 2; latch++)
                for (uint32_t asserted : {0u, 3u, 6u, 7u})
                    for (uint32_t mask : {0u, 5u, 6u, 7u})
                        for (bool with_record : {true, false}) {
                            SCOPED_TRACE("level " + std::to_string(level) + (from10 ? " from line 10" : "") +
                                         ", latch " + std::to_string(latch) + ", asserted level " +
                                         std::to_string(asserted) + ", mask " + std::to_string(mask) +
                                         (with_record ? "" : ", no record"));
                            fresh(d, mask);
                            acknowledge_record record(d);
                            if (!with_record) d.execute_record = nullptr;
                            d.level7_from_line10 = from10;
                            d.level7_latch = latch;
                            d.irq_level = asserted;
                            d.pending_interrupt = untouched;
                            d.next_state = level << 24 | 4;
                            d.acknowledge_interrupt();
                            if (with_record) {
                                const int32_t line = level == 7 && from10 ? 10 : int32_t(level);
                                EXPECT_EQ(record.reported, std::vector<int32_t>{line});
                            }
                            if (level == 7) {
                                EXPECT_EQ(d.level7_latch, 0u);
                                EXPECT_EQ(d.pending_interrupt, pending_by_level_and_mask[asserted][mask]);
                            } else {
                                EXPECT_EQ(d.level7_latch, latch);
                                EXPECT_EQ(d.pending_interrupt, untouched);
                            }
                            EXPECT_EQ(d.next_state, level << 24 | 4);
                            EXPECT_EQ(d.level7_from_line10, from10);
                        }
}

TEST(AcknowledgeRules, TheVectorIsFourTimesTheLowByteOfTheAcknowledgeWord) {
    const struct {
        uint16_t word;
        uint32_t vector_addr;
    } rows[] = {{0x0000, 0x000}, {0x0001, 0x004}, {0x0040, 0x100}, {0x007F, 0x1FC}, {0x0080, 0x200},
                {0x00C3, 0x30C}, {0x00FF, 0x3FC}, {0xFF00, 0x000}, {0xA5FF, 0x3FC}, {0x0118, 0x060}};
    m68000_device d;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        fresh(d, 0);
        d.set_input_line(7, 1);  // a pending interrupt that the vector's taking consumes
        d.bus_value = row.word;
        EXPECT_EQ(d.take_interrupt_vector(), row.vector_addr);
        EXPECT_EQ(d.vector_addr, row.vector_addr);
        EXPECT_EQ(d.pending_interrupt, 0u);
        EXPECT_EQ(d.level7_latch, 1u) << "the latch is the acknowledge's to release";
    }
}

namespace {

// Pages of a 64 KB memory that the core is offered over part of the space.
struct offered_pages {
    std::vector<uint16_t> words = std::vector<uint16_t>(0x8000);
    const uint16_t* read[256] = {};
    uint16_t* write[256] = {};
};

enum class page_cover { read_over_ack, read_write_over_ack, everywhere };

}  // namespace

// The acknowledge is a CPU-space read: it goes to the bus functions with the space's
// tag, never to a page that lies over the same 24-bit address in the data and program
// spaces (where the board offers its RAM). The page holds another vector number there.
TEST(AcknowledgeRules, TheAcknowledgeReadGoesToTheBusEvenUnderPages) {
    const struct {
        const char* name;
        page_cover cover;
    } covers[] = {{"a read page over the acknowledge address", page_cover::read_over_ack},
                  {"read and write pages over it", page_cover::read_write_over_ack},
                  {"one memory mirrored in every page", page_cover::everywhere}};
    bench b;
    for (const auto& cover : covers)
        for (uint32_t level = 1; level <= 7; level++)
            for (int32_t budget : {1 << 20, 1, 7}) {
                SCOPED_TRACE(std::string(cover.name) + ", level " + std::to_string(level) + ", slices of " +
                             std::to_string(budget));
                b.reset();
                nops(b, 0x1000, 0x40);
                nops(b, 0x6000, 0x40);
                nops(b, 0x7000, 0x40);
                const uint32_t ack = 0xFFFFF0 | level << 1;
                b.poke_word(ack, 0x0040);      // what the bus answers: vector 0x40
                b.poke_long(0x100, 0x6000);
                b.poke_long(0x140, 0x7000);    // vector 0x50, the page's
                offered_pages pages;
                for (const auto& [a, v] : b.memory.bytes())
                    if (a < 0x10000) pages.words[a >> 1] |= uint16_t((a & 1) ? v : v << 8);
                pages.words[(ack & 0xFFFF) >> 1] = 0x0050;
                for (uint32_t p = 0; p < 256; p++) {
                    const bool over = cover.cover == page_cover::everywhere || p == 0xFF;
                    if (!over) continue;
                    pages.read[p] = pages.words.data();
                    if (cover.cover != page_cover::read_over_ack) pages.write[p] = pages.words.data();
                }
                m68000_device& c = *b.cpu;
                c.read_pages = pages.read;
                c.write_pages = pages.write;
                c.sr = 0x2000;
                c.regs[16] = 0x8000;
                b.boundary_at(0x1000);
                c.set_input_line(int(level), 1);
                for (int64_t done = 0; done < 4 + 44; done += budget) {
                    c.cycles = int32_t(std::min<int64_t>(budget, 4 + 44 - done));
                    c.run();
                }
                c.read_pages = m68000_device::no_read_pages;
                c.write_pages = m68000_device::no_write_pages;
                EXPECT_EQ(acknowledge_count(b.log), 1u);
                for (const bus_access& a : b.log)
                    if (a.status == 0x1B) {
                        EXPECT_EQ(a.address, 0x01000000u | ack);
                        EXPECT_EQ(a.lanes, 0xFFFF);
                    }
                EXPECT_EQ(c.vector_addr, 0x100u);
                EXPECT_EQ(c.pc, 0x6002u);
                EXPECT_EQ(c.sr, 0x2000 | level << 8);
                if (cover.cover == page_cover::everywhere) {
                    EXPECT_EQ(b.log.size(), 1u) << "all else is paged";
                }
            }
}
