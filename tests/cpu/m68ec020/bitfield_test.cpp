// Bit-field instructions: the stated cases with their exact memory windows,
// sweeps of register and memory fields over every width and over negative and
// wrapping offsets against a bit-by-bit model, and every handler in its mode.
#include "cpu/m68ec020/m68ec020_rows.h"
#include "tests/cpu/m68ec020/muldiv_snippets.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u32 field_base = 0x3010;  // A0 of the memory cases
// The area reaches 0x30 bytes to either side of field_base. The memory sweep goes from bit -41
// (byte -6) to bit 72 (byte 9), so array indices 42 to 57 stay well inside it and the rest shows
// up stray writes.
constexpr u32 area = 0x2FE0;        // bytes the memory cases may touch
constexpr u32 area_size = 0x60;

// One bus access seen as the bytes it covers, in bus order.
struct byte_access {
    char kind;
    // Address of a single byte, not of the long the bus access named.
    u32 address;
    bool operator==(const byte_access&) const = default;
};

// Breaks the recorded accesses into single bytes so that a window compares equal however the CPU
// splits it at long boundaries. Direction and byte order still have to match.
std::vector<byte_access> data_bytes(const m68ec020_bench& b) {
    std::vector<byte_access> out;
    for (const bench_access& x : b.log) {
        // Program fetches depend on the prefetch state and say nothing about the operand window.
        if (x.kind == 'f') continue;
        // Lane 0 is bits 31-24 of the mask and the lowest address. An access at 0x3010 with mask
        // 0x000000FF gives the one byte 0x3013.
        for (u32 lane = 0; lane < 4; ++lane)
            if ((x.mask >> (24 - 8 * lane)) & 0xFF) out.push_back({x.kind, (x.address & ~3u) + lane});
    }
    return out;
}

// Reads (and writes) of whole parts: {kind, first byte, bytes}.
struct window_part {
    char kind;
    // May be odd or cross a long boundary, since windows start at the byte that holds the field's
    // first bit.
    u32 first;
    unsigned bytes;
};
// Brings the expected windows into the form data_bytes returns, so two vectors can be compared
// with ==. A {'r', a0, 4} part becomes four entries; an empty list stays empty, which makes a
// register case also assert that no data access happened.
std::vector<byte_access> expand(const std::vector<window_part>& parts) {
    std::vector<byte_access> out;
    for (const window_part& p : parts)
        for (unsigned i = 0; i < p.bytes; ++i) out.push_back({p.kind, p.first + i});
    return out;
}

// ---- the stated cases ------------------------------------------------------------------------
struct stated_case {
    const char* what;
    // Label in the assembled program, looked up through the snippet table to get the address to
    // start at.
    const char* snippet;
    // D2 holds the bit offset in the cases with a d2 offset; elsewhere it is just a start value.
    u32 d0, d1, d2;
    // Element 2 is the byte at A0, so bit offset 0 is its top bit and offset -1 is the lowest bit
    // of element 1. An empty {} means eight zero bytes.
    std::array<std::uint8_t, 8> before;  // bytes at A0 - 2 .. A0 + 5
    u32 want_d0, want_d1;
    // Compared for register cases too, where {} checks that memory stayed zero.
    std::array<std::uint8_t, 8> after;
    // Bits are X 0x10, N 0x08, Z 0x04: 0x18 is X with N, 0x14 is X with Z.
    u32 want_ccr;                        // from CCR 0x13 (X kept, V and C cleared)
    // In bus order, so a field that spills into a fifth byte lists read and write of the long
    // before read and write of the byte.
    std::vector<window_part> accesses;
    int cycles;
};

constexpr u32 a0 = field_base;

