// The reset exception, the group-0 and group-1/2 exception states, and the traps.
#include <gtest/gtest.h>

#include "bench_bus.h"

using m68k_bench::bench;

namespace {

// One expected bus access. For a write, data is the word put on the bus; for a read, it is the
// word that memory returned.
struct access {
    bool write;
    uint16_t status;
    uint32_t address;
    uint16_t data;
};

// Compares the whole log in bus order, so a swapped pair of accesses fails even if memory ends up
// the same. The size assertion leaves this helper before the loop could index past the shorter
// list, but the calling test goes on.
void expect_log(const bench& b, const std::vector<access>& want) {
    ASSERT_EQ(b.log.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(b.log[i].write, want[i].write) << "access " << i;
        EXPECT_EQ(b.log[i].status, want[i].status) << "access " << i;
        EXPECT_EQ(b.log[i].address, want[i].address) << "access " << i;
        EXPECT_EQ(b.log[i].data, want[i].data) << "access " << i;
    }
}

}  // namespace

TEST(ResetException, FetchesStackAndProgramCounterAndFillsThePrefetch) {
    bench b;
    b.poke_long(0, 0x00012000);
    b.poke_long(4, 0x00000400);
    b.poke_word(0x400, 0x4E71);
    b.poke_word(0x402, 0x1234);
    b.cpu->sr = 0x8015;  // T set before the reset: cleared, and no trace follows
    b.cpu->reset();
    EXPECT_EQ(b.run_instruction({}).cycles, 34);
    expect_log(b, {{false, 0x3A, 0, 0x0001}, {false, 0x3A, 2, 0x2000}, {false, 0x3A, 4, 0},
                   {false, 0x3A, 6, 0x0400}, {false, 0x3A, 0x400, 0x4E71}, {false, 0x1A, 0x402, 0x1234}});
    const m68000_device& c = *b.cpu;
    EXPECT_EQ(c.cycles, 0);
    // Reset clears T, sets S and raises the mask to 7 but keeps the five flags: 0x8015 becomes
    // 0x2715.
    EXPECT_EQ(c.sr, 0x2715);
    EXPECT_EQ(c.regs[16], 0x00012000u);
    EXPECT_EQ(c.sp_index, 16u);
    // The opcode at 0x400 is already in ird and the word at 0x402 in irc, so pc stands 2 past the
    // opcode and the next fetch address 4 past it.
    EXPECT_EQ(c.pc, 0x402u);
    EXPECT_EQ(c.prefetch_addr, 0x404u);
    EXPECT_EQ(c.ird, 0x4E71);
    EXPECT_EQ(c.irc, 0x1234);
    EXPECT_EQ(c.state, state_nop);
    EXPECT_EQ(c.next_state, 0u);
}

// Reset leaves the interrupt mask at 7, which holds back levels 1 to 6 but not level 7, so the
// latched request must win over the opcode just fetched.
TEST(ResetException, ALatchedLevelSevenIsTakenBeforeTheFirstInstruction) {
    bench b;
    b.poke_long(0, 0x00012000);
    b.poke_long(4, 0x00000400);
    b.cpu->start();
    b.cpu->set_input_line(7, 1);
    b.cpu->cycles = 34 + 1;  // the interrupt state starts in the cycle left over
    b.cpu->run();
    EXPECT_EQ(b.cpu->state, state_interrupt);
    EXPECT_EQ(b.cpu->next_state, 0x07000004u);
}

TEST(GroupZero, AddressErrorOfAUserDataReadStacksTheFaultAndTheAccess) {
    // The members as a faulting data read at 0x00A01235 leaves them in user mode.
    bench b;
    b.poke_long(12, 0x00003000);
    b.poke_word(0x3000, 0x4E71);
    m68000_device& c = *b.cpu;
    c.sr = 0x0015;
    // The test enters the exception state directly, without boundary_at, so the active stack
    // pointer has to be matched to the new sr by hand.
    c.select_stack_pointer();
    c.pc = 0x00345678;
    c.regs[16] = 0x00012000;
    c.regs[15] = 0x00004000;
    c.ird = c.ir = 0x3010;
    c.bus_status = 0x11;
    c.bus_addr = 0x00A01235;
    c.state = state_address_error;
    c.cycles = 50;
    c.run();
    // The frame is seven words, from 0x12000 down to 0x11FF2, but it is not written in address
    // order: the low half of pc goes first, then sr, then the high half. The status word at
    // 0x11FF2 is written before the high half of the fault address at 0x11FF4. Vector 3 is then
    // read from address 12.
    expect_log(b, {{true, 0x29, 0x11FFE, 0x5678}, {true, 0x29, 0x11FFA, 0x0015}, {true, 0x29, 0x11FFC, 0x0034},
                   {true, 0x29, 0x11FF8, 0x3010}, {true, 0x29, 0x11FF6, 0x1235}, {true, 0x29, 0x11FF2, 0x3011},
                   {true, 0x29, 0x11FF4, 0x00A0}, {false, 0x39, 12, 0x0000}, {false, 0x39, 14, 0x3000},
                   {false, 0x3A, 0x3000, 0x4E71}, {false, 0x1A, 0x3002, 0x0000}});
    EXPECT_EQ(c.cycles, 0);
    EXPECT_EQ(c.sr, 0x2015);
    EXPECT_EQ(c.regs[16], 0x00011FF2u);
    EXPECT_EQ(c.regs[15], 0x00004000u);
}

