// The interrupt sequence at every level (with an ordinary, the spurious, the
// uninitialised and a zero vector number from the acknowledge), the bus-error
// sequence and the reset sequence, each with its faults (an odd stack pointer, an odd
// handler or initial pc, which run into address errors without end): every run
// against the sequence model of the known differences, then split at every cycle
// budget, with and without a save and a load into another device at every split,
// against the unsplit run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "known_differences.h"

using namespace m68k_bench;

namespace {

constexpr uint32_t boundary = 0x1000;  // the next instruction: a NOP
constexpr int64_t limit = 300;         // where a run that never ends is stopped

struct scenario {
    std::string name;
    uint16_t state = 0;
    uint16_t sr = 0x2000;
    uint32_t ssp = 0x8000, usp = 0x4000;
    uint32_t level = 0;        // interrupt level; for a reset, a latched level 7 when 7
    uint16_t ack = 0;          // the acknowledge word
    uint32_t handler = 0x6000; // the handler address in the vector the sequence reads
    uint32_t fault = 0;        // bus error: the address and status of the failed access
    uint16_t fault_status = 0;
};

// Memory: a NOP at the boundary and at the handler, the vectors the sequence reads.
void lay_out(bench& b, const scenario& s) {
    b.reset();
    b.poke_word(boundary, 0x4E71);
    b.poke_word(boundary + 2, 0x4E71);
    const uint32_t even = s.handler & 0xFFFFFE;
    b.poke_word(even, 0x4E71);
    b.poke_word(even + 2, 0x4E71);
    b.poke_long(0x0C, 0x00007000);  // the address-error handler
    b.poke_word(0x7000, 0x4E71);
    b.poke_word(0x7002, 0x4E71);
    switch (s.state) {
    case state_interrupt:
        b.poke_word(0xFFFFF0 | s.level << 1, s.ack);
        b.poke_long((s.ack & 0xFFu) * 4, s.handler);
        break;
    case state_bus_error: b.poke_long(8, s.handler); break;
    case state_reset_exception:
        b.poke_long(0, s.ssp);
        b.poke_long(4, s.handler);
        if (s.level == 7) {  // the latched interrupt after the reset: vector 31
            b.poke_word(0xFFFFFE, 0x001F);
            b.poke_long(0x7C, 0x00005000);
            b.poke_word(0x5000, 0x4E71);
            b.poke_word(0x5002, 0x4E71);
        }
        break;
    default: break;
    }
}

void enter(bench& b, const scenario& s) {
    lay_out(b, s);
    m68000_device& c = *b.cpu;
    c.sr = s.sr;
    c.alu_flags = s.sr & 0x1F;
    c.regs[15] = s.usp;
    c.regs[16] = s.state == state_reset_exception ? 0x00ABCDE0 : s.ssp;
    b.boundary_at(boundary);
    if (s.state == state_interrupt) {
        c.set_input_line(int(s.level), 1);
        c.next_state = c.pending_interrupt;
    } else if (s.state == state_bus_error) {
        c.bus_addr = s.fault;
        c.bus_status = s.fault_status;
    } else if (s.level == 7) {
        c.set_input_line(7, 1);
    }
    c.state = s.state;
    c.substate = 0;
}

case_run run(bench& b, const scenario& s, const bench::slicing& how) {
    enter(b, s);
    bench::slicing h = how;
    h.limit = limit;
    return capture_run(b, b.run_instruction(h));
}

// What the sequence model makes of the scenario.
reference_case sequence_expectation(bench& b, const scenario& s) {
    enter(b, s);
    reference_case e;
    e.memory = b.memory;
    e.limit = limit;
    const m68000_device& c = *b.cpu;
    for (int i = 0; i < 17; i++) e.initial[i] = e.final[i] = c.regs[i];
    sequence q(e, 0);
    sequence_registers r;
    r.pc = c.pc;
    r.sr = c.sr;
    r.ssp = c.regs[16];
    r.ird = c.ird;
    r.ir = c.ir;
    switch (s.state) {
    case state_interrupt: q.interrupt(r, s.level); break;
    case state_bus_error:
        q.address_error(r, s.fault, uint16_t((c.ird & 0xFFE0) | s.fault_status | (c.sr >> 11 & 4)), 8);
        break;
    default:
        q.reset(r);
        if (s.level == 7 && !q.stopped()) q.interrupt(r, 7);
        break;
    }
    return e;
}

std::vector<scenario> scenarios() {
    std::vector<scenario> out;
    char name[96];
    // Every level with every kind of vector number: an ordinary one, the spurious
    // (24), the uninitialised (15), zero (the board's answer for every level but 6,
    // whose handler is then the long word at 0) and the autovector number of the level.
    for (uint32_t level = 1; level <= 7; level++) {
        for (uint16_t ack : {uint16_t(0x0040), uint16_t(0x0018), uint16_t(0x000F), uint16_t(0x0000),
                             uint16_t(0x0018 + level)}) {
            scenario s;
            s.state = state_interrupt;
            s.level = level;
            s.ack = uint16_t(0xA500 | ack);  // only the low byte names the vector
            s.sr = uint16_t((level & 1 ? 0xA015 : 0x0004) | (level - 1) << 8);
            std::snprintf(name, sizeof name, "interrupt level %u, vector %u", level, unsigned(ack));
            s.name = name;
            out.push_back(s);
        }
        scenario odd_stack;
        odd_stack.state = state_interrupt;
        odd_stack.level = level;
        odd_stack.ack = 0x0040;
        odd_stack.ssp = 0x8001;
        odd_stack.sr = uint16_t(0x0010 | (level - 1) << 8);
        odd_stack.name = "interrupt level " + std::to_string(level) + " with an odd supervisor stack pointer";
        out.push_back(odd_stack);
        scenario odd_handler = odd_stack;
        odd_handler.ssp = 0x8000;
        odd_handler.handler = 0x6001;
        odd_handler.name = "interrupt level " + std::to_string(level) + " with an odd handler address";
        out.push_back(odd_handler);
    }
    // The bus error after a failed access of each kind, in both modes, and meeting an
    // odd stack pointer or an odd handler address.
    const uint16_t bus_error = state_bus_error, reset = state_reset_exception;
    out.insert(out.end(), {
        {.name = "bus error of a user data read", .state = bus_error, .sr = 0x0015, .fault = 0x00A01234,
         .fault_status = 0x11},
        {.name = "bus error of a supervisor data write", .state = bus_error, .sr = 0x2004, .fault = 0x00123456,
         .fault_status = 0x01},
        {.name = "bus error of a traced program read", .state = bus_error, .sr = 0xA000, .fault = 0x00001006,
         .fault_status = 0x12},
        {.name = "bus error with an odd supervisor stack pointer", .state = bus_error, .sr = 0xA000, .ssp = 0x8001,
         .fault = 0x00001006, .fault_status = 0x12},
        {.name = "bus error with an odd handler address", .state = bus_error, .sr = 0xA000, .handler = 0x6001,
         .fault = 0x00001006, .fault_status = 0x12},
        // The reset: plain, with T set (dropped), with an odd initial pc (the handler
        // field is the initial pc here), with level 7 latched (the interrupt before the
        // first instruction), and that interrupt meeting an odd stack pointer.
        {.name = "reset", .state = reset, .sr = 0x0015},
        {.name = "reset with T set", .state = reset, .sr = 0x8015},
        {.name = "reset with an odd initial pc", .state = reset, .sr = 0x8015, .handler = 0x6001},
        {.name = "reset with level 7 latched", .state = reset, .sr = 0x0015, .level = 7},
        {.name = "reset with level 7 latched and an odd initial stack pointer", .state = reset, .sr = 0x0015,
         .ssp = 0x8001, .level = 7},
    });
    return out;
}

}  // namespace