// clang-format off
const stated_case stated_cases[] = {
    {"bfextu d0{4:8}", "bfextu_d_4_8", 0x12345678, 0, 0, {}, 0x12345678, 0x23, {}, 0x10, {}, 8},
    {"bfexts d0{0:4} sign-extends", "bfexts_d_0_4", 0xF2345678, 0, 0, {}, 0xF2345678, 0xFFFFFFFF, {}, 0x18, {}, 8},
    {"bfextu d0{28:8} wraps round the register", "bfextu_d_28_8", 0x12345678, 0, 0, {}, 0x12345678, 0x81, {}, 0x18,
     {}, 8},
    {"bfextu d0{0:0} is all 32 bits", "bfextu_d_0_32", 0x87654321, 0, 0, {}, 0x87654321, 0x87654321, {}, 0x18, {}, 8},
    {"bfffo d0{d2:8} uses the offset mod 32", "bfffo_d_d2_8", 0x12345678, 0, 36, {}, 0x12345678, 6, {}, 0x10, {}, 18},
    {"bfffo d0{5:0} of zero", "bfffo_d_5_32", 0, 0x55, 0, {}, 0, 37, {}, 0x14, {}, 18},
    {"bfins d1,d0{30:4} wraps from bit 0 to bit 31", "bfins_d_30_4", 0xFFFFFFFF, 5, 0, {}, 0x7FFFFFFD, 5, {}, 0x10,
     {}, 10},
    {"bfchg d0{0:0} flags from the old value", "bfchg_d_0_32", 0x80000000, 0, 0, {}, 0x7FFFFFFF, 0, {}, 0x18, {}, 12},
    {"bfchg d0{0:0} of zero", "bfchg_d_0_32", 0, 0, 0, {}, 0xFFFFFFFF, 0, {}, 0x14, {}, 12},
    {"bfffo (a0){-4:8} reaches below the base", "bfffo_m_d2_8", 0, 0, 0xFFFFFFFC,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, 0xFFFFFFFF, {0x00, 0x01, 0, 0, 0, 0, 0, 0}, 0x10,
     {{'r', a0 - 1, 2}}, 32},
    {"bfextu (a0){d2=12:8} reads one word", "bfextu_m_d2_8", 0, 0, 12,
     {0xEE, 0xEE, 0x12, 0x34, 0x56, 0x78, 0xEE, 0xEE}, 0, 0x45, {0xEE, 0xEE, 0x12, 0x34, 0x56, 0x78, 0xEE, 0xEE},
     0x10, {{'r', a0 + 1, 2}}, 19},
    {"bfextu (a0){12:8} constant offset, same word", "bfextu_m_12_8", 0, 0, 0,
     {0xEE, 0xEE, 0x12, 0x34, 0x56, 0x78, 0xEE, 0xEE}, 0, 0x45, {0xEE, 0xEE, 0x12, 0x34, 0x56, 0x78, 0xEE, 0xEE},
     0x10, {{'r', a0 + 1, 2}}, 19},
    {"bfextu (a0){31:32} long and fifth byte", "bfextu_m_31_32", 0, 0, 0,
     {0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, 0, 0x4D5E0000, {0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, 0x10,
     {{'r', a0 + 3, 4}, {'r', a0 + 7, 1}}, 19},
    {"bfset (a0){7:0} long, then the fifth byte", "bfset_m_7_32", 0, 0, 0, {}, 0, 0,
     {0, 0, 0x01, 0xFF, 0xFF, 0xFF, 0xFE, 0}, 0x14,
     {{'r', a0, 4}, {'w', a0, 4}, {'r', a0 + 4, 1}, {'w', a0 + 4, 1}}, 24},
    {"bfchg (a0){-1:2} across the base", "bfchg_m_d2_2", 0, 0, 0xFFFFFFFF, {}, 0, 0,
     {0, 0x01, 0x80, 0, 0, 0, 0, 0}, 0x14, {{'r', a0 - 1, 4}, {'w', a0 - 1, 4}}, 24},
    {"bfins (a0){30:8} in a word at an odd address", "bfins_m_30_8", 0, 0xA5, 0,
     {0, 0, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0}, 0, 0xA5, {0, 0, 0x00, 0x00, 0x00, 0xFE, 0x97, 0}, 0x18,
     {{'r', a0 + 3, 2}, {'w', a0 + 3, 2}}, 21},
    {"bfins into the fifth byte changes only the field's bits there", "bfins_m_6_30", 0, 0x2AAAAAAA, 0,
     {0, 0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0}, 0, 0x2AAAAAAA, {0, 0, 0x02, 0xAA, 0xAA, 0xAA, 0xAF, 0}, 0x18,
     {{'r', a0, 4}, {'w', a0, 4}, {'r', a0 + 4, 1}, {'w', a0 + 4, 1}}, 21},
    {"bftst (a0){0:8} reads a long", "bftst_m_0_8", 0, 0, 0, {0, 0, 0x80, 0, 0, 0, 0, 0}, 0, 0,
     {0, 0, 0x80, 0, 0, 0, 0, 0}, 0x18, {{'r', a0, 4}}, 17},
    {"bfffo (a0){0:8} reads a word", "bfffo_m_0_8", 0, 0, 0, {}, 0, 8, {}, 0x14, {{'r', a0, 2}}, 32},
    {"bfextu (a0){0:8} ends on a byte boundary: a word", "bfextu_m_0_8", 0, 0, 0, {0, 0, 0xC3, 0, 0, 0, 0, 0}, 0,
     0xC3, {0, 0, 0xC3, 0, 0, 0, 0, 0}, 0x18, {{'r', a0, 2}}, 19},
    {"bfextu (a0){0:7} reads a byte", "bfextu_m_0_7", 0, 0, 0, {0, 0, 0xC3, 0, 0, 0, 0, 0}, 0, 0x61,
     {0, 0, 0xC3, 0, 0, 0, 0, 0}, 0x18, {{'r', a0, 1}}, 19},
    {"bfexts (a0){1:15} reads a long", "bfexts_m_1_15", 0, 0, 0, {0, 0, 0xC0, 0x00, 0x56, 0x78, 0, 0}, 0,
     0xFFFFC000, {0, 0, 0xC0, 0x00, 0x56, 0x78, 0, 0}, 0x18, {{'r', a0, 4}}, 19},
};
// clang-format on

void place_bytes(m68ec020_bench& b, const std::array<std::uint8_t, 8>& bytes) {
    for (u32 i = 0; i < 8; ++i) b.poke8(field_base - 2 + i, bytes[i]);
}

// All rows share one bench, so every row has to set up its memory, registers, CCR and log again
// before the step.
TEST(m68ec020_bitfield, stated_cases) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bitfield_cases"));
    for (const stated_case& t : stated_cases) {
        SCOPED_TRACE(t.what);
        // Clears more than the eight listed bytes, so nothing an earlier row left nearby can reach
        // this one.
        for (u32 i = 0; i < area_size; ++i) b.poke8(area + i, 0);
        place_bytes(b, t.before);
        const u32 start = at(t.snippet);
        // Has to come before the CCR is set: start_at loads SR 0x2700, whose low byte would wipe
        // the 0x13. It also empties the prefetch, so the cycle count does not depend on the
        // previous row.
        b.start_at(start);
        b.cpu.regs[0] = t.d0;
        b.cpu.regs[1] = t.d1;
        b.cpu.regs[2] = t.d2;
        b.cpu.regs[8] = field_base;
        // Sets X, V and C, so the result shows both that X survives and that V and C are cleared.
        b.cpu.set_ccr(0x13);
        b.logging = true;
        // The log grows until it is cleared; without this the accesses of earlier rows would be
        // compared as well.
        b.clear_log();
        const int cycles = b.step();
        b.logging = false;
        EXPECT_EQ(b.cpu.regs[0], t.want_d0);
        EXPECT_EQ(b.cpu.regs[1], t.want_d1);
        EXPECT_EQ(b.cpu.get_ccr(), t.want_ccr);
        EXPECT_EQ(cycles, t.cycles);
        // One opcode word and one extension word; the register and (a0) forms used here have
        // nothing further to skip.
        EXPECT_EQ(b.cpu.pc, start + 4);
        for (u32 i = 0; i < 8; ++i) EXPECT_EQ(b.peek8(field_base - 2 + i), t.after[i]) << "byte A0" << int(i) - 2;
        EXPECT_EQ(data_bytes(b), expand(t.accesses));
    }
}

// ---- the bit-by-bit model --------------------------------------------------------------------
enum class bf { tst, extu, exts, ffo, chg, clr, set, ins };

// The cycles are for the two simplest operand forms, a data register and (a0). They agree with the
// "d" and "ind" rows of bf_modes and must be changed together with them.
struct bf_form {
    const char* name;
    bf op;
    int reg_cycles, mem_cycles;
};

// The names double as the first part of the program labels: the sweeps append "_d" or "_m", the
// mode test a mode token.
const bf_form bf_forms[] = {
    {"bftst", bf::tst, 6, 17},   {"bfextu", bf::extu, 8, 19}, {"bfexts", bf::exts, 8, 19}, {"bfffo", bf::ffo, 18, 32},
    {"bfchg", bf::chg, 12, 24},  {"bfclr", bf::clr, 12, 24},  {"bfset", bf::set, 12, 24},  {"bfins", bf::ins, 10, 21},
};

// These operations store the field back, so window_of expects a write after each read for them.
bool writes(bf op) { return op == bf::chg || op == bf::clr || op == bf::set || op == bf::ins; }

// What the model expects in D1 and CCR. Changes to the operand itself leave through put instead.
struct model_out {
    u32 d1, ccr;
    int first_one;  // index of the field's first 1 bit, -1 if none
};

// The field as width bits read one by one through get(i) (i = 0 is the first
// bit); every bit the instruction changes goes back through put(i, bit).
template <class Get, class Put>
model_out model_field(bf op, unsigned width, u32 d1, u32 start, u32 ccr, Get get, Put put) {
    // The first pass collects the field right-aligned, first bit on top: offset 4, width 8 of
    // 0x12345678 gives 0x23.
    u64 field = 0;
    int first_one = -1;
    for (unsigned i = 0; i < width; ++i) {
        const unsigned bit = get(i);
        field = (field << 1) | bit;
        if (bit && first_one < 0) first_one = static_cast<int>(i);
    }
    // Needs 64 bits because width can be 32, where a 32-bit shift by the full width would be
    // undefined.
    const u64 low = (u64{1} << width) - 1;
    const u64 ins = d1 & low;
    for (unsigned i = 0; i < width; ++i) {
        // Reading again is fine although put may already have changed the operand: width is at
        // most 32, so no bit is visited twice and get(i) still gives the old bit.
        if (op == bf::chg) put(i, get(i) ^ 1);
        if (op == bf::clr) put(i, 0);
        if (op == bf::set) put(i, 1);
        // The low width bits of D1 go in top bit first. For d0{30:4} and D1 = 5 (0101), bits 30
        // and 31 get 0 and 1, then bits 0 and 1 get 0 and 1, so 0xFFFFFFFF becomes 0x7FFFFFFD.
        if (op == bf::ins) put(i, (ins >> (width - 1 - i)) & 1);
    }
    // An insert sets the flags from the value inserted; the others use the field as it was before
    // any change.
    const u64 flag_value = op == bf::ins ? ins : field;
    const bool n = (flag_value >> (width - 1)) & 1;
    // Masking with 0x10 keeps X and drops V and C; N and Z are then added. D1 starts as the input,
    // which stays the answer for operations without a register result.
    model_out o{d1, (ccr & 0x10) | (n ? 8u : 0u) | (flag_value == 0 ? 4u : 0u), first_one};
    if (op == bf::extu) o.d1 = static_cast<u32>(field);
    // Fills everything above the field with ones; the cast drops the upper half, so at width 32
    // nothing changes.
    if (op == bf::exts) o.d1 = static_cast<u32>(n ? field | ~low : field);
    // The result is the offset plus the index of the first 1, or plus the width if there is none:
    // offset 5, width 32 of zero gives 37. With offset -4 and index 3 the sum wraps to 0xFFFFFFFF.
    if (op == bf::ffo) o.d1 = start + static_cast<u32>(first_one < 0 ? width : first_one);
    return o;
}

// Only the low five bits count and zero stands for 32, so 0 and 32 both give 32 and 33 gives 1.
unsigned width_of(u32 w) { return (w & 31) == 0 ? 32 : w & 31; }

TEST(m68ec020_bitfield, register_fields_over_every_offset_and_width) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bitfield_cases"));
    std::vector<u32> offsets;
    for (u32 o = 0; o <= 40; ++o) offsets.push_back(o);
    // Large and negative offsets must act like their low five bits: 31, 0, 31 and 5.
    offsets.insert(offsets.end(), {0xFFFFFFFF, 0xFFFFFFE0, 0x7FFFFFFF, 0x80000005});
    for (const bf_form& f : bf_forms) {
        SCOPED_TRACE(f.name);
        const u32 start = at(std::string(f.name) + "_d");
        int failures = 0;
        for (u32 value : {0x12345678u, 0x80000001u, 0x00000000u}) {
            for (u32 offset : offsets) {
                // Runs past 32 to cover both encodings of a full-width field and a width that
                // wraps to 1.
                for (u32 w = 0; w <= 33; ++w) {
                    const unsigned width = width_of(w);
                    const u32 off = offset & 31;
                    // Only put changes this copy; get reads the untouched value. Both reduce the
                    // position modulo 32, so a field running past the last bit continues at the
                    // register's top bit.
                    u32 d0 = value;
                    const u32 d1 = 0xA5C3F00F;
                    const model_out want = model_field(
                        f.op, width, d1, off, 0x13,
                        [&](unsigned i) { return (value >> (31 - ((off + i) & 31))) & 1; },
                        [&](unsigned i, unsigned bit) {
                            const u32 m = 1u << (31 - ((off + i) & 31));
                            d0 = bit ? d0 | m : d0 & ~m;
                        });
                    // Starting afresh for every combination keeps the prefetch state, and so the
                    // cycles, the same throughout.
                    b.start_at(start);
                    b.cpu.regs[0] = value;
                    b.cpu.regs[1] = d1;
                    b.cpu.regs[2] = offset;
                    b.cpu.regs[3] = w;
                    b.cpu.set_ccr(0x13);
                    const int cycles = b.step();
                    // D2 and D3 are compared with the unreduced inputs, so writing the masked
                    // offset or width back would fail.
                    const bool ok = b.cpu.regs[0] == d0 && b.cpu.regs[1] == want.d1 && b.cpu.get_ccr() == want.ccr &&
                                    b.cpu.regs[2] == offset && b.cpu.regs[3] == w && cycles == f.reg_cycles;
                    // Counts every mismatch but prints just the first five; the check after the
                    // loops reports the total.
                    if (!ok && ++failures <= 5) {
                        ADD_FAILURE() << std::hex << "value 0x" << value << " offset 0x" << offset << " width "
                                      << std::dec << w << std::hex << ": d0 0x" << b.cpu.regs[0] << " (want 0x" << d0
                                      << ") d1 0x" << b.cpu.regs[1] << " (want 0x" << want.d1 << ") ccr 0x"
                                      << b.cpu.get_ccr() << " (want 0x" << want.ccr << ")" << std::dec << " cycles "
                                      << cycles;
                    }
                }
            }
        }
        EXPECT_EQ(failures, 0);
    }
}