// The sixth write holds the upper 11 bits of ird with the access described in the low five: 0x10
// for a read plus the function code. For the first case, 0x3010 keeps 0x3000 and gains 0x10 + 5,
// giving 0x3015; the user write gains just 1.
TEST(GroupZero, StatusWordCarriesTheFunctionCodeOfTheFault) {
    const struct {
        uint16_t sr, status, ird, word;
    } cases[] = {
        {0x2000, 0x11, 0x3010, 0x3015},  // supervisor data read
        {0x2000, 0x12, 0x4E71, 0x4E76},  // supervisor prefetch
        {0x0000, 0x01, 0x3080, 0x3081},  // user data write
    };
    for (const auto& k : cases) {
        bench b;
        m68000_device& c = *b.cpu;
        c.sr = k.sr;
        c.select_stack_pointer();
        c.regs[16] = 0x8000;
        c.ird = k.ird;
        c.bus_status = k.status;
        c.bus_addr = 0x5001;
        c.state = state_address_error;
        c.cycles = 50;
        c.run();
        ASSERT_GE(b.log.size(), 6u);
        EXPECT_EQ(b.log[5].data, k.word) << std::hex << k.status;
    }
}

TEST(GroupZero, AnOddSupervisorStackMakesNoProgressAndCosts12CyclesAnAttempt) {
    bench b;
    m68000_device& c = *b.cpu;
    c.sr = 0x2000;
    c.regs[16] = 0x00012001;
    c.bus_status = 0x11;
    c.bus_addr = 0x5001;
    c.state = state_address_error;
    // 36 cycles pay for three attempts of 12. Each one aims at 0x12001 - 2 = 0x11FFF, logged with
    // the low bit dropped as 0x11FFE, and starts over with the stack pointer unchanged.
    c.cycles = 36;
    c.run();
    ASSERT_EQ(b.log.size(), 3u);
    for (const auto& a : b.log) EXPECT_EQ(a.address, 0x11FFEu);
    EXPECT_EQ(c.state, state_address_error);
    EXPECT_EQ(c.fault_status, 0x2D);
    EXPECT_EQ(c.regs[16], 0x00012001u);
    EXPECT_EQ(c.cycles_owed, 0);
}

TEST(GroupOneTwo, IllegalStacksTheOpcodeAddress) {
    bench b;
    b.poke_word(0x1000, 0x4AFC);
    b.poke_long(0x10, 0x00002000);
    m68000_device& c = *b.cpu;
    c.sr = 0x2704;
    c.regs[16] = 0x8000;
    b.boundary_at(0x1000);
    c.cycles = 34;
    c.run();
    // The stacked pc is 0x1000, the illegal opcode itself, not the word after it. The frame is
    // three words, so the stack pointer drops by 6 to 0x7FFA, and vector 4 is read from 0x10.
    expect_log(b, {{true, 0x09, 0x7FFE, 0x1000}, {true, 0x09, 0x7FFA, 0x2704}, {true, 0x09, 0x7FFC, 0x0000},
                   {false, 0x19, 0x10, 0x0000}, {false, 0x19, 0x12, 0x2000}, {false, 0x1A, 0x2000, 0},
                   {false, 0x1A, 0x2002, 0}});
    EXPECT_EQ(c.regs[16], 0x7FFAu);
    EXPECT_EQ(c.sr, 0x2704);
    EXPECT_EQ(c.cycles, 0);
}

TEST(GroupOneTwo, TraceAfterAUserInstructionSwitchesToTheSupervisorStack) {
    bench b;
    b.poke_word(0x1000, 0x4E71);
    b.poke_long(0x24, 0x00002000);
    m68000_device& c = *b.cpu;
    c.sr = 0x8015;
    c.regs[15] = 0x4000;
    c.regs[16] = 0x8000;
    b.boundary_at(0x1000);
    // State 5 is the pending trace, which runs once the NOP has finished. The budget covers both:
    // 4 cycles for the NOP and 34 for the exception.
    c.next_state = 5;
    c.cycles = 4 + 34;
    c.run();
    // Entry 0 is the NOP's own prefetch, so the frame starts at entry 1. It saves pc 0x1002 and
    // the old sr with T still set; the live sr then loses T and gains S.
    ASSERT_EQ(b.log.size(), 8u);
    EXPECT_EQ(b.log[1].address, 0x7FFEu);
    EXPECT_EQ(b.log[1].data, 0x1002);
    EXPECT_EQ(b.log[2].data, 0x8015);
    EXPECT_EQ(b.log[4].address, 0x24u);
    EXPECT_EQ(c.sr, 0x2015);
    EXPECT_EQ(c.sp_index, 16u);
    EXPECT_EQ(c.next_state, 0u);
    EXPECT_EQ(c.regs[15], 0x4000u);
}

