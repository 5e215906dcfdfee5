// MOVEM, MOVEP, CLR, LEA, PEA, EXG and SWAP: register-list order both ways,
// the stored and written-back base register, bus order of the word pairs and
// the peripheral byte lanes, costs, and an assembled program.
#include "cpu/m68ec020/m68ec020_rows.h"
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using u32 = std::uint32_t;

// Instructions are placed here, so the word after the opcode is at 0x1002 and the next one at
// 0x1004. The PC-relative expectations below count from those two addresses.
constexpr u32 code = 0x1000;

// Word i goes to code + 2 * i, so three words fill 0x1000 to 0x1005. A second call on the same
// bench overwrites the earlier instruction.
void place_words(m68ec020_bench& b, const std::vector<u32>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) b.poke16(code + 2 * static_cast<u32>(i), words[i]);
}

// The bus records of one write as the bench logs them.
bench_access word_write(u32 a, u32 v) {
    // A record holds the long-aligned address, the mask of the byte lanes used and the value
    // shifted into them. Bit 1 of the address picks the half: word_write(0x3FFE, 0x4000) gives
    // address 0x3FFC, mask 0x0000FFFF, value 0x00004000. The address must be even, since bit 0 is
    // dropped.
    return (a & 2) ? bench_access{'w', a & ~3u, 0x0000FFFF, v & 0xFFFF}
                   : bench_access{'w', a & ~3u, 0xFFFF0000, (v & 0xFFFF) << 16};
}
// The lowest address of a long uses the top lane, as the bus is big-endian. For byte_write(0x3001,
// 0x33) k is 1, so the record is address 0x3000, mask 0x00FF0000, value 0x00330000.
bench_access byte_write(u32 a, u32 v) {
    const u32 k = a & 3;
    return {'w', a & ~3u, 0xFF000000u >> (8 * k), (v & 0xFF) << (24 - 8 * k)};
}
// Drops the 'f' records and keeps the others in bus order, reads as well as writes. Comparing the
// result with a list of writes therefore also fails on an unexpected read.
std::vector<bench_access> data_accesses(const m68ec020_bench& b) {
    std::vector<bench_access> out;
    for (const bench_access& x : b.log)
        if (x.kind != 'f') out.push_back(x);
    return out;
}

// Registers 0-15 preset to 0x0n0n0n0n-like values so every stored word names
// its register.
void preset_registers(m68ec020_bench& b) {
    // Stops at A6 so that A7 keeps the stack address given to start_at. D0 becomes 0x01000100, D1
    // 0x02010201 and A6 0x0F0E0F0E.
    for (u32 i = 0; i < 15; ++i) b.cpu.regs[i] = 0x01000100u * (i + 1) + 0x00010001u * i;
}

// Predecrement stores run from A7 down to D0, and each long goes out as two word writes with the
// low word first, so the bus addresses fall steadily from 0x7FFE to 0x7FC0.
TEST(m68ec020_movem, full_list_to_predecrement_stores_a7_first_as_two_words) {
    m68ec020_bench b;
    place_words(b, {0x48E7, 0xFFFF});  // MOVEM.L D0-D7/A0-A7,-(A7)
    b.start_at(code, 0x2700, 0x8000);
    preset_registers(b);
    u32 before[16];
    // The snapshot is taken before the step because the instruction changes A7 while A7 is also in
    // the list; the old value is the one that must reach memory.
    for (int i = 0; i < 16; ++i) before[i] = b.cpu.regs[i];
    b.logging = true;
    // Base cost 4 plus 4 for each of the 16 registers, 68 in all.
    EXPECT_EQ(b.step(), 4 + 16 * 4);
    std::vector<bench_access> expected;
    u32 a = 0x8000;
    for (int r = 15; r >= 0; --r) {
        // First round: a becomes 0x7FFC, the low word of A7 is expected at 0x7FFE and then its
        // high word at 0x7FFC.
        a -= 4;
        expected.push_back(word_write(a + 2, before[r]));
        expected.push_back(word_write(a, before[r] >> 16));
    }
    EXPECT_EQ(data_accesses(b), expected);
    EXPECT_EQ(b.peek32(0x7FFC), 0x8000u) << "A7 stored with its value from before";
    EXPECT_EQ(b.peek32(0x8000 - 64), before[0]) << "D0 at the lowest address";
    EXPECT_EQ(b.cpu.regs[15], 0x8000u - 64);
    // A7 is left out, as it has just been checked against its lowered value.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(b.cpu.regs[i], before[i]);
}

