// MOVEM: register order both ways, the word order of long registers, A7 as the
// active stack pointer in the list and as the base, sign extension of word loads,
// the write-back of (An)+ and -(An) against An in the list, the extra read of the
// loads, empty masks, PC-relative reads through the program space, odd addresses.
#include <gtest/gtest.h>

#include "flow_bench.h"

using namespace m68k_bench;

namespace {

struct transfer {
    bool write;
    uint32_t address;
    uint16_t data;
    bool operator==(const transfer&) const = default;
};
std::vector<transfer> data_of(flow_bench& f) {
    std::vector<transfer> v;
    for (const bus_access& x : f.data_accesses()) v.push_back({x.write, x.address & 0xFFFFFF, x.data});
    return v;
}

}  // namespace

TEST(FlowMovem, StoresInRegisterOrderAndWordOrder) {
    struct row {
        const char* what;
        std::vector<uint16_t> words;
        std::vector<transfer> writes;
        int cycles;
        uint32_t a1_after;
    };
    // D0 = 0x11112222, D1 = 0x33334444, SSP = 0x00FF0000, A1 = 0x3100.
    const row rows[] = {
        {"MOVEM.W #0x8001,(A1): D0, then SP", {0x4891, 0x8001}, {{true, 0x3100, 0x2222}, {true, 0x3102, 0x0000}}, 16,
         0x3100},
        {"MOVEM.W #0x8001,-(A1): SP first, downwards", {0x48A1, 0x8001},
         {{true, 0x30FE, 0x0000}, {true, 0x30FC, 0x2222}}, 16, 0x30FC},
        {"MOVEM.L #0x0001,-(A1): A7 (SSP), low word first", {0x48E1, 0x0001},
         {{true, 0x30FE, 0x0000}, {true, 0x30FC, 0x00FF}}, 16, 0x30FC},
        {"MOVEM.L #0x0040,-(A1): A1 stored as it was", {0x48E1, 0x0040},
         {{true, 0x30FE, 0x3100}, {true, 0x30FC, 0x0000}}, 16, 0x30FC},
        {"MOVEM.L #0x8000,(A1): SSP high word first", {0x48D1, 0x8000},
         {{true, 0x3100, 0x00FF}, {true, 0x3102, 0x0000}}, 16, 0x3100},
        {"MOVEM.L #0x8003,(A1): D0, D1, SP", {0x48D1, 0x8003},
         {{true, 0x3100, 0x1111}, {true, 0x3102, 0x2222}, {true, 0x3104, 0x3333}, {true, 0x3106, 0x4444},
          {true, 0x3108, 0x00FF}, {true, 0x310A, 0x0000}},
         32, 0x3100},
        {"MOVEM.L #0xC000,-(A1): D0, then D1 below it", {0x48E1, 0xC000},
         {{true, 0x30FE, 0x4444}, {true, 0x30FC, 0x3333}, {true, 0x30FA, 0x2222}, {true, 0x30F8, 0x1111}}, 24,
         0x30F8},
        {"MOVEM.W #0,(A1): no data transfer", {0x4891, 0x0000}, {}, 8, 0x3100},
        {"MOVEM.L #0x0003,(0x8100).W: the bus sees 0xFF8100", {0x48F8, 0x0003, 0x8100},
         {{true, 0xFF8100, 0x1111}, {true, 0xFF8102, 0x2222}, {true, 0xFF8104, 0x3333}, {true, 0xFF8106, 0x4444}},
         28, 0x3100},
    };
    flow_bench f;
    for (const row& r : rows) {
        f.place(r.words);
        f.d(0) = 0x11112222;
        f.d(1) = 0x33334444;
        f.cpu().regs[16] = 0x00FF0000;
        EXPECT_EQ(f.run().cycles, r.cycles) << r.what;
        EXPECT_EQ(data_of(f), r.writes) << r.what;
        EXPECT_EQ(f.a(1), r.a1_after) << r.what;
        EXPECT_EQ(f.next_pc(), 0x1000 + 2 * uint32_t(r.words.size())) << r.what;
    }
}

