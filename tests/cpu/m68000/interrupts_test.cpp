// Input lines, the pending interrupt, the interrupt sequence and how trace and an
// interrupt meet at one boundary.
#include <gtest/gtest.h>

#include "bench_bus.h"

using m68k_bench::bench;

TEST(InputLines, LevelSevenLatchesOncePerRise) {
    m68000_device d;
    d.start();
    d.sr = 0x2700;
    d.set_input_line(7, 1);
    EXPECT_EQ(d.level7_latch, 1u);
    EXPECT_EQ(d.pending_interrupt, 0x07000004u);
    d.level7_latch = 0;  // as the acknowledge leaves it
    d.update_pending_interrupt();
    d.set_input_line(7, 1);  // still asserted: no new edge
    EXPECT_EQ(d.level7_latch, 0u);
    EXPECT_EQ(d.pending_interrupt, 0u);
    d.set_input_line(7, 0);
    d.set_input_line(7, 1);
    EXPECT_EQ(d.level7_latch, 1u);
}

TEST(InputLines, LinesSevenAndTenShareOneBit) {
    m68000_device d;
    d.start();
    d.sr = 0x2000;
    d.set_input_line(3, 1);
    d.set_input_line(10, 1);
    EXPECT_EQ(d.irq_level, 7u);
    EXPECT_EQ(d.level7_from_line10, 1);
    d.set_input_line(7, 0);  // clears the shared bit: level drops to the highest other line
    EXPECT_EQ(d.irq_level, 3u);
    EXPECT_EQ(d.level7_from_line10, 0);
    d.set_input_line(10, 0);  // any event on line 10 marks it
    EXPECT_EQ(d.level7_from_line10, 1);
    d.set_input_line(0, 1);  // line 0 never counts
    d.set_input_line(3, 0);
    EXPECT_EQ(d.irq_level, 0u);
    d.set_input_line(11, 1);  // no such line
    EXPECT_EQ(d.input_lines, 1u);
}

TEST(InputLines, AMaskedLevelBecomesPendingWhenTheMaskDrops) {
    m68000_device d;
    d.start();
    for (uint16_t mask : {6, 7}) {
        d.sr = uint16_t(0x2000 | mask << 8);
        d.set_input_line(6, 1);
        EXPECT_EQ(d.pending_interrupt, 0u) << mask;
        d.set_input_line(6, 0);
    }
    d.set_input_line(6, 1);
    d.set_sr(0x2500);
    EXPECT_EQ(d.pending_interrupt, 0x06000004u);
}

namespace {

// The level-6 example: sr 0x2015, pc 0x00345678, SSP 0x00012000, vector 0x40 from the
// acknowledge. The core stands at the boundary with the interrupt chosen.
void interrupt_bench(bench& b, uint32_t level, uint16_t vector_word) {
    b.poke_word(0xFFFFF0 | level << 1, vector_word);  // the CPU-space acknowledge address
    b.poke_long(uint32_t(vector_word & 0xFF) * 4, 0x00006000);
    b.poke_long(0, 0x00007000);  // a vector 0 handler
    b.poke_word(0x6000, 0x4E71);
    b.poke_word(0x7000, 0x4E71);
    m68000_device& c = *b.cpu;
    c.sr = 0x2015;
    c.regs[16] = 0x00012000;
    c.set_input_line(int(level), 1);
    c.pc = 0x00345678;
    c.next_state = c.pending_interrupt;
    c.state = state_interrupt;
    c.substate = 0;
}

}  // namespace

TEST(Interrupt, LevelSixTakesItsVectorFromTheAcknowledge) {
    bench b;
    interrupt_bench(b, 6, 0x0040);
    mv::exec_iface record;  // the acknowledge releases a held line through the record
    record.lines[6].state = mv::line_hold;
    record.hook_data = b.cpu.get();
    record.set_line_hook = [](void* d, int32_t line, int32_t value) {
        static_cast<m68000_device*>(d)->set_input_line(line, value);
    };
    b.cpu->execute_record = &record;
    b.cpu->cycles = 44;
    b.cpu->run();
    const m68000_device& c = *b.cpu;
    ASSERT_EQ(b.log.size(), 8u);
    const struct {
        bool write;
        uint16_t status;
        uint32_t address;
        uint16_t data;
    } want[] = {{true, 0x09, 0x011FFE, 0x5676}, {false, 0x1B, 0x01FFFFFC, 0x0040}, {true, 0x09, 0x011FFA, 0x2015},
                {true, 0x09, 0x011FFC, 0x0034}, {false, 0x19, 0x000100, 0x0000},    {false, 0x19, 0x000102, 0x6000},
                {false, 0x1A, 0x006000, 0x4E71}, {false, 0x1A, 0x006002, 0x0000}};
    for (size_t i = 0; i < 8; i++) {
        EXPECT_EQ(b.log[i].write, want[i].write) << i;
        EXPECT_EQ(b.log[i].status, want[i].status) << i;
        EXPECT_EQ(b.log[i].address, want[i].address) << i;
        EXPECT_EQ(b.log[i].data, want[i].data) << i;
    }
    EXPECT_EQ(c.cycles, 0);
    EXPECT_EQ(c.sr, 0x2615);
    EXPECT_EQ(c.regs[16], 0x00011FFAu);
    EXPECT_EQ(c.vector_addr, 0x100u);
    EXPECT_EQ(c.pending_interrupt, 0u);
    EXPECT_EQ(c.input_lines & 0x40, 0u);  // the held line was released
    EXPECT_EQ(c.pc, 0x6002u);
}

