// LEA and PEA over the control modes and the brief extension word, SWAP and EXT,
// MOVEQ, LINK and UNLK, and MOVE to and from USP.
#include <gtest/gtest.h>

#include <functional>

#include "flow_bench.h"

using namespace m68k_bench;

TEST(FlowAddress, LeaFormsTheAddressOfEveryControlMode) {
    struct row {
        const char* what;
        std::vector<uint16_t> words;  // LEA <ea>,A2 at 0x1000 (or `pc`)
        std::function<void(flow_bench&)> setup;
        uint32_t want;
        uint32_t pc = 0x1000;
    };
    const row rows[] = {
        {"word index sign-extended", {0x45F0, 0x3004}, [](flow_bench& f) { f.d(3) = 0x4444FF80; },
         0x3000 + 4 - 0x80},
        {"long index, negative d8", {0x45F0, 0xB8FC}, [](flow_bench& f) { f.a(3) = 0x12345678; },
         0x3000 + 0x12345678 - 4},
        {"bits 8-10 are not looked at", {0x45F0, 0x3704}, [](flow_bench& f) { f.d(3) = 0x4444FF80; },
         0x3000 + 4 - 0x80},
        {"the upper half of a word index plays no part", {0x45F0, 0x3080},
         [](flow_bench& f) { f.d(3) = 0x1234FFFE; }, 0x3000 - 2 - 0x80},
        {"the whole of a long address index", {0x45F0, 0x9810}, [](flow_bench& f) { f.a(1) = 0x00020000; },
         0x3000 + 0x20000 + 0x10},
        {"index A7 in supervisor mode is SSP", {0x45F0, 0xF800}, [](flow_bench& f) { f.cpu().regs[16] = 0x9000; },
         0x3000 + 0x9000},
        {"index A7 in user mode is USP", {0x45F0, 0xF800},
         [](flow_bench& f) {
             f.cpu().sr = 0x0700;
             f.cpu().regs[15] = 0x7000;
         },
         0x3000 + 0x7000},
        {"base A7", {0x45EF, 0x0010}, nullptr, 0x5000 + 0x10},
        {"sums wrap in 32 bits", {0x45F0, 0x9880}, [](flow_bench& f) { f.a(1) = 0xFFFFF000; }, 0x3000 - 0x1000 - 0x80},
        {"(xxx).W sign-extends", {0x45F8, 0x8010}, nullptr, 0xFFFF8010},
        {"(xxx).L", {0x45F9, 0x0012, 0x3456}, nullptr, 0x00123456},
        {"(d16,A1)", {0x45E9, 0xFF00}, nullptr, 0x3100 - 0x100},
        {"(d16,PC): base X + 2", {0x45FA, 0x0100}, nullptr, 0x1102},
        {"(d8,PC,D0.W)", {0x45FB, 0x0006}, [](flow_bench& f) { f.d(0) = 0xFFFF0002; }, 0x200A, 0x2000},
        {"(An)", {0x45D1}, nullptr, 0x3100},
    };
    flow_bench f;
    for (const row& r : rows) {
        f.place(r.words, r.pc);
        if (r.setup) r.setup(f);
        const uint16_t sr = f.cpu().sr;
        f.run();
        EXPECT_EQ(f.a(2), r.want) << r.what;
        EXPECT_EQ(f.cpu().sr, sr) << r.what;
        EXPECT_EQ(f.data_accesses().size(), 0u) << r.what;
        EXPECT_EQ(f.next_pc(), r.pc + 2 * uint32_t(r.words.size())) << r.what;
    }
    // LEA to A7 writes the active stack pointer.
    f.place({0x4FF9, 0x0000, 0x6000});
    f.run();
    EXPECT_EQ(f.cpu().regs[16], 0x6000u);
    EXPECT_EQ(f.cpu().regs[15], 0x4000u);
}