TEST(SequenceSplits, EverySequenceAgreesWithTheSequenceModel) {
    bench b;
    for (const scenario& s : scenarios()) {
        const reference_case e = sequence_expectation(b, s);
        const case_run whole = run(b, s, {});
        EXPECT_TRUE(compare_with_reference(e, whole).agrees())
            << s.name << ":" << compare_with_reference(e, whole).text();
        // The acknowledge is a CPU-space read: its address carries the space tag.
        for (const bus_access& a : whole.log)
            if (a.status == 0x1B) {
                EXPECT_EQ(a.address >> 24, 1u) << s.name;
            }
    }
}

TEST(SequenceSplits, SplitAtEveryCycleWithAndWithoutSaveAndLoadGivesTheSameRun) {
    bench b;
    int failed = 0;
    for (const scenario& s : scenarios()) {
        const case_run whole = run(b, s, {});
        ASSERT_GT(whole.outcome.cycles, 0) << s.name;
        for (int32_t budget = 1; budget <= whole.outcome.cycles && failed < 20; budget++)
            for (bool save_load : {false, true}) {
                bench::slicing how;
                how.budget = budget;
                how.save_load = save_load;
                const std::string why = compare_runs(whole, run(b, s, how));
                if (!why.empty() && ++failed <= 20)
                    ADD_FAILURE() << s.name << " in slices of " << budget << (save_load ? ", saved and loaded" : "")
                                  << ":" << why;
            }
    }
    EXPECT_EQ(failed, 0);
}