// One MOVEM instruction with its outcome. The words are the opcode, the register mask and then any
// extension words; the mask must stay second because the test reads words[1] to detect an empty
// list.
struct movem_case {
    const char* what;
    std::vector<u32> words;
    // Written as base + 4 per listed register, the same for word and long transfers; an empty list
    // costs the base alone.
    int cycles;
    // memory preset (address, word) and expectations
    std::vector<std::pair<u32, u32>> memory_words;
    // Register numbers are 0-7 for D0-D7 and 8-15 for A0-A7.
    std::vector<std::pair<int, u32>> regs_after;
    std::vector<std::pair<u32, u32>> words_after;
};

// Registers start as: D0 0x00001234, D3 0x33333333, A0 0x3000, A1 0x4000,
// A2 0x5000, A7 0x8000; memory is zero except the listed words.
TEST(m68ec020_movem, lists_modes_and_written_back_registers) {
    // The mask is reversed for -(An): bit 15 is D0 and bit 0 is A7, so 0x8040 means D0/A1. In the
    // other modes bit 0 is D0 and bit 15 is A7, so 0x0101 means D0/A0. In the (a0)+,d0/a0 case the
    // 0x7777 loaded into A0 is lost to the written-back 0x3004.
    const movem_case cases[] = {
        {"movem.w d0/a1,-(a1) stores the old a1", {0x48A1, 0x8040}, 4 + 8, {},
         {{9, 0x3FFC}}, {{0x3FFE, 0x4000}, {0x3FFC, 0x1234}}},
        {"movem.w a1/a2,-(a1): a1 keeps its old value after a2 is stored", {0x48A1, 0x0060}, 4 + 8, {},
         {{9, 0x3FFC}}, {{0x3FFE, 0x5000}, {0x3FFC, 0x4000}}},
        {"movem.w (a0)+,d0/a0: a0 written back last", {0x4C98, 0x0101}, 8 + 8, {{0x3000, 0x8001}, {0x3002, 0x7777}},
         {{0, 0xFFFF8001}, {8, 0x3004}}, {}},
        {"movem.w (a0),a0 keeps the loaded word", {0x4C90, 0x0100}, 12 + 4, {{0x3000, 0x9000}},
         {{8, 0xFFFF9000}}, {}},
        {"movem.w (a2),d3 sign-extends into a data register", {0x4C92, 0x0008}, 12 + 4, {{0x5000, 0x8001}},
         {{3, 0xFFFF8001}}, {}},
        {"movem.l d0/d3,(a0) ascending", {0x48D0, 0x0009}, 8 + 8, {},
         {{8, 0x3000}}, {{0x3000, 0x0000}, {0x3002, 0x1234}, {0x3004, 0x3333}, {0x3006, 0x3333}}},
        {"movem.w d0/a2,(8,a0)", {0x48A8, 0x0401, 0x0008}, 9 + 8, {},
         {{8, 0x3000}}, {{0x3008, 0x1234}, {0x300A, 0x5000}}},
        {"movem.l (a0)+,d1/a3", {0x4CD8, 0x0802}, 8 + 8, {{0x3000, 0xAAAA}, {0x3002, 0xBBBB}, {0x3004, 0xCCCC}, {0x3006, 0xDDDD}},
         {{1, 0xAAAABBBB}, {11, 0xCCCCDDDD}, {8, 0x3008}}, {}},
        {"movem.l (0x3000).w,d5", {0x4CF8, 0x0020, 0x3000}, 12 + 4, {{0x3000, 0x0102}, {0x3002, 0x0304}},
         {{5, 0x01020304}}, {}},
        {"movem.l d3,(0x00013000).l", {0x48F9, 0x0008, 0x0001, 0x3000}, 8 + 4, {},
         {}, {{0x13000, 0x3333}, {0x13002, 0x3333}}},
        {"movem.l empty list,-(a1)", {0x48E1, 0x0000}, 4, {}, {{9, 0x4000}}, {}},
        {"movem.l (a0)+,empty list", {0x4CD8, 0x0000}, 8, {}, {{8, 0x3000}}, {}},
    };
    for (const movem_case& t : cases) {
        SCOPED_TRACE(t.what);
        // A new bench for each case keeps registers and memory of one case from reaching the next.
        m68ec020_bench b;
        place_words(b, t.words);
        for (const auto& [a, w] : t.memory_words) b.poke16(a, w);
        b.start_at(code, 0x2700, 0x8000);
        b.cpu.regs[0] = 0x00001234;
        b.cpu.regs[3] = 0x33333333;
        b.cpu.regs[8] = 0x3000;
        b.cpu.regs[9] = 0x4000;
        b.cpu.regs[10] = 0x5000;
        b.logging = true;
        EXPECT_EQ(b.step(), t.cycles);
        // The PC must have passed the mask and the extension words too: four words end at 0x1008.
        EXPECT_EQ(b.cpu.pc, code + 2 * static_cast<u32>(t.words.size()));
        for (const auto& [r, v] : t.regs_after) EXPECT_EQ(b.cpu.regs[r], v) << "register " << r;
        for (const auto& [a, w] : t.words_after) EXPECT_EQ(b.peek16(a), w) << std::hex << a;
        if (t.words[1] == 0) {
            EXPECT_TRUE(data_accesses(b).empty()) << "an empty list touches no memory";
        }
    }
}