// The window an instruction reads: a byte, word, long or long and fifth byte,
// by the bits d from the first byte's top bit to the field's end.
std::vector<window_part> window_of(bf op, u32 first, unsigned d) {
    // Here d runs from 1 to 39, the field's start bit (0 to 7) plus its width. The limits are 7
    // and 15, not 8 and 16: an extract of {0:8} has d = 8 and reads a word although a byte would
    // hold it. bfffo starts at a word, and the test, change, clear and set forms read a long even
    // for short fields.
    unsigned bytes;
    if (d > 32) bytes = 5;
    else if (op == bf::extu || op == bf::exts || op == bf::ins) bytes = d <= 7 ? 1 : d <= 15 ? 2 : 4;
    else if (op == bf::ffo) bytes = d <= 15 ? 2 : 4;
    else bytes = 4;
    std::vector<window_part> parts;
    const auto add = [&](u32 a, unsigned n) {
        parts.push_back({'r', a, n});
        // Pushed right after its read, so a five-byte window is read long, write long, read byte,
        // write byte.
        if (writes(op)) parts.push_back({'w', a, n});
    };
    if (bytes == 5) {
        add(first, 4);
        add(first + 4, 1);
    } else {
        add(first, bytes);
    }
    return parts;
}

TEST(m68ec020_bitfield, memory_fields_over_negative_and_positive_offsets) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bitfield_cases"));
    std::array<std::uint8_t, area_size> pattern{};
    u32 seed = 0x2545F491;
    for (auto& byte : pattern) {
        // A fixed seed gives the same pattern on every run. The byte is taken from bits 16-23
        // because the low bits of such a generator repeat after a short period.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    for (const bf_form& f : bf_forms) {
        SCOPED_TRACE(f.name);
        const u32 start = at(std::string(f.name) + "_m");
        int failures = 0;
        // Unlike a register offset, a memory offset is not reduced modulo 32; it moves the
        // starting byte, also below A0.
        for (int offset = -41; offset <= 41; ++offset) {
            for (u32 w = 0; w <= 33; ++w) {
                const unsigned width = width_of(w);
                // About a third of the combinations run on zeroed memory, for the Z flag and the
                // not-found result of bfffo. A negative remainder does no harm, as it is only
                // compared with zero.
                const bool zeros = (offset + static_cast<int>(w)) % 3 == 0;  // also all-zero fields
                std::array<std::uint8_t, area_size> mem{};
                if (!zeros) mem = pattern;
                // The model edits this copy in place, which makes it the expected memory after the
                // instruction.
                std::array<std::uint8_t, area_size> want_mem = mem;
                const u32 d1 = 0x5A0FF0A5;
                const model_out want = model_field(
                    f.op, width, d1, static_cast<u32>(offset), 0x13,
                    [&](unsigned i) {
                        // Signed 64-bit, so the shift below rounds down for bits before A0. Bit
                        // -41 lies in byte -6, index 42 of the array, at position 7 (-41 = -48 +
                        // 7), the byte's lowest bit.
                        const i64 n = i64{offset} + i;
                        const i64 byte = (field_base - area) + (n >> 3);  // floor division by 8
                        return static_cast<unsigned>((want_mem[static_cast<std::size_t>(byte)] >> (7 - (n & 7))) & 1);
                    },
                    [&](unsigned i, unsigned bit) {
                        const i64 n = i64{offset} + i;
                        // Must use the same mapping from bit number to byte and bit as the reader
                        // above.
                        auto& byte = want_mem[static_cast<std::size_t>((field_base - area) + (n >> 3))];
                        const std::uint8_t m = static_cast<std::uint8_t>(1u << (7 - (n & 7)));
                        byte = static_cast<std::uint8_t>(bit ? byte | m : byte & ~m);
                    });
                // Rewrites the whole area, since the writing forms changed it in the previous
                // round.
                for (u32 i = 0; i < area_size; ++i) b.poke8(area + i, mem[i]);
                b.start_at(start);
                b.cpu.regs[1] = d1;
                b.cpu.regs[2] = static_cast<u32>(offset);
                b.cpu.regs[3] = w;
                b.cpu.regs[8] = field_base;
                b.cpu.set_ccr(0x13);
                b.logging = true;
                b.clear_log();
                const int cycles = b.step();
                b.logging = false;
                // The arithmetic shift rounds down and the unsigned sum wraps back: offset -41
                // gives 0x3010 - 6 = 0x300A.
                const u32 first = field_base + static_cast<u32>(offset >> 3);
                // Masking a negative offset still gives the bit inside that first byte, 7 for -41,
                // so width 32 there makes d = 39 and a five-byte window.
                const unsigned d = static_cast<unsigned>(offset & 7) + width;
                bool ok = b.cpu.regs[1] == want.d1 && b.cpu.get_ccr() == want.ccr && cycles == f.mem_cycles &&
                          data_bytes(b) == expand(window_of(f.op, first, d));
                // Covers the whole area, so bits next to the field and bytes outside the window
                // must be unchanged too.
                for (u32 i = 0; i < area_size; ++i) ok = ok && b.peek8(area + i) == want_mem[i];
                if (!ok && ++failures <= 5) {
                    ADD_FAILURE() << "offset " << offset << " width " << w << std::hex << ": d1 0x" << b.cpu.regs[1]
                                  << " (want 0x" << want.d1 << ") ccr 0x" << b.cpu.get_ccr() << " (want 0x"
                                  << want.ccr << ")" << std::dec << " cycles " << cycles << " accesses "
                                  << data_bytes(b).size();
                }
            }
        }
        EXPECT_EQ(failures, 0);
    }
}

