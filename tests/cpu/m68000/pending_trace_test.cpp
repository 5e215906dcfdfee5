// Every instruction and exception sequence that can begin with a trace already
// pending (the previous instruction ended with T set, so next_state holds 5), run
// with it: the traps (TRAP, TRAPV, the CHK trap, the zero divide) leave the trace in
// place, so the trace exception follows their ending and stacks the handler's first
// address; the illegal, privilege-violation, line A, line F, address-error,
// bus-error and reset sequences drop it; an instruction that does not trap is
// followed by the trace as any other. A reference case starts with no trace pending
// and stops before the next instruction, so only runs like these show the choice.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_bus.h"

using m68k_bench::bench;

namespace {

constexpr uint32_t at = 0x1000;           // the instruction under test
constexpr uint32_t handler = 0x5000;      // every vector but the trace's
constexpr uint32_t trace_handler = 0x3000;
constexpr uint32_t ssp = 0x8000;
constexpr uint32_t trace_vector = 0x24;

struct pending_trace_row {
    const char* name;
    std::vector<uint16_t> words;  // at `at`
    uint16_t sr = 0xA700;         // T set: the previous instruction armed the trace
    std::function<void(bench&)> setup = nullptr;
    // The sequence's own frame at SSP (0 when it stacks none): the pc and sr it stacks.
    uint32_t frame_pc = 0;
    uint16_t frame_sr = 0;
    bool traced = false;       // the trace exception follows
    uint32_t trace_pc = 0;     // and stacks this pc
    uint16_t trace_sr = 0;     // and this sr
};

void lay_out(bench& b, const pending_trace_row& row) {
    b.reset();
    for (uint32_t v = 8; v < 0xC0; v += 4) b.poke_long(v, handler);
    b.poke_long(trace_vector, trace_handler);
    for (uint32_t a = 0; a < 0x40; a += 2) {
        b.poke_word(handler + a, 0x4E71);
        b.poke_word(trace_handler + a, 0x4E71);
        b.poke_word(at + 0x40 + a, 0x4E71);
    }
    for (size_t i = 0; i < row.words.size(); i++) b.poke_word(at + 2 * uint32_t(i), row.words[i]);
    for (size_t i = row.words.size(); i < 16; i++) b.poke_word(at + 2 * uint32_t(i), 0x4E71);
    m68000_device& c = *b.cpu;
    c.sr = row.sr;
    c.alu_flags = row.sr & 0x1F;
    c.regs[16] = ssp;
    c.regs[15] = 0x4000;
    b.boundary_at(at);
    if (row.setup) row.setup(b);
    c.next_state = 5;
}

// The index of the trace exception's first vector read in the log, or -1.
int trace_vector_read(const bench& b) {
    for (size_t i = 0; i < b.log.size(); i++)
        if (!b.log[i].write && b.log[i].status == 0x19 && (b.log[i].address & 0xFFFFFF) == trace_vector) return int(i);
    return -1;
}

std::vector<pending_trace_row> rows() {
    const uint16_t s = 0x2700;  // sr after any exception entry from 0xA700
    auto regs = [](std::initializer_list<std::pair<int, uint32_t>> r) {
        return [v = std::vector<std::pair<int, uint32_t>>(r)](bench& b) {
            for (auto [i, x] : v) b.cpu->regs[i] = x;
        };
    };
    return {
        {"TRAP #3", {0x4E43}, 0xA700, nullptr, at + 2, 0xA700, true, handler, s},
        {"TRAPV taken (V set in sr, clear in the last ALU flags)", {0x4E76}, 0xA702,
         [](bench& b) { b.cpu->alu_flags = 0; }, at + 2, 0xA702, true, handler, 0x2702},
        {"TRAPV not taken (V clear in sr, set in the last ALU flags)", {0x4E76}, 0xA700,
         [](bench& b) { b.cpu->alu_flags = 0x02; }, 0, 0, true, at + 2, 0xA700},
        {"CHK.W D1,D0 trapping", {0x4181}, 0xA700, regs({{0, 11}, {1, 10}}), at + 2, 0xA700, true, handler, s},
        {"CHK.W D1,D0 in range", {0x4181}, 0xA700, regs({{0, 5}, {1, 10}}), 0, 0, true, at + 2, 0xA700},
        {"CHK.W #10,D0 trapping on a negative value", {0x41BC, 0x000A}, 0xA700, regs({{0, 0xFFFB}}), at + 4, 0xA708,
         true, handler, 0x2708},
        {"DIVU.W D1,D0 by zero", {0x80C1}, 0xA700, regs({{0, 100}, {1, 0}}), at + 2, 0xA704, true, handler, 0x2704},
        {"DIVS.W D1,D0 by zero", {0x81C1}, 0xA700, regs({{0, 100}, {1, 0}}), at + 2, 0xA704, true, handler, 0x2704},
        {"ILLEGAL", {0x4AFC}, 0xA700, nullptr, at, 0xA700, false},
        {"line A", {0xA123}, 0xA700, nullptr, at, 0xA700, false},
        {"line F", {0xF456}, 0xA700, nullptr, at, 0xA700, false},
        {"privilege violation (ORI #0,SR in user mode)", {0x007C, 0x0000}, 0x8000, nullptr, at, 0x8000, false},
        {"address error (MOVE.W (A0),D0 at an odd address)", {0x3010}, 0xA700, regs({{8, 0x2001}}), at + 2, 0xA700,
         false},
        {"bus error",
         {0x4E71},
         0xA700,
         [](bench& b) {
             b.cpu->bus_addr = 0x00123456;
             b.cpu->bus_status = 0x11;
             b.cpu->state = state_bus_error;
         },
         at + 2, 0xA700, false},
        {"RTE to a word without T",
         {0x4E73},
         0xA700,
         [](bench& b) {
             b.poke_word(ssp, 0x2300);
             b.poke_long(ssp + 2, 0x00002000);
             for (uint32_t a = 0x2000; a < 0x2020; a += 2) b.poke_word(a, 0x4E71);
         },
         0, 0, true, 0x2000, 0x2300},
        {"STOP #0x2700", {0x4E72, 0x2700}, 0xA700, nullptr, 0, 0, true, at + 4, 0x2700},
        {"NOP with a level-6 interrupt pending: the trace goes first",
         {0x4E71},
         0xA000,
         [](bench& b) {
             b.poke_word(0xFFFFFC, 0x0040);
             b.poke_long(0x100, handler);
             b.cpu->set_input_line(6, 1);
         },
         0, 0, true, at + 2, 0xA000},
    };
}

}  // namespace

