// The index extension word in its brief and full formats: displacements of each
// size and sign, word and long index registers and their scales, base and index
// suppressed, memory indirection pre- and post-indexed with outer displacements of
// each size and sign, the reserved I/IS value that still selects a path, the
// PC-relative forms, and the extra cost of every full-format word. Each row is one
// LEA, whose only effect is the address it forms and the pointer it may read.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using u32 = std::uint32_t;

constexpr u32 code = 0x1000;
constexpr u32 lea_a0_idx_a2 = 0x45F0;   // LEA (..,A0,..),A2
constexpr u32 lea_pc_idx_a2 = 0x45FB;   // LEA (..,PC,..),A2
constexpr int lea_idx_cycles = 9;       // LEA's base cost in both indexed modes
constexpr u32 base_a0 = 0x00040000;
constexpr u32 index_a3 = 0x0001FF00;    // word -0x100, long 0x1FF00
constexpr u32 extension_address = code + 2;

struct index_case {
    const char* what;
    bool pc_relative;
    std::vector<u32> words;  // the extension word, then its displacements in stream order
    u32 d1;                  // D1, the index register of most rows
    u32 pointer_at;          // address of the long a memory-indirect row reads (none: 0)
    u32 pointer;             // that long
    u32 ea;                  // the address LEA leaves in A2
    int extra;               // cycles on top of LEA's own
};

// Extension words: register in bits 15-12 (D1 0x1000, A3 0xB000), bit 11 long index,
// bits 10-9 scale, bit 8 full format, then base suppress (0x80), index suppress (0x40),
// base displacement size (0x10 null, 0x20 word, 0x30 long) and I/IS in bits 2-0.
const index_case cases[] = {
    // Brief format.
    {"brief: d8 -128", false, {0x1080}, 0x10, 0, 0, 0x3FF90, 0},
    {"brief: word index 0x8000 scaled by 4 adds -0x20000, d8 -2", false, {0x14FE}, 0x00018000, 0, 0, 0x1FFFE, 0},
    {"brief: long index -16 scaled by 8", false, {0x1E04}, 0xFFFFFFF0, 0, 0, 0x3FF84, 0},
    // Full format without indirection.
    {"full: word base displacement -0x134", false, {0x1120, 0xFECC}, 4, 0, 0, 0x3FED0, 2},
    {"full: word base displacement 0x8000 is -0x8000, index suppressed", false, {0x1160, 0x8000}, 0x1234, 0, 0,
     0x38000, 2},
    {"full: long base displacement -0x8CB0, word index scaled by 4", false, {0x1530, 0xFFFF, 0x7350}, 2, 0, 0,
     0x37358, 6},
    {"full: base suppressed, long base displacement", false, {0x11B0, 0x0001, 0x2340}, 0x10, 0, 0, 0x12350, 6},
    {"full: base and index suppressed, null displacement", false, {0x01D0}, 0x10, 0, 0, 0, 0},
    {"full: base and index suppressed, long displacement -4", false, {0x01F0, 0xFFFF, 0xFFFC}, 0x10, 0, 0,
     0xFFFFFFFC, 6},
    {"full: null displacement, long index -2", false, {0x1910}, 0xFFFFFFFE, 0, 0, 0x3FFFE, 0},
    {"full: word index -1 scaled by 8", false, {0x1720, 0x0010}, 0x0000FFFF, 0, 0, 0x40008, 2},
    {"full: A3 as a long index", false, {0xB920, 0x0100}, 0, 0, 0, 0x60000, 2},
    {"full: A3 as a word index is -0x100", false, {0xB120, 0x0100}, 0, 0, 0, 0x40000, 2},
    // Memory indirect.
    {"pre-indexed: word bd -0x10, word od -2", false, {0x1122, 0xFFF0, 0xFFFE}, 8, 0x3FFF8, 0x50000, 0x4FFFE, 9},
    {"post-indexed: word bd -0x10, word od -2", false, {0x1126, 0xFFF0, 0xFFFE}, 8, 0x3FFF0, 0x60000, 0x60006, 9},
    {"pre-indexed: long bd -0x100, long od -0x10, index scaled by 2", false,
     {0x1333, 0xFFFF, 0xFF00, 0xFFFF, 0xFFF0}, 0x20, 0x3FF40, 0x70000, 0x6FFF0, 13},
    {"post-indexed: long bd -0x100, long od -0x10, index scaled by 2", false,
     {0x1337, 0xFFFF, 0xFF00, 0xFFFF, 0xFFF0}, 0x20, 0x3FF00, 0x80000, 0x80030, 13},
    {"pre-indexed: null bd, long od", false, {0x1313, 0x0000, 0x0044}, 0x20, 0x40040, 0x88000, 0x88044, 7},
    {"post-indexed without an outer displacement", false, {0x1125, 0xFFE0}, 0x0C, 0x3FFE0, 0x90000, 0x9000C, 7},
    {"I/IS 100 (reserved) still reads: post-indexed, no outer displacement", false, {0x1124, 0xFFD0}, 0x0C,
     0x3FFD0, 0xA0000, 0xA000C, 0},
    {"indirect with the index suppressed, word od +0x20", false, {0x1162, 0xFFC0, 0x0020}, 0x100, 0x3FFC0,
     0xB0000, 0xB0020, 9},
    {"indirect with the base suppressed, pre-indexed, word od -4", false, {0x11A2, 0x3000, 0xFFFC}, 8, 0x3008,
     0xC0000, 0xBFFFC, 9},
    // PC-relative: the base is the extension word's own address.
    {"pc brief: d8 -2", true, {0x10FE}, 0x10, 0, 0, extension_address - 2 + 0x10, 0},
    {"pc full: word bd -0x100", true, {0x1120, 0xFF00}, 4, 0, 0, extension_address - 0x100 + 4, 2},
    {"pc full: long bd -0x1000", true, {0x1130, 0xFFFF, 0xF000}, 0, 0, 0, extension_address - 0x1000, 6},
    {"pc post-indexed: word bd, word od -2", true, {0x1126, 0x00FE, 0xFFFE}, 8, extension_address + 0xFE,
     0xE0000, 0xE0006, 9},
    {"pc base and index suppressed: the pointer is read as data", true, {0x01F1, 0x0000, 0x3010}, 0, 0x3010,
     0xD0000, 0xD0000, 11},
};

}  // namespace