// Operands addressed through the PC are fetched from program space, so they are logged as 'f' and
// data_accesses must come back empty.
TEST(m68ec020_movem, pc_relative_lists_read_program_space) {
    m68ec020_bench b;
    // MOVEM.L (d16,PC),D0/D1: the base is the displacement word's address,
    // after the mask; the operand starts at an odd address.
    place_words(b, {0x4CFA, 0x0003, 0x00FF});
    // The displacement word is at 0x1004, so the operand starts at 0x1004 + 0xFF = 0x1103, the
    // second byte of the first word placed here.
    b.place(0x1102, {0x1122, 0x3344, 0x5566, 0x7788, 0x99AA});  // 0x1103 on: 22 33 44 55 66 77 88 99
    b.start_at(code);
    b.logging = true;
    EXPECT_EQ(b.step(), 9 + 8);
    EXPECT_EQ(b.cpu.regs[0], 0x22334455u);
    EXPECT_EQ(b.cpu.regs[1], 0x66778899u);
    EXPECT_TRUE(data_accesses(b).empty());

    // MOVEM.W (d8,PC,D2.W),D4 at an odd address: the two bytes there, sign-extended.
    place_words(b, {0x4CBB, 0x0010, 0x2000});
    // The second instruction replaces the first at the same address and reads the operand bytes
    // still in memory from above.
    b.start_at(code);
    b.cpu.regs[2] = 0x1103 - 0x1004;  // index from the extension word's address
    EXPECT_EQ(b.step(), 11 + 4);
    // The word 0x2233 has its top bit clear, so the sign extension fills the upper half with
    // zeros.
    EXPECT_EQ(b.cpu.regs[4], 0x00002233u);
}

// One MOVEP between D1 and memory at A0 plus displacement. The displacement is the raw extension
// word, so -2 is written 0xFFFE. For stores d1_before and d1_after are equal.
struct movep_case {
    const char* what;
    u32 opcode;
    u32 displacement;
    int cycles;
    u32 d1_before, d1_after;
    std::vector<bench_access> accesses;
};

