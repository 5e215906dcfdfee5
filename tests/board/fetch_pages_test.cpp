// Instruction fetches through the main CPU's page table: code in work RAM and
// its mirror, code that patches itself, the same run as through the fetch
// callback alone, and a later machine that never sees an earlier one's pages.
#include "machine_fixture.h"

using namespace board_test;

namespace {

// The board's fetch callback behind another address: the CPU then takes every
// fetch through it and none through the page table.
uint32_t fetch_through_callback(uint32_t address, uint32_t full) { return main_map_fetch(address, full); }

struct run_summary {
    std::vector<uint32_t> ram;
    uint32_t regs[16];
    uint32_t pc;
    uint64_t cycles;
};
run_summary summary_of(const w5_machine& m) {
    run_summary s;
    s.ram.assign(m.main_ram, m.main_ram + w5_machine::main_ram_words);
    std::copy(std::begin(m.maincpu.regs), std::end(m.maincpu.regs), s.regs);
    s.pc = m.maincpu.pc;
    s.cycles = m.maincpu_exec.total_cycles;
    return s;
}

}  // namespace

TEST(FetchPages, CodeInWorkRamRunsThroughBothHalvesOfItsWindowAndSeesItsOwnStores) {
    auto m = started_machine("ram_code");
    run_frames(*m, 2);
    ASSERT_NE(m68ec020_cpu::fetch_pages, nullptr);
    EXPECT_EQ(m68ec020_cpu::fetch_pages->owner, &m->maincpu);
    EXPECT_EQ(m->main_ram[0], 2u) << "the patched instruction is fetched";
    EXPECT_GT(m->main_ram[1], 100u);
    EXPECT_EQ(m->main_ram[2] & 0xFFFF0000u, 0x00400000u) << "even passes run at 0x400100";
    EXPECT_EQ(m->main_ram[3] & 0xFFFF0000u, 0x00420000u) << "odd passes run in the mirror";
}

TEST(FetchPages, TheTableRunsExactlyAsTheCallbackAlone) {
    for (const char* prog : {"ram_code", "busy_loop"}) {
        auto direct = started_machine(prog);
        run_frames(*direct, 3);
        const run_summary a = summary_of(*direct);
        direct.reset();
        auto called = started_machine(prog);
        called->maincpu.fetch32 = fetch_through_callback;
        run_frames(*called, 3);
        const run_summary b = summary_of(*called);
        EXPECT_TRUE(a.ram == b.ram) << prog;
        EXPECT_TRUE(std::equal(std::begin(a.regs), std::end(a.regs), std::begin(b.regs))) << prog;
        EXPECT_EQ(a.pc, b.pc) << prog;
        EXPECT_EQ(a.cycles, b.cycles) << prog;
    }
}

TEST(FetchPages, ALaterMachineNeverFetchesThroughAnEarlierOnesPages) {
    auto first = started_machine("ram_code");
    run_frames(*first, 1);
    first.reset();
    // Another program in another machine (possibly at the same address).
    auto second = started_machine("vblank_count");
    run_frames(*second, 4);
    EXPECT_EQ(uint16_t(0u - second->maincpu.regs[2]), 3);
    ASSERT_NE(m68ec020_cpu::fetch_pages, nullptr);
    EXPECT_EQ(m68ec020_cpu::fetch_pages->owner, &second->maincpu);
}