TEST(m68ec020_index_extension, every_format_displacement_and_indirection) {
    // One bench for every row: each row places its own words and pointer, and
    // what earlier rows left elsewhere in memory is never read.
    m68ec020_bench b;
    for (const index_case& t : cases) {
        SCOPED_TRACE(t.what);
        b.poke16(code, t.pc_relative ? lea_pc_idx_a2 : lea_a0_idx_a2);
        for (std::size_t i = 0; i < t.words.size(); ++i) b.poke16(extension_address + 2 * static_cast<u32>(i), t.words[i]);
        if (t.pointer_at) b.poke32(t.pointer_at, t.pointer);
        b.start_at(code);
        b.cpu.regs[1] = t.d1;
        b.cpu.regs[8] = base_a0;
        b.cpu.regs[11] = index_a3;
        b.clear_log();
        b.logging = true;
        EXPECT_EQ(b.step(), lea_idx_cycles + t.extra);
        EXPECT_EQ(b.cpu.regs[10], t.ea);
        EXPECT_EQ(b.cpu.pc, extension_address + 2 * static_cast<u32>(t.words.size())) << "every word consumed";
        std::vector<bench_access> data;
        for (const bench_access& x : b.log)
            if (x.kind != 'f') data.push_back(x);
        std::vector<bench_access> expected;
        if (t.pointer_at) expected.push_back({'r', t.pointer_at, 0xFFFFFFFF, t.pointer});
        EXPECT_EQ(data, expected) << "only the pointer of an indirect form is read, as data";
    }
}