// A0 = 0x3000; memory from 0x3000: AA 01 BB 02 CC 03 DD 04 EE.
TEST(m68ec020_movep, byte_lanes_in_ascending_order) {
    // The most significant byte moves first and the address steps by 2, so an even start uses only
    // even addresses and an odd start only odd ones. For (2,a0) the bytes at 0x3002, 0x3004,
    // 0x3006 and 0x3008 are BB, CC, DD and EE, spread over three longs. Each byte is a bus access
    // of its own.
    const movep_case cases[] = {
        {"movep.l d1,(0,a0)", 0x03C8, 0, 17, 0x11223344, 0x11223344,
         {byte_write(0x3000, 0x11), byte_write(0x3002, 0x22), byte_write(0x3004, 0x33), byte_write(0x3006, 0x44)}},
        {"movep.w d1,(1,a0)", 0x0388, 1, 11, 0x11223344, 0x11223344, {byte_write(0x3001, 0x33), byte_write(0x3003, 0x44)}},
        {"movep.w (0,a0),d1 keeps the upper word", 0x0308, 0, 12, 0x11223344, 0x1122AABB,
         {{'r', 0x3000, 0xFF000000, 0xAA000000}, {'r', 0x3000, 0x0000FF00, 0x0000BB00}}},
        {"movep.l (2,a0),d1", 0x0348, 2, 18, 0x11223344, 0xBBCCDDEE,
         {{'r', 0x3000, 0x0000FF00, 0x0000BB00},
          {'r', 0x3004, 0xFF000000, 0xCC000000},
          {'r', 0x3004, 0x0000FF00, 0x0000DD00},
          {'r', 0x3008, 0xFF000000, 0xEE000000}}},
        {"movep.w d1,(-2,a0) negative displacement", 0x0388, 0xFFFE, 11, 0x11223344, 0x11223344,
         {byte_write(0x2FFE, 0x33), byte_write(0x3000, 0x44)}},
    };
    for (const movep_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        place_words(b, {t.opcode, t.displacement});
        b.place(0x3000, {0xAA01, 0xBB02, 0xCC03, 0xDD04, 0xEE05});
        b.start_at(code);
        b.cpu.regs[1] = t.d1_before;
        b.cpu.regs[8] = 0x3000;
        // X, Z and C are set, N and V clear, so a change in either direction shows.
        b.cpu.set_ccr(0x15);
        b.logging = true;
        EXPECT_EQ(b.step(), t.cycles);
        EXPECT_EQ(b.cpu.regs[1], t.d1_after);
        EXPECT_EQ(data_accesses(b), t.accesses);
        EXPECT_EQ(b.cpu.get_ccr(), 0x15u) << "MOVEP changes no flag";
        EXPECT_EQ(b.cpu.pc, code + 4);
    }
    // The bytes in between stay as they were.
    m68ec020_bench b;
    // A long store from 0x3000 replaces AA, BB, CC and DD, while 01, 02, 03 and 04 at the odd
    // addresses must survive.
    place_words(b, {0x03C8, 0x0000});
    b.place(0x3000, {0xAA01, 0xBB02, 0xCC03, 0xDD04});
    b.start_at(code);
    b.cpu.regs[1] = 0x11223344;
    b.cpu.regs[8] = 0x3000;
    b.step();
    EXPECT_EQ(b.peek32(0x3000), 0x11012202u);
    EXPECT_EQ(b.peek32(0x3004), 0x33034404u);
}

// For memory operands reg is the address register, which shows the step of -(An) and (An)+; for
// CLR Dn it is the cleared register and accesses is empty.
struct clr_case {
    const char* what;
    std::vector<u32> words;
    int cycles;
    unsigned reg;          // register to look at
    u32 reg_before, reg_after;
    std::vector<bench_access> accesses;
};

