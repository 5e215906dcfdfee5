// Assembled programs run through the core's own run loop: a subroutine chain, a
// LINK/UNLK frame, a MOVEM save and restore split at every transfer (and moved
// through a save and a load at every slice), CHK trapping and not, and STOP woken
// by a level-6 interrupt. Each program stores its results in memory.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bench_bus.h"
#include "mv/exec_iface.h"

using namespace m68k_bench;

namespace {

uint32_t peek_long(const bench& b, uint32_t a) { return uint32_t(b.peek_word(a)) << 16 | b.peek_word(a + 2); }

struct slicing {
    int32_t slice = 512;
    bool save_load = false;
};

// Runs the program from its reset vectors for `total` cycles. `after_slice` sees the
// core after every slice, and whether the slice made a bus access.
template <class F>
void run_program(bench& b, int64_t total, const slicing& how, F after_slice) {
    for (int64_t done = 0; done < total; done += how.slice) {
        const size_t accesses = b.log.size();
        b.cpu->cycles = how.slice;
        b.cpu->run();
        after_slice(*b.cpu, b.log.size() != accesses);
        if (how.save_load) {
            // Into the spare device, through the 196-byte block.
            const std::vector<uint8_t> block = b.state_block();
            mv::state_reader r(block.data(), block.size());
            b.spare->load_state(r);
            ASSERT_FALSE(r.error);
            std::swap(b.cpu, b.spare);
        }
    }
}
void run_program(bench& b, int64_t total, const slicing& how = {}) {
    run_program(b, total, how, [](const m68000_device&, bool) {});
}

bool load(bench& b, const char* name) {
    b.reset();
    return b.load_program(name);
}

const slicing splits[] = {{1, false}, {2, false}, {3, false}, {5, false}, {7, false}, {512, false},
                          {1, true},  {3, true},  {6, true}};

}  // namespace

TEST(FlowPrograms, SubroutineChainCallsAndReturnsInOrder) {
    for (const slicing& how : splits) {
        bench b;
        ASSERT_TRUE(load(b, "flow_calls"));
        run_program(b, 3000, how);
        const uint32_t want[] = {0x01, 0x11, 0x12, 0x13, 0x14, 0x15, 0x24, 0x23, 0x22, 0x1F, 0x21, 0x7F};
        for (uint32_t i = 0; i < 12; i++)
            EXPECT_EQ(peek_long(b, 0x2000 + 4 * i), want[i]) << "marker " << i << " in slices of " << how.slice;
        EXPECT_EQ(peek_long(b, 0x2000 + 4 * 12), 0u) << "no marker of a failed flag check";
        EXPECT_EQ(peek_long(b, 0x1FF0), 0x7FF0u) << "four calls deep";
        EXPECT_EQ(b.cpu->regs[16], 0x8000u) << "every call returned";
        EXPECT_EQ(b.cpu->regs[13], 0x2000u + 4 * 12);
    }
}

TEST(FlowPrograms, LinkAndUnlkFrame) {
    for (const slicing& how : splits) {
        bench b;
        ASSERT_TRUE(load(b, "flow_frame"));
        run_program(b, 2000, how);
        EXPECT_EQ(peek_long(b, 0x2000), 0x7FF8u) << "A6 inside the frame: the saved A6's address";
        EXPECT_EQ(peek_long(b, 0x2004), 0x7FF0u) << "SP: 8 bytes of locals below it";
        EXPECT_EQ(peek_long(b, 0x2008), peek_long(b, 0x300)) << "the return address above the saved A6";
        EXPECT_EQ(peek_long(b, 0x200C), 0x1234u) << "the caller's A6";
        EXPECT_EQ(peek_long(b, 0x2010), 0x55u) << "the local";
        EXPECT_EQ(peek_long(b, 0x7FF4), 0x55u);
        EXPECT_EQ(peek_long(b, 0x2020), 0x1234u) << "A6 after UNLK";
        EXPECT_EQ(peek_long(b, 0x2024), 0x8000u) << "SP after UNLK and RTS";
    }
}