// The extra cycles of a full-format word by its bits 5-0 (bd: base displacement,
// od: outer displacement), every value once, in order, each with the processor's
// rule that gives it:
// - BD SIZE 00 is reserved: nothing extra, whatever the rest.
// - Without memory indirection (I/IS 000): a null bd nothing, a word bd 2, a long 6.
// - Memory indirect with a null od: 5, 7 and 11 for a null, word and long bd; with a
//   word or a long od: 7, 9 and 13. Pre- and post-indexed cost the same.
// - I/IS 100 (reserved): nothing extra, whatever the bd.
// - Bit 3 (which should be 0) set: what bits 2-0 alone cost, except that without
//   indirection it costs nothing whatever the bd.
struct full_format_cost {
    u32 bits;  // bits 5-0 of the extension word
    int extra;
    const char* what;
};
const full_format_cost full_format_costs[] = {
    {0x00, 0, "BD SIZE 00, no indirection"},  // reserved BD SIZE: nothing
    {0x01, 0, "BD SIZE 00, pre-indexed, null od"},  // reserved BD SIZE: nothing
    {0x02, 0, "BD SIZE 00, pre-indexed, word od"},  // reserved BD SIZE: nothing
    {0x03, 0, "BD SIZE 00, pre-indexed, long od"},  // reserved BD SIZE: nothing
    {0x04, 0, "BD SIZE 00, I/IS 100"},  // reserved BD SIZE: nothing
    {0x05, 0, "BD SIZE 00, post-indexed, null od"},  // reserved BD SIZE: nothing
    {0x06, 0, "BD SIZE 00, post-indexed, word od"},  // reserved BD SIZE: nothing
    {0x07, 0, "BD SIZE 00, post-indexed, long od"},  // reserved BD SIZE: nothing
    {0x08, 0, "BD SIZE 00, no indirection, bit 3"},  // reserved BD SIZE: nothing
    {0x09, 0, "BD SIZE 00, pre-indexed, null od, bit 3"},  // reserved BD SIZE: nothing
    {0x0A, 0, "BD SIZE 00, pre-indexed, word od, bit 3"},  // reserved BD SIZE: nothing
    {0x0B, 0, "BD SIZE 00, pre-indexed, long od, bit 3"},  // reserved BD SIZE: nothing
    {0x0C, 0, "BD SIZE 00, I/IS 100, bit 3"},  // reserved BD SIZE: nothing
    {0x0D, 0, "BD SIZE 00, post-indexed, null od, bit 3"},  // reserved BD SIZE: nothing
    {0x0E, 0, "BD SIZE 00, post-indexed, word od, bit 3"},  // reserved BD SIZE: nothing
    {0x0F, 0, "BD SIZE 00, post-indexed, long od, bit 3"},  // reserved BD SIZE: nothing
    {0x10, 0, "null bd, no indirection"},  // no indirection, null bd: nothing
    {0x11, 5, "null bd, pre-indexed, null od"},  // indirect, null od, null bd: +5
    {0x12, 7, "null bd, pre-indexed, word od"},  // indirect, word or long od, null bd: +7
    {0x13, 7, "null bd, pre-indexed, long od"},  // indirect, word or long od, null bd: +7
    {0x14, 0, "null bd, I/IS 100"},  // I/IS 100: nothing
    {0x15, 5, "null bd, post-indexed, null od"},  // indirect, null od, null bd: +5
    {0x16, 7, "null bd, post-indexed, word od"},  // indirect, word or long od, null bd: +7
    {0x17, 7, "null bd, post-indexed, long od"},  // indirect, word or long od, null bd: +7
    {0x18, 0, "null bd, no indirection, bit 3"},  // bit 3 without indirection: nothing
    {0x19, 5, "null bd, pre-indexed, null od, bit 3"},  // bit 3 aside, indirect, null od, null bd: +5
    {0x1A, 7, "null bd, pre-indexed, word od, bit 3"},  // bit 3 aside, indirect, word or long od, null bd: +7
    {0x1B, 7, "null bd, pre-indexed, long od, bit 3"},  // bit 3 aside, indirect, word or long od, null bd: +7
    {0x1C, 0, "null bd, I/IS 100, bit 3"},  // bit 3 aside, I/IS 100: nothing
    {0x1D, 5, "null bd, post-indexed, null od, bit 3"},  // bit 3 aside, indirect, null od, null bd: +5
    {0x1E, 7, "null bd, post-indexed, word od, bit 3"},  // bit 3 aside, indirect, word or long od, null bd: +7
    {0x1F, 7, "null bd, post-indexed, long od, bit 3"},  // bit 3 aside, indirect, word or long od, null bd: +7
    {0x20, 2, "word bd, no indirection"},  // no indirection, word bd: +2
    {0x21, 7, "word bd, pre-indexed, null od"},  // indirect, null od, word bd: +7
    {0x22, 9, "word bd, pre-indexed, word od"},  // indirect, word or long od, word bd: +9
    {0x23, 9, "word bd, pre-indexed, long od"},  // indirect, word or long od, word bd: +9
    {0x24, 0, "word bd, I/IS 100"},  // I/IS 100: nothing
    {0x25, 7, "word bd, post-indexed, null od"},  // indirect, null od, word bd: +7
    {0x26, 9, "word bd, post-indexed, word od"},  // indirect, word or long od, word bd: +9
    {0x27, 9, "word bd, post-indexed, long od"},  // indirect, word or long od, word bd: +9
    {0x28, 0, "word bd, no indirection, bit 3"},  // bit 3 without indirection: nothing
    {0x29, 7, "word bd, pre-indexed, null od, bit 3"},  // bit 3 aside, indirect, null od, word bd: +7
    {0x2A, 9, "word bd, pre-indexed, word od, bit 3"},  // bit 3 aside, indirect, word or long od, word bd: +9
    {0x2B, 9, "word bd, pre-indexed, long od, bit 3"},  // bit 3 aside, indirect, word or long od, word bd: +9
    {0x2C, 0, "word bd, I/IS 100, bit 3"},  // bit 3 aside, I/IS 100: nothing
    {0x2D, 7, "word bd, post-indexed, null od, bit 3"},  // bit 3 aside, indirect, null od, word bd: +7
    {0x2E, 9, "word bd, post-indexed, word od, bit 3"},  // bit 3 aside, indirect, word or long od, word bd: +9
    {0x2F, 9, "word bd, post-indexed, long od, bit 3"},  // bit 3 aside, indirect, word or long od, word bd: +9
    {0x30, 6, "long bd, no indirection"},  // no indirection, long bd: +6
    {0x31, 11, "long bd, pre-indexed, null od"},  // indirect, null od, long bd: +11
    {0x32, 13, "long bd, pre-indexed, word od"},  // indirect, word or long od, long bd: +13
    {0x33, 13, "long bd, pre-indexed, long od"},  // indirect, word or long od, long bd: +13
    {0x34, 0, "long bd, I/IS 100"},  // I/IS 100: nothing
    {0x35, 11, "long bd, post-indexed, null od"},  // indirect, null od, long bd: +11
    {0x36, 13, "long bd, post-indexed, word od"},  // indirect, word or long od, long bd: +13
    {0x37, 13, "long bd, post-indexed, long od"},  // indirect, word or long od, long bd: +13
    {0x38, 0, "long bd, no indirection, bit 3"},  // bit 3 without indirection: nothing
    {0x39, 11, "long bd, pre-indexed, null od, bit 3"},  // bit 3 aside, indirect, null od, long bd: +11
    {0x3A, 13, "long bd, pre-indexed, word od, bit 3"},  // bit 3 aside, indirect, word or long od, long bd: +13
    {0x3B, 13, "long bd, pre-indexed, long od, bit 3"},  // bit 3 aside, indirect, word or long od, long bd: +13
    {0x3C, 0, "long bd, I/IS 100, bit 3"},  // bit 3 aside, I/IS 100: nothing
    {0x3D, 11, "long bd, post-indexed, null od, bit 3"},  // bit 3 aside, indirect, null od, long bd: +11
    {0x3E, 13, "long bd, post-indexed, word od, bit 3"},  // bit 3 aside, indirect, word or long od, long bd: +13
    {0x3F, 13, "long bd, post-indexed, long od, bit 3"},  // bit 3 aside, indirect, word or long od, long bd: +13
};