TEST(Interrupt, ALevelAnsweredWithZeroTakesVectorZero) {
    bench b;
    interrupt_bench(b, 3, 0x0000);
    b.cpu->cycles = 44;
    b.cpu->run();
    ASSERT_EQ(b.log.size(), 8u);
    EXPECT_EQ(b.log[1].address, 0x01FFFFF6u);
    EXPECT_EQ(b.log[4].address, 0u);
    EXPECT_EQ(b.log[5].address, 2u);
    EXPECT_EQ(b.cpu->sr & 0x0700, 0x0300);
    EXPECT_EQ(b.cpu->pc, 0x7002u);
}

TEST(Interrupt, LevelSevenIsTakenThroughMaskSevenOncePerRise) {
    bench b;
    for (uint32_t a = 0x1000; a < 0x1100; a += 2) b.poke_word(a, 0x4E71);
    b.poke_long(0x7C, 0x00006000);  // vector 31 from an acknowledge of 0x1F
    b.poke_word(0xFFFFFE, 0x001F);
    for (uint32_t a = 0x6000; a < 0x6040; a += 2) b.poke_word(a, 0x4E71);
    m68000_device& c = *b.cpu;
    c.sr = 0x2700;
    c.regs[16] = 0x8000;
    b.boundary_at(0x1000);
    c.set_input_line(7, 1);
    b.run_cycles(4 + 44, 4 + 44);  // one NOP, then the interrupt
    EXPECT_EQ(c.regs[16], 0x8000u - 6);
    EXPECT_EQ(c.level7_latch, 0u);
    const size_t accesses = b.log.size();
    b.run_cycles(40, 40);  // the line stays asserted, the mask is 7: no second interrupt
    EXPECT_EQ(b.log.size(), accesses + 10);
    EXPECT_EQ(c.regs[16], 0x8000u - 6);
}

TEST(Interrupt, TraceGoesFirstThenTheInterrupt) {
    // T set before a NOP with level 6 pending above the mask: the NOP runs, the trace
    // exception follows and stacks the next address, and the interrupt comes after it.
    bench b;
    for (uint32_t a = 0x1000; a < 0x1010; a += 2) b.poke_word(a, 0x4E71);
    b.poke_long(0x24, 0x00005000);  // trace handler
    b.poke_long(0x100, 0x00006000); // level-6 handler (vector 0x40)
    b.poke_word(0xFFFFFC, 0x0040);
    for (uint32_t a = 0x5000; a < 0x5010; a += 2) b.poke_word(a, 0x4E71);
    m68000_device& c = *b.cpu;
    c.sr = 0xA000;
    c.regs[16] = 0x8000;
    b.boundary_at(0x1000);
    c.next_state = 5;  // the previous instruction ended with T set
    c.set_input_line(6, 1);
    b.run_cycles(4 + 34 + 44, 4 + 34 + 44);
    ASSERT_GE(b.log.size(), 16u);
    // The trace frame: PC 0x1002, SR 0xA000; then the interrupt frame at the handler's
    // first address with the trace's SR (T clear).
    EXPECT_EQ(b.log[1].address, 0x7FFEu);
    EXPECT_EQ(b.log[1].data, 0x1002);
    EXPECT_EQ(b.log[2].data, 0xA000);
    EXPECT_EQ(b.log[8].data, 0x5000);
    EXPECT_EQ(b.log[9].address, 0x01FFFFFCu);
    EXPECT_EQ(b.log[10].data, 0x2000);
    EXPECT_EQ(c.sr, 0x2600);
    EXPECT_EQ(c.pc, 0x6002u);
}

TEST(Interrupt, AnInstructionThatSetsTraceLetsTheTraceRunBeforeTheChosenInterrupt) {
    // RTE restores a status word with T set and a mask below the asserted level: the
    // ending chooses the interrupt and the trace check arms the trace over it. The trace
    // runs first (stacking the RTE's target), the interrupt follows at its own level.
    bench b;
    b.poke_word(0x1000, 0x4E73);
    b.poke_word(0x8000, 0x8300);  // popped SR: T, supervisor off, mask 3
    b.poke_long(0x8002, 0x00002000);
    b.poke_word(0x2000, 0x4E71);
    b.poke_long(0x24, 0x00005000);
    b.poke_long(0x100, 0x00006000);
    b.poke_word(0xFFFFFC, 0x0040);
    for (uint32_t a = 0x5000; a < 0x5010; a += 2) b.poke_word(a, 0x4E71);
    m68000_device& c = *b.cpu;
    c.sr = 0x2700;
    c.regs[16] = 0x8000;
    c.regs[15] = 0x4000;
    b.boundary_at(0x1000);
    c.set_input_line(6, 1);
    b.run_cycles(20 + 34 + 44, 20 + 34 + 44);
    // RTE's five accesses, then the trace frame (PC 0x2000, SR 0x8300), then the
    // level-6 interrupt from the trace handler.
    ASSERT_GE(b.log.size(), 5u + 7u + 8u);
    EXPECT_EQ(b.log[5].data, 0x2000);
    EXPECT_EQ(b.log[6].data, 0x8300);
    EXPECT_EQ(b.log[8].address, 0x24u);
    EXPECT_EQ(b.log[13].address, 0x01FFFFFCu);
    EXPECT_EQ(c.sr & 0x0700, 0x0600);
    EXPECT_EQ(c.pc, 0x6002u);
}
