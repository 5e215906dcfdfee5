// STOP pass by pass (its sample, its status-register update, its dispatch without a
// trace check, what it leaves in the registers), RTE's interrupt sample against its
// status-register update with a line raised behind each of its accesses, and the
// small calls of the device that the board and the states make: the function code,
// the stack pointer choice, the slice-end request and the halted state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interface_rules.h"

using namespace m68k_bench;

namespace {

constexpr uint32_t at = 0x1000;
constexpr uint32_t ssp = 0x8000;

// The short frame of the first exception whose frame the log holds at SSP - 6: its
// status word and pc, or {0, 0} when none was written there.
struct frame {
    uint16_t sr = 0;
    uint32_t pc = 0;
    bool operator==(const frame&) const = default;
};
frame short_frame(const bench& b, uint32_t stack) {
    frame f;
    bool sr = false, high = false, low = false;
    for (const bus_access& a : b.log) {
        if (!a.write) continue;
        const uint32_t w = a.address & 0xFFFFFF;
        if (w == stack - 6 && !sr) f.sr = a.data, sr = true;
        if (w == stack - 4 && !high) f.pc |= uint32_t(a.data) << 16, high = true;
        if (w == stack - 2 && !low) f.pc |= a.data, low = true;
    }
    return (sr && high && low) ? f : frame{};
}

struct stop_row {
    const char* name;
    uint16_t immediate;
    uint16_t sr;
    std::function<void(m68000_device&)> setup;
    std::vector<uint16_t> states;  // the state after each pass of 4 cycles
    uint32_t next_state;           // after the last pass
    frame stacked = {};            // the frame the run then stacks, if any
};

}  // namespace