TEST(FlowAddress, PeaPushesTheAddressHighWordFirst) {
    flow_bench f;
    // PEA (A7) in supervisor mode pushes the old SSP; USP is untouched.
    f.place({0x4857});
    EXPECT_EQ(f.run().cycles, 12);
    EXPECT_EQ(f.cpu().regs[16], 0x4FFCu);
    EXPECT_EQ(f.peek_long(0x4FFC), 0x5000u);
    EXPECT_EQ(f.cpu().regs[15], 0x4000u);
    std::vector<bus_access> w = f.data_accesses();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, 0x4FFCu);
    EXPECT_EQ(w[0].data, 0x0000);
    EXPECT_EQ(w[1].address, 0x4FFEu);
    EXPECT_EQ(w[1].data, 0x5000);

    // PEA (0x10,A4,D1.W) with A4 = 0x11110C1C, D1 = 0x0000FF00 and SP = 0x4000.
    f.place({0x4874, 0x1010});
    f.a(4) = 0x11110C1C;
    f.d(1) = 0x0000FF00;
    f.cpu().regs[16] = 0x4000;
    EXPECT_EQ(f.run().cycles, 20);
    w = f.data_accesses();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, 0x3FFCu);
    EXPECT_EQ(w[0].data, 0x1111);
    EXPECT_EQ(w[1].address, 0x3FFEu);
    EXPECT_EQ(w[1].data, 0x0B2C);
    EXPECT_EQ(f.cpu().regs[16], 0x3FFCu);

    // PEA (xxx).W pushes before its last fetch: the prefetch is the last access.
    f.place({0x4878, 0x8000});
    f.run();
    ASSERT_EQ(f.b.log.size(), 4u);
    EXPECT_EQ(f.b.log[3].status, 0x12);
    EXPECT_EQ(f.peek_long(0x4FFC), 0xFFFF8000u);

    // An odd stack pointer faults at the first push, SP already 4 lower; the frame
    // stacks the next opcode's address + 2.
    f.place({0x4868, 0x0010});  // PEA (16,A0)
    f.cpu().sr = 0x0700;
    f.cpu().regs[15] = 0x4001;
    f.run();
    EXPECT_EQ(f.cpu().regs[15], 0x3FFDu);
    EXPECT_EQ(f.b.peek_word(0x5000 - 2), 0x1006);
    EXPECT_EQ(f.b.peek_word(0x5000 - 10), 0x3FFD);
}

TEST(FlowAddress, SwapAndExtSetNAndZFromTheirResult) {
    struct row {
        uint16_t opcode;
        uint32_t before, after;
        uint16_t flags;  // N and Z
    };
    const row rows[] = {
        {0x4840, 0x4444FF80, 0xFF804444, 0x08}, {0x4840, 0x12340000, 0x00001234, 0x00},
        {0x4840, 0x00000000, 0x00000000, 0x04}, {0x4880, 0x2222007F, 0x2222007F, 0x00},
        {0x4880, 0x12345680, 0x1234FF80, 0x08}, {0x4880, 0x12340000, 0x12340000, 0x04},
        {0x4880, 0xFFFF0100, 0xFFFF0000, 0x04}, {0x48C0, 0x4444FF80, 0xFFFFFF80, 0x08},
        {0x48C0, 0x55550000, 0x00000000, 0x04}, {0x48C0, 0x80007FFF, 0x00007FFF, 0x00},
    };
    flow_bench f;
    for (const row& r : rows) {
        for (uint16_t sr : {uint16_t(0x2700), uint16_t(0x271F)}) {
            f.place({uint16_t(r.opcode | 5)});
            f.d(5) = r.before;
            f.cpu().sr = sr;
            EXPECT_EQ(f.run().cycles, 4);
            EXPECT_EQ(f.d(5), r.after) << std::hex << r.opcode << " " << r.before;
            EXPECT_EQ(f.cpu().sr, (sr & 0xFF10) | r.flags) << std::hex << r.opcode << " " << r.before;
        }
    }
    for (uint16_t op : {0x4848, 0x484F, 0x4888, 0x48C8, 0x49C0})
        EXPECT_EQ(f.cpu().decode_table[op], state_illegal) << std::hex << op;
}