// ---- every handler in its mode -----------------------------------------------------------------
struct mode_cycles {
    const char* token;
    // The ext column serves bfextu and bfexts, change serves bfchg, bfclr and bfset. The zeros
    // belong to the PC-relative modes, which cannot be written to.
    int tst, ext, ffo, change, ins;  // 0: no such mode
};

// clang-format off
const mode_cycles bf_modes[] = {
    {"d", 6, 8, 18, 12, 10},     {"ind", 17, 19, 32, 24, 21},   {"disp", 18, 20, 33, 25, 22},
    {"idx", 20, 22, 35, 27, 24}, {"absw", 17, 19, 32, 24, 21},  {"absl", 17, 19, 32, 24, 21},
    {"pcdisp", 18, 20, 33, 0, 0}, {"pcidx", 20, 22, 35, 0, 0},
};
// clang-format on

int cycles_of(const mode_cycles& m, bf op) {
    // The default takes the three forms that share the change column; a new operation would land
    // there too unless it gets its own case.
    switch (op) {
    case bf::tst: return m.tst;
    case bf::extu:
    case bf::exts: return m.ext;
    case bf::ffo: return m.ffo;
    case bf::ins: return m.ins;
    default: return m.change;
    }
}

// Each mode on the field {4:16} of the bytes 0x12 0x34 0x56 (0x2345 once
// extracted); the writing forms must change exactly those bits.
TEST(m68ec020_bitfield, every_handler_in_its_mode) {
    m68ec020_bench b;
    snippet_table at;
    ASSERT_TRUE(at.load(b, "bitfield_modes"));
    for (const bf_form& f : bf_forms) {
        for (const mode_cycles& m : bf_modes) {
            const int base = cycles_of(m, f.op);
            // Combinations that do not exist are skipped before their label is looked up.
            if (!base) continue;
            const std::string name = std::string(f.name) + "_" + m.token;
            SCOPED_TRACE(name);
            const u32 start = at(name);
            const bool is_d = std::string(m.token) == "d";
            // If the program defines a label with "_op" added to the name, the operand is there;
            // otherwise it is at 0x3000, where A1 points.
            const u32 where = at.has(name + "_op") ? at(name + "_op") : 0x3000;
            // Checks that the assembled opcode belongs to the handler under test, so a cycle or
            // data match cannot come from another mode.
            EXPECT_EQ(m68ec020_row_of(static_cast<std::uint16_t>(b.peek16(start))).name, "op_" + name);
            // This fill has to precede the operand, because where is often 0x3000 itself and the
            // pattern would be overwritten.
            b.poke32(0x3000, 0xEEEEEEEE);
            b.poke32(0x3004, 0xEEEEEEEE);
            b.poke32(where, 0x123456EE);
            b.poke32(where + 4, 0xEEEEEEEE);
            // SR 0x2700 leaves the CCR at zero, X included, which the flag check at the end relies
            // on.
            b.start_at(start);
            b.cpu.regs[8 + 1] = 0x3000;
            b.cpu.regs[8 + 4] = 0x2FF0;
            b.cpu.regs[7] = 4;
            b.cpu.regs[5] = 2;
            // The same long as in memory, so one set of expected values serves the register form
            // as well.
            b.cpu.regs[0] = 0x123456EE;
            b.cpu.regs[1] = 0x0000ABCD;
            b.cpu.regs[2] = 4;
            b.cpu.regs[3] = 16;
            EXPECT_EQ(b.step(), base);
            const u32 after = is_d ? b.cpu.regs[0] : b.peek32(where);
            u32 want_after = 0x123456EE;
            u32 want_d1 = 0x0000ABCD;
            // The field is 0x2345 between the leading 1 and the trailing 6EE. Changing it gives
            // 0xDCBA, hence 0x1DCBA6EE, and inserting 0xABCD gives 0x1ABCD6EE. bfffo finds the
            // first 1 of binary 0010 at index 2 and adds the offset 4.
            switch (f.op) {
            case bf::extu:
            case bf::exts: want_d1 = 0x2345; break;
            case bf::ffo: want_d1 = 4 + 2; break;
            case bf::chg: want_after = 0x1DCBA6EE; break;
            case bf::clr: want_after = 0x100006EE; break;
            case bf::set: want_after = 0x1FFFF6EE; break;
            case bf::ins: want_after = 0x1ABCD6EE; break;
            case bf::tst: break;
            }
            EXPECT_EQ(after, want_after);
            EXPECT_EQ(b.cpu.regs[1], want_d1);
            // N is set for the insert because 0xABCD has its top bit set; the old field 0x2345 is
            // positive and not zero, so the others leave no flag.
            EXPECT_EQ(b.cpu.get_ccr(), f.op == bf::ins ? 0x08u : 0x00u);
            if (!is_d) {
                // The field ends 20 bits into the operand, so the write must stay within the first
                // long.
                EXPECT_EQ(b.peek32(where + 4), 0xEEEEEEEEu);
            }
        }
    }
}

}  // namespace