TEST(StopRules, EachPassSamplesLoadsTheStatusRegisterAndDispatchesWithoutTraceCheck) {
    auto none = [](m68000_device&) {};
    auto line = [](int l) { return [l](m68000_device& c) { c.set_input_line(l, 1); }; };
    const uint16_t stop = state_stop_imm;
    const std::vector<stop_row> rows = {
        {"STOP #0x2700 repeats itself", 0x2700, 0x2000, none, {stop, stop, stop}, 0},
        {"STOP #0xFFFF loads 0xA71F and is not traced", 0xFFFF, 0x2000, none, {stop, stop, stop}, 0},
        {"STOP #0xA700 sets T: no trace check at its dispatch", 0xA700, 0x2700, none, {stop, stop, stop}, 0},
        {"STOP #0x2300 under mask 7 with line 6: the second pass enters the interrupt", 0x2300, 0x2700, line(6),
         {stop, state_interrupt}, 0x06000004, {0x2300, at + 4}},
        {"STOP #0xA300 with T under mask 7 with line 6: the interrupt, not a trace", 0xA300, 0x2700, line(6),
         {stop, state_interrupt}, 0x06000004, {0xA300, at + 4}},
        {"STOP #0x2400 with line 5: the second pass enters the interrupt", 0x2400, 0x2700, line(5),
         {stop, state_interrupt}, 0x05000004, {0x2400, at + 4}},
        {"STOP #0x2500 with line 5: not above the mask", 0x2500, 0x2700, line(5), {stop, stop, stop}, 0},
        {"STOP #0x2700 with line 6 already pending: the first pass enters the interrupt", 0x2700, 0x2000, line(6),
         {state_interrupt}, 0x06000004, {0x2700, at + 4}},
        {"STOP #0x2700 with level 7 latched: the first pass enters the interrupt", 0x2700, 0x2700,
         [](m68000_device& c) {
             c.set_input_line(7, 1);
             c.set_input_line(7, 0);
         },
         {state_interrupt}, 0x07000004, {0x2700, at + 4}},
        {"STOP #0x2000 with a trace pending: the trace after the first pass", 0x2000, 0xA700,
         [](m68000_device& c) { c.next_state = 5; }, {state_trace}, 5, {0x2000, at + 4}},
        {"STOP #0x2300 with a trace pending and line 6: the trace keeps its place", 0x2300, 0xA700,
         [](m68000_device& c) {
             c.set_input_line(6, 1);
             c.next_state = 5;
         },
         {state_trace}, 5, {0x2300, at + 4}},
        {"STOP #0x0700 leaves supervisor mode: the next pass is a privilege violation", 0x0700, 0x2700, none, {stop},
         0, {0x0700, at + 4}},
    };
    bench b;
    for (const stop_row& row : rows) {
        SCOPED_TRACE(row.name);
        b.reset();
        b.poke_word(at, 0x4E72);
        b.poke_word(at + 2, row.immediate);
        nops(b, at + 4, 0x20);
        for (uint32_t v = 0x10; v < 0x100; v += 4) b.poke_long(v, 0x5000);
        b.poke_long(0x100, 0x5000);
        b.poke_long(0x114, 0x5000);
        b.poke_word(0xFFFFFC, 0x0040);
        b.poke_word(0xFFFFFA, 0x0045);
        b.poke_word(0xFFFFFE, 0x0040);
        nops(b, 0x5000, 0x40);
        m68000_device& c = *b.cpu;
        c.sr = row.sr;
        c.regs[16] = ssp;
        c.regs[15] = ssp;  // where a user-mode STOP's privilege violation finds the frame
        b.boundary_at(at);
        row.setup(c);
        for (size_t pass = 0; pass < row.states.size(); pass++) {
            SCOPED_TRACE("pass " + std::to_string(pass + 1));
            c.cycles = 4;
            c.run();
            EXPECT_EQ(c.cycles_owed, 0) << "4 cycles a pass";
            EXPECT_TRUE(b.log.empty()) << "no bus access";
            EXPECT_EQ(c.state, row.states[pass]);
            EXPECT_EQ(c.substate, 0);
            // What a pass leaves: the immediate in sr and alu_flags (bits of 0xA71F),
            // in opcode_constant, data_in and irc; the STOP opcode in ird; pc at X + 6;
            // the prefetch address untouched.
            EXPECT_EQ(c.sr, row.immediate & 0xA71F);
            EXPECT_EQ(c.alu_flags, row.immediate & 0xA71F);
            EXPECT_EQ(c.opcode_constant, row.immediate);
            EXPECT_EQ(c.data_in, row.immediate);
            EXPECT_EQ(c.irc, row.immediate);
            EXPECT_EQ(c.ird, 0x4E72);
            EXPECT_EQ(c.pc, at + 6);
            EXPECT_EQ(c.prefetch_addr, at + 4);
            EXPECT_EQ(c.sp_index, (row.immediate & 0x2000) ? 16u : 15u);
        }
        EXPECT_EQ(c.next_state, row.next_state);
        c.cycles = 60;
        c.run();
        EXPECT_EQ(short_frame(b, ssp), row.stacked);
    }
}

TEST(StopRules, StopInUserModeIsAPrivilegeViolationBeforeItsFirstPass) {
    bench b;
    b.poke_word(at, 0x4E72);
    b.poke_word(at + 2, 0x2700);
    b.poke_long(0x20, 0x5000);
    nops(b, 0x5000, 0x20);
    m68000_device& c = *b.cpu;
    c.sr = 0x0015;
    c.regs[16] = ssp;
    b.boundary_at(at);
    c.cycles = 34;
    c.run();
    EXPECT_EQ(c.cycles_owed, 0) << "the violation's 34 cycles and nothing of STOP";
    EXPECT_EQ(short_frame(b, ssp), (frame{0x0015, at}));
    EXPECT_EQ(c.sr, 0x2015);
}

namespace {

struct rte_row {
    const char* name;
    uint16_t popped;  // the status word RTE restores (old sr: 0x2700)
    int line;         // raised behind the access; 7 and 10 are raised and dropped (an edge)
    bool taken;       // an interrupt follows: right after RTE when the line was seen by its sample
};

}  // namespace