TEST(FlowAddress, MoveqLoadsTheSignExtendedByte) {
    struct row {
        uint16_t opcode;
        uint32_t want;
        uint16_t flags;
    };
    const row rows[] = {{0x70FF, 0xFFFFFFFF, 0x08}, {0x7000, 0, 0x04}, {0x7E7F, 0x7F, 0x00}, {0x7280, 0xFFFFFF80, 0x08}};
    flow_bench f;
    for (const row& r : rows) {
        for (uint16_t sr : {uint16_t(0x2700), uint16_t(0x271F)}) {
            f.place({r.opcode});
            f.cpu().regs[(r.opcode >> 9) & 7] = 0x12345678;
            f.cpu().sr = sr;
            f.run();
            EXPECT_EQ(f.cpu().regs[(r.opcode >> 9) & 7], r.want) << std::hex << r.opcode;
            EXPECT_EQ(f.cpu().sr, (sr & 0xFF10) | r.flags) << std::hex << r.opcode;
        }
    }
    EXPECT_EQ(f.cpu().decode_table[0x7100], state_illegal);
}

TEST(FlowFrames, LinkAndUnlkBuildAndRemoveAFrame) {
    flow_bench f;
    // LINK A6,#-8 with SP = 0x1000 and A6 = 0x2000.
    f.place({0x4E56, 0xFFF8, 0x4E5E}, 0x0400);
    f.cpu().regs[16] = 0x1000;
    f.a(6) = 0x2000;
    EXPECT_EQ(f.run().cycles, 16);
    EXPECT_EQ(f.b.peek_word(0xFFC), 0x0000);
    EXPECT_EQ(f.b.peek_word(0xFFE), 0x2000);
    EXPECT_EQ(f.a(6), 0xFFCu);
    EXPECT_EQ(f.cpu().regs[16], 0xFF4u);
    // UNLK A6 then restores both.
    f.b.log.clear();
    f.cpu().alu_flags = f.cpu().sr & 0x1F;
    f.b.boundary_at(0x0404);
    EXPECT_EQ(f.b.run_instruction({}).cycles, 12);
    EXPECT_EQ(f.a(6), 0x2000u);
    EXPECT_EQ(f.cpu().regs[16], 0x1000u);

    // LINK A7,#0 pushes the old SP and leaves SP at the frame.
    f.place({0x4E57, 0x0000});
    f.cpu().regs[16] = 0x1000;
    f.run();
    EXPECT_EQ(f.peek_long(0xFFC), 0x1000u);
    EXPECT_EQ(f.cpu().regs[16], 0xFFCu);

    // UNLK A7 loads A7 with the long word at the old A7.
    f.place({0x4E5F});
    f.b.poke_long(0x5000, 0x00012344);
    f.run();
    EXPECT_EQ(f.cpu().regs[16], 0x00012344u);

    // LINK with an odd stack pointer faults at its first push: the next opcode has
    // been read, An already holds S - 4.
    f.place({0x4E56, 0x0000});
    f.cpu().sr = 0x0700;
    f.cpu().regs[15] = 0x4001;
    f.run();
    EXPECT_EQ(f.cpu().regs[8 + 6], 0x3FFDu);
    EXPECT_EQ(f.cpu().regs[15], 0x4001u);
    EXPECT_EQ(f.b.peek_word(0x5000 - 2), 0x1006) << "pc = X + 6";
}

TEST(FlowFrames, MoveUspIsPrivilegedAndUsesTheActiveA7) {
    flow_bench f;
    f.place({0x4E67});  // MOVE A7,USP in supervisor mode: SSP into USP
    f.cpu().regs[16] = 0x5678;
    EXPECT_EQ(f.run().cycles, 4);
    EXPECT_EQ(f.cpu().regs[15], 0x5678u);
    f.place({0x4E6F});  // MOVE USP,A7: SSP from USP, USP as it was
    f.cpu().regs[15] = 0x00ABCDEF;
    f.run();
    EXPECT_EQ(f.cpu().regs[16], 0x00ABCDEFu);
    EXPECT_EQ(f.cpu().regs[15], 0x00ABCDEFu);
    f.place({0x4E6B});  // MOVE USP,A3
    f.run();
    EXPECT_EQ(f.a(3), 0x4000u);
    // In user mode: the privilege violation, with nothing moved and no access of its own.
    f.place({0x4E63});
    f.cpu().sr = 0x0000;
    EXPECT_EQ(f.run().cycles, 34);
    EXPECT_EQ(f.cpu().regs[15], 0x4000u);
    ASSERT_FALSE(f.b.log.empty());
    EXPECT_EQ(f.b.log[0].status, 0x09);
    EXPECT_EQ(f.b.peek_word(0x5000 - 2), 0x1000) << "the frame stacks the MOVE USP";
}