TEST(Traps, TrapStacksTheNextAddressAndKeepsAPendingTrace) {
    bench b;
    b.poke_word(0x1000, 0x4E4F);  // TRAP #15
    // TRAP #15 uses vector 32 + 15 = 47, at address 47 * 4 = 0xBC.
    b.poke_long(0xBC, 0x00002000);
    b.poke_long(0x24, 0x00003000);
    m68000_device& c = *b.cpu;
    c.sr = 0xA704;
    c.regs[16] = 0x8000;
    b.boundary_at(0x1000);
    c.next_state = 5;  // T was set as the TRAP began
    c.cycles = 34 + 34;
    c.run();
    // Two exception sequences of seven accesses each: entries 0 to 6 belong to the TRAP and 7 to
    // 13 to the trace.
    ASSERT_EQ(b.log.size(), 14u);
    EXPECT_EQ(b.log[0].data, 0x1002);
    EXPECT_EQ(b.log[0].status, 0x01);
    EXPECT_EQ(b.log[3].address, 0xBCu);
    // The trace sequence follows: its frame holds the TRAP handler's first address.
    EXPECT_EQ(b.log[7].data, 0x2000);
    EXPECT_EQ(b.log[7].status, 0x09);
    EXPECT_EQ(b.log[10].address, 0x24u);
}

TEST(Traps, RteInUserModeIsAPrivilegeViolationWithoutAccessOrCycle) {
    bench b;
    b.poke_word(0x1000, 0x4E73);
    m68000_device& c = *b.cpu;
    c.sr = 0x0700;
    c.regs[16] = 0x8000;
    b.boundary_at(0x1000);
    c.cycles = 34;
    c.run();
    // Seven accesses and 34 cycles are exactly one exception sequence, so the RTE itself added
    // nothing. The frame holds the RTE's own address, and vector 8 is read from 0x20.
    ASSERT_EQ(b.log.size(), 7u);
    EXPECT_EQ(b.log[0].data, 0x1000);
    EXPECT_EQ(b.log[3].address, 0x20u);
    EXPECT_EQ(c.cycles, 0);
}

TEST(Traps, RteRestoresAMaskedStatusAndTakesAnInterruptItLetsIn) {
    bench b;
    b.poke_word(0x1000, 0x4E73);
    b.poke_word(0x8000, 0x0015);
    b.poke_long(0x8002, 0x00002000);
    m68000_device& c = *b.cpu;
    c.sr = 0x2700;
    c.regs[16] = 0x8000;
    b.boundary_at(0x1000);
    // Level 3 is raised while the mask is 7, so it waits until the RTE loads 0x0015 and brings the
    // mask down to 0.
    c.set_input_line(3, 1);
    c.cycles = 20 + 44;
    c.run();
    // The interrupt follows the RTE before the instruction at 0x2000, on the supervisor
    // stack that the RTE left 6 higher, stacking the restored status word.
    ASSERT_EQ(b.log.size(), 5u + 8u);
    EXPECT_EQ(b.log[5].status, 0x09);
    EXPECT_EQ(b.log[5].address, 0x8004u);
    EXPECT_EQ(b.log[5].data, 0x2000);
    // The interrupt acknowledge falls between the first two stack writes; its low address bits
    // carry the level shifted left by one, 3 * 2 = 6.
    EXPECT_EQ(b.log[6].address, 0x01FFFFF6u);
    EXPECT_EQ(b.log[7].data, 0x0015);
    EXPECT_EQ(c.regs[15], 0u);
    // The handler runs with S set and the mask raised to the accepted level, while the flags 0x15
    // are kept.
    EXPECT_EQ(c.sr, 0x2315);
    // A status word of 0xFFFF installs 0xA71F and traces the next instruction.
    bench t;
    t.poke_word(0x1000, 0x4E73);
    t.poke_word(0x8000, 0xFFFF);
    t.poke_long(0x8002, 0x00002000);
    t.cpu->sr = 0x2700;
    t.cpu->regs[16] = 0x8000;
    t.boundary_at(0x1000);
    EXPECT_EQ(t.run_instruction({}).cycles, 20);
    // Only T, S, the three mask bits and the five flags survive: 0x8000 + 0x2000 + 0x0700 + 0x001F
    // = 0xA71F.
    EXPECT_EQ(t.cpu->sr, 0xA71F);
    EXPECT_EQ(t.cpu->sp_index, 16u);
    EXPECT_EQ(t.cpu->next_state, 5u);
}