// RTE at 0x1000 returns to NOPs at 0x2000 from sr 0x2700; a line is raised behind each
// of its five accesses (0: before it begins). RTE installs the popped status word
// after its third read and samples the pending interrupt before its last access, so
// a line the restored mask lets in is taken right after the RTE (stacking 0x2000 and
// the popped word) when raised behind accesses 0-4, and after the NOP at 0x2000 when
// raised behind the last.
TEST(RteRules, TheSampleSeesTheRestoredMaskAndLinesRaisedUpToTheLastAccess) {
    const std::vector<rte_row> rows = {
        {"to supervisor mask 0, line 6", 0x2000, 6, true},
        {"to user mode mask 0, line 6", 0x0000, 6, true},
        {"to user mode with flags, line 3", 0x0015, 3, true},
        {"to mask 5, line 6", 0x2500, 6, true},
        {"to mask 6, line 6: masked", 0x2600, 6, false},
        {"to mask 7, line 6: masked", 0x2700, 6, false},
        {"to mask 7, an edge on line 7", 0x2700, 7, true},
        {"to mask 7 in user mode, an edge on line 10", 0x0700, 10, true},
    };
    constexpr uint32_t back = 0x2000;
    bench b;
    for (const rte_row& row : rows)
        for (size_t k = 0; k <= 5; k++) {
            SCOPED_TRACE(std::string(row.name) + ", raised behind access " + std::to_string(k));
            b.reset();
            b.poke_word(at, 0x4E73);
            nops(b, at + 2, 0x10);
            b.poke_word(ssp, row.popped);
            b.poke_long(ssp + 2, back);
            nops(b, back, 0x40);
            for (uint32_t level = 1; level <= 7; level++) b.poke_word(0xFFFFF0 | level << 1, 0x0040);
            b.poke_long(0x100, 0x5000);
            nops(b, 0x5000, 0x20);
            m68000_device& c = *b.cpu;
            c.sr = 0x2700;
            c.regs[16] = ssp;
            c.regs[15] = 0x4000;
            b.boundary_at(at);
            // Up to the end of access k, in one slice that ends right behind it.
            c.cycles = int32_t(4 * k);
            if (k) c.run();
            ASSERT_EQ(b.log.size(), k);
            if (k) {
                ASSERT_EQ(c.state, state_rte);
                ASSERT_EQ(c.substate, 2 * k) << "split behind access " << k;
            }
            c.set_input_line(row.line, 1);
            if (row.line >= 7) c.set_input_line(row.line, 0);
            b.run_cycles(20 - 4 * int64_t(k) + 4 + 44, 200);
            const frame f = short_frame(b, ssp + 6);  // on the stack RTE left 6 higher
            if (!row.taken) {
                EXPECT_EQ(acknowledge_count(b.log), 0u);
                continue;
            }
            EXPECT_EQ(f, (frame{uint16_t(row.popped & 0xA71F), k <= 4 ? back : back + 2}));
            EXPECT_EQ(c.sr & 0x0700, uint32_t(row.line >= 7 ? 7 : row.line) << 8);
        }
}

TEST(DeviceCalls, FunctionCodeAndStackPointerFollowTheSupervisorBit) {
    const struct {
        uint16_t sr, status;
        uint32_t fc;
    } codes[] = {{0x2000, 0x11, 5}, {0x0000, 0x11, 1}, {0x2000, 0x12, 6}, {0x0000, 0x12, 2}, {0x2700, 0x1B, 7},
                 {0x0000, 0x1B, 3}, {0x2000, 0x29, 5}, {0xDFFF, 0x09, 1}, {0x2000, 0x3A, 6}, {0xFFFF, 0x00, 4}};
    m68000_device d;
    d.start();
    for (const auto& row : codes) {
        d.sr = row.sr;
        d.bus_status = row.status;
        EXPECT_EQ(d.function_code(), row.fc) << std::hex << row.sr << " " << row.status;
        EXPECT_EQ(d.in_supervisor_mode(), (row.sr >> 13) & 1u);
        EXPECT_EQ(d.select_stack_pointer(), (row.sr & 0x2000) ? 16u : 15u);
        EXPECT_EQ(d.sp_index, (row.sr & 0x2000) ? 16u : 15u);
    }
}