// Every value of bits 5-0 with base and index suppressed: the cost, the words each
// size field takes from the stream, and the address (the base displacement, or the
// pointer it names plus the outer displacement).
TEST(m68ec020_index_extension, every_size_and_indirection_field_costs_and_consumes_its_words) {
    constexpr u32 bd = 0x2000;
    constexpr u32 od = 0x10;
    constexpr u32 pointer_at_bd = 0x5000;
    constexpr u32 pointer_at_0 = 0x7000;
    m68ec020_bench b;
    b.poke32(0, pointer_at_0);
    b.poke32(bd, pointer_at_bd);
    static_assert(std::size(full_format_costs) == 64);
    for (u32 i = 0; i < 64; ++i) {
        const full_format_cost& c = full_format_costs[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.bits, i) << "the table lists every value of bits 5-0 once, in order";
        const u32 low = c.bits;
        const u32 bd_size = low >> 4;
        const u32 indirect = low & 7;
        const u32 od_size = indirect ? (low & 3) : 0;
        std::vector<u32> words = {0x01C0 | low};
        if (bd_size == 2) words.push_back(bd);
        if (bd_size == 3) words.insert(words.end(), {0, bd});
        if (od_size == 2) words.push_back(od);
        if (od_size == 3) words.insert(words.end(), {0, od});
        b.poke16(code, lea_a0_idx_a2);
        for (std::size_t k = 0; k < words.size(); ++k) b.poke16(extension_address + 2 * static_cast<u32>(k), words[k]);
        b.start_at(code);
        b.cpu.regs[8] = base_a0;
        const u32 displacement = bd_size >= 2 ? bd : 0;
        const u32 outer = od_size >= 2 ? od : 0;
        const u32 expected_ea = indirect ? (displacement ? pointer_at_bd : pointer_at_0) + outer : displacement;
        EXPECT_EQ(b.step(), lea_idx_cycles + c.extra);
        EXPECT_EQ(b.cpu.regs[10], expected_ea);
        EXPECT_EQ(b.cpu.pc, extension_address + 2 * static_cast<u32>(words.size()));
    }
}