TEST(FlowMovem, LoadsSignExtendWordsAndReadOneWordMore) {
    flow_bench f;
    // MOVEM.W (A1),#0x0001 with 0xA000 at A1: D0 = 0xFFFFA000, A1 + 2 read as well.
    f.place({0x4C91, 0x0001});
    f.b.poke_word(0x3100, 0xA000);
    EXPECT_EQ(f.run().cycles, 16);
    EXPECT_EQ(f.d(0), 0xFFFFA000u);
    EXPECT_EQ(data_of(f), (std::vector<transfer>{{false, 0x3100, 0xA000}, {false, 0x3102, 0x0000}}));

    // MOVEM.W (A1)+,#0x0200 (A1 in the list): A1 ends at A1 + 2.
    f.place({0x4C99, 0x0200});
    f.b.poke_word(0x3100, 0x8123);
    f.run();
    EXPECT_EQ(f.a(1), 0x3102u);
    // MOVEM.W (A1),#0x0200: A1 takes the loaded word, sign-extended.
    f.place({0x4C91, 0x0200});
    f.b.poke_word(0x3100, 0x8123);
    f.run();
    EXPECT_EQ(f.a(1), 0xFFFF8123u);

    // MOVEM.L (A1)+,#0x0001 with 0xA000, 0xA001: D0 = 0xA000A001, A1 + 4 read too.
    f.place({0x4CD9, 0x0001});
    f.b.poke_long(0x3100, 0xA000A001);
    EXPECT_EQ(f.run().cycles, 20);
    EXPECT_EQ(f.d(0), 0xA000A001u);
    EXPECT_EQ(f.a(1), 0x3104u);
    EXPECT_EQ(data_of(f).size(), 3u);
    EXPECT_EQ(data_of(f).back().address, 0x3104u);

    // MOVEM.L (A7)+,#0x8000: A7 loaded, then replaced by the write-back.
    f.place({0x4CDF, 0x8000});
    f.b.poke_long(0x5000, 0x12345678);
    f.run();
    EXPECT_EQ(f.cpu().regs[16], 0x5004u);

    // MOVEM.L (d16,A1),#0x0200 (A1 in the list): A1 takes the loaded value.
    f.place({0x4CE9, 0x0200, 0x0010});
    f.b.poke_long(0x3110, 0x00ABCDEF);
    f.run();
    EXPECT_EQ(f.a(1), 0x00ABCDEFu);

    // Loads of all sixteen registers, word size, sign-extended into data and address
    // registers alike; A7 is the active stack pointer.
    f.place({0x4CB8, 0xFFFF, 0x2000});
    for (uint32_t i = 0; i < 16; i++) f.b.poke_word(0x2000 + 2 * i, uint16_t(0x7FF0 + 0x1000 * i));
    EXPECT_EQ(f.run().cycles, 16 + 4 * 16);
    const auto extended = [](uint32_t i) {
        const uint16_t w = uint16_t(0x7FF0 + 0x1000 * i);
        return (w & 0x8000) ? 0xFFFF0000u | w : uint32_t(w);
    };
    for (uint32_t i = 0; i < 15; i++) EXPECT_EQ(f.cpu().regs[i], extended(i)) << i;
    EXPECT_EQ(f.cpu().regs[16], extended(15));
    EXPECT_EQ(f.cpu().regs[15], 0x4000u);

    // An empty mask still reads the word at the address: 12 cycles.
    f.place({0x4C91, 0x0000});
    EXPECT_EQ(f.run().cycles, 12);
    EXPECT_EQ(data_of(f), (std::vector<transfer>{{false, 0x3100, 0x0000}}));
}