TEST(m68ec020_clr, writes_zero_without_reading) {
    // A byte step on A7 is 2 so that the stack pointer stays even, against 1 on A0. A long clear
    // is a single record with all four lanes, unlike the word pairs of MOVEM.L.
    const clr_case cases[] = {
        {"clr.b d0 keeps bits 31-8", {0x4200}, 2, 0, 0x12345678, 0x12345600, {}},
        {"clr.w d0", {0x4240}, 2, 0, 0x12345678, 0x12340000, {}},
        {"clr.l d0", {0x4280}, 2, 0, 0x12345678, 0, {}},
        {"clr.b -(a7) steps by 2", {0x4227}, 9, 15, 0x3004, 0x3002, {byte_write(0x3002, 0)}},
        {"clr.b (a7)+ steps by 2", {0x421F}, 8, 15, 0x3004, 0x3006, {byte_write(0x3004, 0)}},
        {"clr.b (a0)+ steps by 1", {0x4218}, 8, 8, 0x3001, 0x3002, {byte_write(0x3001, 0)}},
        {"clr.w (a0): one word write", {0x4250}, 8, 8, 0x3000, 0x3000, {word_write(0x3000, 0)}},
        {"clr.l -(a0): one long write", {0x42A0}, 9, 8, 0x3008, 0x3004, {{'w', 0x3004, 0xFFFFFFFF, 0}}},
        {"clr.l (8,a0)", {0x42A8, 0x0008}, 9, 8, 0x3000, 0x3000, {{'w', 0x3008, 0xFFFFFFFF, 0}}},
        {"clr.w (2,a0,d1.w)", {0x4270, 0x1002}, 11, 8, 0x3000, 0x3000, {word_write(0x3002, 0)}},
        {"clr.b (0x3003).w", {0x4238, 0x3003}, 8, 8, 0x3000, 0x3000, {byte_write(0x3003, 0)}},
        {"clr.l (0x13000).l", {0x42B9, 0x0001, 0x3000}, 8, 8, 0x3000, 0x3000, {{'w', 0x13000, 0xFFFFFFFF, 0}}},
    };
    for (const clr_case& t : cases) {
        SCOPED_TRACE(t.what);
        // Both values have N, V and C set and Z clear, and they differ only in X. The expected
        // results are 0x04 and 0x14.
        for (unsigned ccr : {0x0Bu, 0x1Bu}) {
            m68ec020_bench b;
            place_words(b, t.words);
            b.start_at(code);
            b.cpu.regs[1] = 0;
            b.cpu.regs[t.reg] = t.reg_before;
            b.cpu.set_ccr(ccr);
            b.logging = true;
            EXPECT_EQ(b.step(), t.cycles);
            EXPECT_EQ(b.cpu.regs[t.reg], t.reg_after);
            EXPECT_EQ(data_accesses(b), t.accesses);
            EXPECT_EQ(b.cpu.get_ccr(), (ccr & 0x10) | 4) << "Z set, N V C clear, X kept";
        }
    }
}

struct address_case {
    const char* what;
    std::vector<u32> words;
    int cycles;
    unsigned reg;     // LEA: the loaded register; PEA: 15
    u32 expected;     // LEA: the register; PEA: the pushed long
};