TEST(FlowPrograms, MovemSaveAndRestoreResumesAtEveryTransfer) {
    const uint32_t values[15] = {0x01010101, 0x82020202, 0x03030303, 0x84040404, 0x05050505,
                                 0x86060606, 0x07070707, 0x88080808, 0x09090909, 0x8a0a0a0a,
                                 0x0b0b0b0b, 0x8c0c0c0c, 0x0d0d0d0d, 0x8e0e0e0e, 0x0f0f0f0f};
    for (const slicing& how : splits) {
        bench b;
        ASSERT_TRUE(load(b, "flow_movem"));
        // Which loop labels each MOVEM state was split at.
        std::map<uint16_t, std::multiset<uint16_t>> splits_in;
        run_program(b, 3000, how, [&](const m68000_device& c, bool accessed) {
            if (c.substate && accessed) splits_in[c.state].insert(c.substate);
        });
        for (uint32_t i = 0; i < 15; i++)
            EXPECT_EQ(peek_long(b, 0x2000 + 4 * i), values[i]) << "register " << i << " in slices of " << how.slice;
        // The pushed block, A6 at the top down to D0 at the bottom.
        // (A6's slot at the top is overwritten by the word pushes that follow.)
        for (uint32_t i = 0; i < 14; i++) EXPECT_EQ(peek_long(b, 0x8000 - 60 + 4 * i), values[i]) << i;
        EXPECT_EQ(peek_long(b, 0x2040), 0xFFFF8001u);
        EXPECT_EQ(peek_long(b, 0x2044), 0x00007FFFu);
        EXPECT_EQ(peek_long(b, 0x2048), 0xFFFFFFFFu);
        EXPECT_EQ(peek_long(b, 0x204C), 0x00000000u);
        const uint32_t a0 = peek_long(b, 0x2050);  // behind the four words
        EXPECT_EQ(b.peek_word(a0 - 8), 0x8001);
        EXPECT_EQ(b.peek_word(a0 - 6), 0x7FFF);
        EXPECT_EQ(peek_long(b, 0x2060), 0x80017FFFu) << "two words pushed, D0's at the lower address";
        EXPECT_EQ(peek_long(b, 0x2064), 0x8000u);
        if (how.slice == 1) {
            // One cycle a slice splits at every transfer: 30 of the save's loop
            // (labels 4, 6) and 30 of the restore's (6, 8), plus its first read (4).
            const std::multiset<uint16_t>& save = splits_in[state_movem_l_list_predec];
            EXPECT_EQ(save.count(4), 15u);
            EXPECT_EQ(save.count(6), 15u);
            const std::multiset<uint16_t>& restore = splits_in[state_movem_l_postinc_list];
            EXPECT_EQ(restore.count(4), 2u) << "the first data read, of this MOVEM and the one at the end";
            EXPECT_EQ(restore.count(6), 15u + 1u);
            EXPECT_EQ(restore.count(8), 15u + 1u);
        }
    }
}

TEST(FlowPrograms, ChkTrapsExactlyOutOfRange) {
    for (const slicing& how : splits) {
        bench b;
        ASSERT_TRUE(load(b, "flow_chk"));
        run_program(b, 3000, how);
        EXPECT_EQ(peek_long(b, 0x1FF0), 4u) << "traps in slices of " << how.slice;
        for (uint32_t i = 0; i < 4; i++)
            EXPECT_EQ(peek_long(b, 0x2000 + 4 * i), peek_long(b, 0x300 + 4 * i)) << "stacked PC of trap " << i;
        EXPECT_EQ(b.cpu->regs[16], 0x8000u) << "every trap returned";
    }
}

TEST(FlowPrograms, StopWaitsForTheLevel6Interrupt) {
    for (const slicing& how : splits) {
        bench b;
        ASSERT_TRUE(load(b, "flow_stop"));
        b.poke_word(0xFFFFFC, 0x0040);  // the acknowledge of level 6 answers vector 0x40
        run_program(b, 400, how);
        ASSERT_EQ(b.cpu->state, state_stop_imm) << "waiting in slices of " << how.slice;
        const size_t quiet = b.log.size();
        run_program(b, 400, how);
        EXPECT_EQ(b.log.size(), quiet) << "STOP makes no bus access while it waits";
        EXPECT_EQ(peek_long(b, 0x2010), 0u);

        // The line is held, as the DUART's is: the acknowledge releases it through the
        // execution record.
        mv::exec_iface record;
        record.hook_data = &b;
        record.set_line_hook = [](void* d, int32_t line, int32_t value) {
            static_cast<bench*>(d)->cpu->set_input_line(line, value);
        };
        record.lines[6].state = mv::line_hold;
        b.cpu->execute_record = b.spare->execute_record = &record;
        b.cpu->set_input_line(6, 1);
        run_program(b, 600, how);
        b.cpu->execute_record = b.spare->execute_record = nullptr;
        size_t acknowledges = 0;
        for (size_t k = quiet; k < b.log.size(); k++)
            acknowledges += b.log[k].address == 0x01FFFFFC && b.log[k].status == 0x1B && b.log[k].lanes == 0xFFFF;
        EXPECT_EQ(acknowledges, 1u);
        EXPECT_EQ(b.cpu->input_lines, 0u) << "released by the acknowledge";
        EXPECT_EQ(peek_long(b, 0x2000), 0x2000u) << "stacked SR: STOP's immediate";
        EXPECT_EQ(peek_long(b, 0x2004), peek_long(b, 0x300)) << "stacked PC: the instruction after STOP";
        EXPECT_EQ(peek_long(b, 0x2008), 1u) << "one interrupt";
        EXPECT_EQ(peek_long(b, 0x2010), 0x66u) << "the program went on after STOP";
    }
}