TEST(FlowMovem, PcRelativeLoadsReadThroughTheProgramSpace) {
    flow_bench f;
    f.place({0x4CBA, 0x0003, 0x0100});  // MOVEM.W (0x100,PC),D0-D1: base X + 4
    f.b.poke_word(0x1104, 0x1234);
    f.b.poke_word(0x1106, 0x8765);
    EXPECT_EQ(f.run().cycles, 24);
    EXPECT_EQ(f.d(0), 0x1234u);
    EXPECT_EQ(f.d(1), 0xFFFF8765u);
    std::vector<uint32_t> reads;
    for (const bus_access& x : f.b.log) {
        EXPECT_EQ(x.status, 0x12);
        reads.push_back(x.address);
    }
    EXPECT_EQ(reads, (std::vector<uint32_t>{0x1004, 0x1006, 0x1104, 0x1106, 0x1108, 0x1008}));

    f.place({0x4CFB, 0x0001, 0x1004});  // MOVEM.L (4,PC,D1.W),D0 with D1 = 2: base X + 4
    f.d(1) = 2;
    f.b.poke_long(0x100A, 0xCAFEF00D);
    f.run();
    EXPECT_EQ(f.d(0), 0xCAFEF00Du);
}

TEST(FlowMovem, IndexedFormsAndTheirLatches) {
    flow_bench f;
    // Registers to memory: the brief extension word step leaves d8 in the ALU.
    f.place({0x48F0, 0x0001, 0x1080});  // MOVEM.L D0,(-128,A0,D1.W)
    f.d(0) = 0x01020304;
    f.d(1) = 0x100;
    EXPECT_EQ(f.run().cycles, 14 + 8);
    EXPECT_EQ(f.peek_long(0x3000 + 0x100 - 0x80), 0x01020304u);
    EXPECT_EQ(f.cpu().alu_result, 0xFF80);
    EXPECT_EQ(f.cpu().alu_flags, flag_n);
    // Memory to registers: the extension word itself, with X from sr.
    f.place({0x4CF0, 0x0001, 0x1000});  // MOVEM.L (0,A0,D1.W),D0
    f.cpu().sr = 0x2710;
    f.run();
    EXPECT_EQ(f.cpu().alu_result, 0x1000);
    EXPECT_EQ(f.cpu().alu_flags, flag_x);
    EXPECT_EQ(f.cpu().sr, 0x2710) << "MOVEM changes no flag";
}

TEST(FlowMovem, OddAddressFaultsAtTheFirstDataAccessWithNothingChanged) {
    flow_bench f;
    // Registers to memory: the first write is made at the even address below.
    f.place({0x48D1, 0x0003});  // MOVEM.L D0-D1,(A1)
    f.a(1) = 0x3101;
    f.d(0) = 0xAAAABBBB;
    f.run();
    ASSERT_FALSE(f.b.log.empty());
    EXPECT_TRUE(f.b.log[1].faulting);
    EXPECT_EQ(f.b.peek_word(0x3100), 0xAAAA);
    EXPECT_EQ(f.b.peek_word(0x5000 - 10), 0x3101) << "the fault address";
    EXPECT_EQ(f.b.peek_word(0x5000 - 2), 0x1006) << "pc: the next opcode + 2";
    // Memory to registers, (An)+: no register loaded, An not written back.
    f.place({0x4CD9, 0x0003});  // MOVEM.L (A1)+,D0-D1
    f.a(1) = 0x3101;
    f.d(0) = 0x55555555;
    f.run();
    EXPECT_EQ(f.d(0), 0x55555555u);
    EXPECT_EQ(f.a(1), 0x3101u);
    // -(An): the first write is at An - 2.
    f.place({0x48E1, 0x8000});
    f.a(1) = 0x3101;
    f.run();
    EXPECT_EQ(f.b.log[1].address & 0xFFFFFF, 0x30FEu);
    EXPECT_TRUE(f.b.log[1].faulting);
    EXPECT_EQ(f.a(1), 0x3101u);
}

TEST(FlowMovem, FormsWithoutADecodeRowAreIllegal) {
    flow_bench f;
    for (uint16_t op : {0x4898, 0x48D8, 0x4CA0, 0x4CE0, 0x48BA, 0x48FB, 0x48BB, 0x48FA, 0x4CBC, 0x4CFC})
        EXPECT_EQ(f.cpu().decode_table[op], state_illegal) << std::hex << op;
}