// A0 = 0x3000, A3 = 0x4000, D1 = 0x10, A7 = 0x8000.
TEST(m68ec020_lea_pea, effective_addresses) {
    // The result is a full 32-bit address: (0x8000).w sign-extends to 0xFFFF8000. The scaled index
    // gives 0x3000 + 8 + 0x10 * 4 = 0x3048. When source and destination are the same register, the
    // old value is used: 0x3000 - 4 = 0x2FFC.
    const address_case lea_cases[] = {
        {"lea (a3),a5", {0x4BD3}, 6, 13, 0x4000},
        {"lea (-4,a0),a0", {0x41E8, 0xFFFC}, 7, 8, 0x2FFC},
        {"lea (8,a0,d1.l*4),a2", {0x45F0, 0x1C08}, 9, 10, 0x3048},
        {"lea (0x8000).w,a1", {0x43F8, 0x8000}, 6, 9, 0xFFFF8000},
        {"lea (0x123456).l,a1", {0x43F9, 0x0012, 0x3456}, 6, 9, 0x123456},
        {"lea (d16,pc),a0 counts from the displacement word", {0x41FA, 0x0100}, 7, 8, code + 2 + 0x100},
        {"lea (d8,pc,d1.w),a4", {0x49FB, 0x1004}, 9, 12, code + 2 + 0x10 + 4},
        {"lea (4,a7),a7", {0x4FEF, 0x0004}, 7, 15, 0x8004},
    };
    for (const address_case& t : lea_cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        place_words(b, t.words);
        b.start_at(code);
        b.cpu.regs[1] = 0x10;
        b.cpu.regs[8] = 0x3000;
        b.cpu.regs[11] = 0x4000;
        b.cpu.set_ccr(0x1F);
        b.logging = true;
        EXPECT_EQ(b.step(), t.cycles);
        EXPECT_EQ(b.cpu.regs[t.reg], t.expected);
        EXPECT_TRUE(data_accesses(b).empty()) << "no operand is read";
        EXPECT_EQ(b.cpu.get_ccr(), 0x1Fu);
    }
    // The address is worked out before A7 is lowered, so PEA (A7) pushes 0x8000 and not 0x7FFC.
    // Each mode costs 3 cycles more than the same mode in LEA. The low byte of 0x10FE is a
    // displacement of -2, giving 0x1002 + 0x10 - 2 = 0x1010.
    const address_case pea_cases[] = {
        {"pea (a7) pushes a7 from before", {0x4857}, 9, 15, 0x8000},
        {"pea (4,a7)", {0x486F, 0x0004}, 10, 15, 0x8004},
        {"pea (a3)", {0x4853}, 9, 15, 0x4000},
        {"pea (2,a0,d1.w)", {0x4870, 0x1002}, 12, 15, 0x3012},
        {"pea (0x7000).w", {0x4878, 0x7000}, 9, 15, 0x7000},
        {"pea (0x12345678).l", {0x4879, 0x1234, 0x5678}, 9, 15, 0x12345678},
        {"pea (d16,pc)", {0x487A, 0x0010}, 10, 15, code + 2 + 0x10},
        {"pea (d8,pc,d1.w)", {0x487B, 0x10FE}, 12, 15, code + 2 + 0x10 - 2},
    };
    for (const address_case& t : pea_cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        place_words(b, t.words);
        b.start_at(code, 0x2700, 0x8000);
        b.cpu.regs[1] = 0x10;
        b.cpu.regs[8] = 0x3000;
        b.cpu.regs[11] = 0x4000;
        b.logging = true;
        EXPECT_EQ(b.step(), t.cycles);
        EXPECT_EQ(b.cpu.regs[15], 0x7FFCu);
        // The push is one access with all four lanes, so a split into two words would fail here.
        const std::vector<bench_access> expected = {{'w', 0x7FFC, 0xFFFFFFFF, t.expected}};
        EXPECT_EQ(data_accesses(b), expected) << "one long write";
    }
}

// EXG must leave the flags alone, whereas SWAP sets N and Z from the 32-bit result, clears V and C
// and keeps X.
TEST(m68ec020_exg_swap, registers_and_flags) {
    struct exg_case {
        const char* what;
        u32 opcode;
        unsigned x, y;
    };
    const exg_case exg_cases[] = {
        {"exg d1,d2", 0xC342, 1, 2}, {"exg a1,a2", 0xC34A, 9, 10}, {"exg d1,a2", 0xC38A, 1, 10}, {"exg d7,a7", 0xCF8F, 7, 15},
    };
    for (const exg_case& t : exg_cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        b.place(code, {t.opcode});
        b.start_at(code);
        // Each register holds its own number, so a wrong partner or a third register being touched
        // can be told from the value.
        for (u32 i = 0; i < 16; ++i) b.cpu.regs[i] = 0xA0000000 + i;
        b.cpu.set_ccr(0x0A);
        EXPECT_EQ(b.step(), 2);
        for (u32 i = 0; i < 16; ++i) {
            // Register x must hold the preset of y and the reverse; the others keep their own. For
            // EXG D7,A7 register 7 ends as 0xA000000F.
            const u32 want = i == t.x ? 0xA0000000 + t.y : (i == t.y ? 0xA0000000 + t.x : 0xA0000000 + i);
            EXPECT_EQ(b.cpu.regs[i], want) << "register " << i;
        }
        EXPECT_EQ(b.cpu.get_ccr(), 0x0Au);
    }
    struct swap_case {
        u32 before, after;
        unsigned ccr_after;
    };
    // 0x00008000 becomes negative only after the halves change places, so N shows that the flags
    // come from the result and not from the operand.
    const swap_case swap_cases[] = {{0x00008000, 0x80000000, 0x18}, {0, 0, 0x14}, {0x12345678, 0x56781234, 0x10}};
    for (const swap_case& t : swap_cases) {
        SCOPED_TRACE(t.before);
        m68ec020_bench b;
        b.place(code, {0x4845});  // SWAP D5
        b.start_at(code);
        b.cpu.regs[5] = t.before;
        // X, V and C start set: X must survive and the other two must be cleared.
        b.cpu.set_ccr(0x13);
        EXPECT_EQ(b.step(), 4);
        EXPECT_EQ(b.cpu.regs[5], t.after);
        EXPECT_EQ(b.cpu.get_ccr(), t.ccr_after);
    }
}