TEST(DeviceCalls, TheSliceEndRequestSavesAndGivesBackTheCycles) {
    const struct {
        int request;
        int32_t saved;
        uint16_t state_after;
        int32_t cycles_after;
    } rows[] = {{0, 30, state_nop, 30}, {1, 30, state_bus_error, 20}, {2, 30, state_nop, 30}, {1, 4, state_bus_error, -6}};
    for (const auto& row : rows) {
        SCOPED_TRACE("request " + std::to_string(row.request) + " with " + std::to_string(row.saved) + " cycles");
        m68000_device d;
        d.start();
        d.state = state_nop;
        d.substate = 2;
        d.cycles = row.saved;
        EXPECT_EQ(d.request_at_slice_end(row.request), row.saved);
        EXPECT_EQ(d.cycles, 0);
        EXPECT_EQ(d.slice_end_request, uint32_t(row.request));
        EXPECT_EQ(d.slice_end_cycles, row.saved);
        EXPECT_EQ(d.serve_slice_end_request(), row.cycles_after);
        EXPECT_EQ(d.cycles, row.cycles_after);
        EXPECT_EQ(d.state, row.state_after);
        EXPECT_EQ(d.substate, row.state_after == state_bus_error ? 0 : 2);
        EXPECT_EQ(d.slice_end_request, 0u);
        EXPECT_EQ(d.slice_end_cycles, 0);
    }
}

TEST(DeviceCalls, TheHaltedStateEndsEverySliceAtOnceAfterPayingTheDebt) {
    bench b;
    m68000_device& c = *b.cpu;
    c.state = state_halted;
    c.substate = 0;
    const struct {
        int32_t budget, owed;
        int32_t owed_after;
    } slices[] = {{50, 10, 0}, {5, 10, 5}, {1, 0, 0}, {1000, 0, 0}};
    for (const auto& s : slices) {
        c.cycles = s.budget;
        c.cycles_owed = s.owed;
        EXPECT_EQ(c.run(), 0);
        EXPECT_EQ(c.cycles, 0);
        EXPECT_EQ(c.cycles_owed, s.owed_after);
        EXPECT_EQ(c.state, state_halted);
    }
    EXPECT_TRUE(b.log.empty());
}

TEST(DeviceCalls, TheOpcodeConstantComesFromTheOpcodesLine) {
    const struct {
        uint16_t ird, constant;
    } rows[] = {{0x4E71, 0x0080}, {0x4AFC, 0x0080}, {0x5000, 8},      {0x5E48, 7},      {0x5248, 1},
                {0xE048, 8},      {0xE248, 1},      {0xEE48, 7},      {0x6000, 0x0000}, {0x60FE, 0xFFFE},
                {0x6080, 0xFF80}, {0x707F, 0x007F}, {0x7080, 0xFF80}, {0x7FFF, 0xFFFF}, {0x8000, 15},
                {0xC1C1, 15},     {0x0000, 0},      {0x1000, 0},      {0x2000, 0},      {0x3000, 0},
                {0x9000, 0},      {0xA000, 0},      {0xB000, 0},      {0xD000, 0},      {0xF000, 0}};
    m68000_device d;
    d.start();
    for (const auto& row : rows) {
        d.ird = row.ird;
        d.opcode_constant = 0x5A5A;
        d.derive_opcode_constant();
        EXPECT_EQ(d.opcode_constant, row.constant) << std::hex << row.ird;
    }
}