TEST(PendingTrace, EachSequenceKeepsOrDropsATraceThatWasPendingAsItBegan) {
    bench b;
    for (const pending_trace_row& row : rows()) {
        SCOPED_TRACE(row.name);
        lay_out(b, row);
        b.run_cycles(240, 240);
        if (row.frame_pc) {
            EXPECT_EQ(uint32_t(b.peek_word(ssp - 4)) << 16 | b.peek_word(ssp - 2), row.frame_pc);
            EXPECT_EQ(b.peek_word(ssp - 6), row.frame_sr);
        }
        const int t = trace_vector_read(b);
        ASSERT_EQ(t >= 0, row.traced);
        if (!row.traced) continue;
        // The trace frame's three writes come right before its vector read: pc's low
        // word, the sr the trace found, pc's high word.
        ASSERT_GE(t, 3);
        const m68k_bench::bus_access &low = b.log[size_t(t) - 3], &sr = b.log[size_t(t) - 2],
                                     &high = b.log[size_t(t) - 1];
        EXPECT_TRUE(low.write && sr.write && high.write);
        EXPECT_EQ(uint32_t(high.data) << 16 | low.data, row.trace_pc);
        EXPECT_EQ(sr.data, row.trace_sr);
        // One trace only: the trace sequence drops what it was entered for.
        for (size_t i = size_t(t) + 1; i < b.log.size(); i++)
            EXPECT_FALSE(!b.log[i].write && b.log[i].status == 0x19 && (b.log[i].address & 0xFFFFFF) == trace_vector);
    }
}

// A pending interrupt waits behind the trace; the interrupt is taken right after the
// trace sequence and stacks the trace handler's first address.
TEST(PendingTrace, AnInterruptPendingBehindATraceStacksTheTraceHandler) {
    bench b;
    const pending_trace_row row = rows().back();
    lay_out(b, row);
    b.run_cycles(240, 240);
    const int t = trace_vector_read(b);
    ASSERT_GE(t, 0);
    size_t ack = 0;
    while (ack < b.log.size() && b.log[ack].status != 0x1B) ack++;
    ASSERT_LT(ack, b.log.size());
    EXPECT_GT(ack, size_t(t));
    ASSERT_GE(ack, 1u);
    EXPECT_EQ(b.log[ack - 1].data, uint16_t(trace_handler));  // the interrupt frame's pc low word
}

// TRAPV tests V of sr, as the conditional branches, Scc and DBcc do, not the flags of
// the last ALU step: the two are made to disagree both ways.
TEST(Trapv, TestsTheVBitOfTheStatusRegisterNotTheLastAluFlags) {
    bench b;
    for (const bool sr_v : {true, false}) {
        SCOPED_TRACE(sr_v ? "sr V set, alu_flags V clear" : "sr V clear, alu_flags V set");
        b.reset();
        b.poke_word(at, 0x4E76);
        b.poke_word(at + 2, 0x4E71);
        b.poke_long(0x1C, handler);
        b.poke_word(handler, 0x4E71);
        m68000_device& c = *b.cpu;
        c.sr = sr_v ? 0x2702 : 0x2700;
        c.regs[16] = ssp;
        b.boundary_at(at);
        c.alu_flags = sr_v ? 0x00 : 0x02;
        bench::slicing how;
        const bench::outcome o = b.run_instruction(how);
        EXPECT_EQ(o.cycles, sr_v ? 34 : 4);
        EXPECT_EQ(b.log.size(), sr_v ? 8u : 1u);
        EXPECT_EQ(c.pc, sr_v ? handler + 2 : at + 4);
    }
}