TEST(m68ec020_movem, modes_without_a_row_are_illegal) {
    // MOVEM to (An)+, MOVEM from -(An), MOVEM from #imm, CLR of An, CLR to
    // PC-relative, LEA of Dn and An, LEA and PEA of (An)+.
    for (u32 opcode : {0x48D8u, 0x4CE0u, 0x4CFCu, 0x4248u, 0x427Au, 0x41C0u, 0x41C8u, 0x41D8u, 0x4858u, 0x4860u}) {
        SCOPED_TRACE(opcode);
        m68ec020_bench b;
        b.place(code, {opcode, 0xFFFF});
        // Vector 4 is the illegal-instruction exception; ending at 0x2000 shows that it was taken
        // through the table.
        b.set_vector(4, 0x2000);
        b.start_at(code);
        // The table lookup and the executed step are checked separately, so the opcode must both
        // map to the illegal row and behave like it.
        EXPECT_EQ(m68ec020_row_of(static_cast<std::uint16_t>(opcode)).name, "op_illegal");
        EXPECT_EQ(b.step(), 20);
        EXPECT_EQ(b.cpu.pc, 0x2000u);
    }
}

TEST(m68ec020_movem, program_with_lists_and_peripheral_moves) {
    m68ec020_bench b;
    ASSERT_TRUE(b.load_program("movem_lists"));
    b.boot();
    // A program that does not reach its end leaves incomplete results, so the test stops here
    // instead of comparing them.
    ASSERT_TRUE(b.run_to_end());
    EXPECT_EQ(b.peek8(0x2F00), 0x00u) << "the unexpected-exception handler did not run";
    struct result {
        u32 address;
        u32 value;
    };
    // Each entry is a long left in memory by the program. At 0x2020 the upper word 0x1000 is kept
    // and the lower word is made of the bytes 11 and 22 that MOVEP stored at 0x2040 and 0x2042. At
    // 0x2038 only the word at 0x203A is cleared, so the FFFF before it stays.
    const result results[] = {
        {0x2000, 0x2FF0},      // a1 after movem.l d0-d3,-(a1)
        {0x2FF0, 0x10000000},  // d0 at the lowest address
        {0x2FFC, 0x10000003},
        {0x2004, 0x10000000},  // d4-d7 loaded by movem.l (a1)+ and stored again
        {0x2010, 0x10000003},
        {0x2014, 0x3000},      // a1 written back by (a1)+
        {0x2018, 0xFFFF8001},  // movem.w words(pc),d0/a2
        {0x201C, 0x00007FFF},
        {0x2040, 0x11002200},  // movep.l d1,(0,a3): every other byte
        {0x2044, 0x33004400},
        {0x2020, 0x10001122},  // movep.w (0,a3),d2
        {0x2024, 0xCCDDAABB},  // swap
        {0x2028, 0x2040},      // exg d3,a3
        {0x202C, 0xCCDDAABB},
        {0x2030, 0x2010},      // lea (0x10,a0),a4
        {0x2034, 0x8004},      // pea (4,sp)
        {0x2038, 0xFFFF0000},  // clr.w (0x203a).w
        {0x203C, 0x00140000},  // ccr after clr: X kept, Z
        {0x20FC, 0x2100},      // movem.l d0/a6,-(a6) stores the old a6
        {0x20F8, 0xFFFF8001},
        {0x2050, 0x20F8},
    };
    for (const result& r : results) {
        SCOPED_TRACE(testing::Message() << std::hex << r.address);
        EXPECT_EQ(b.peek32(r.address), r.value);
    }
    EXPECT_EQ(b.peek32(0x2048), b.peek32(0x204C)) << "lea label(pc) is the label's address";
    // Two zeros would also pass the comparison above, so the address must be nonzero as well.
    EXPECT_NE(b.peek32(0x2048), 0u);
}

}  // namespace
