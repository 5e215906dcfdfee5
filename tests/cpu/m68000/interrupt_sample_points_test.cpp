// Where each instruction family samples the pending interrupt into next_state: each
// row is run split behind every one of its accesses, a level-6 line is raised at
// the split (as a device register access would raise it, between slices), and the
// run goes on. A line raised before the sample is taken right after this instruction
// (the frame stacks the next instruction's address); one raised after it waits for
// the next instruction's ending (the frame stacks the address behind the NOP that
// follows). The number of accesses before the sample is each family's own: before
// the final prefetch as a rule, before the final write in the read-modify-write
// forms, after the final prefetch in the register shifts, a true Scc on a register,
// ADDA, CMP.L, EOR.L Dx,Dy, ADD.L and ADDX.L into a register, ABCD and SBCD on
// registers and the long data-register immediates.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bench_bus.h"

using m68k_bench::bench;

namespace {

constexpr uint32_t at = 0x1000;
constexpr uint32_t target = 0x1080;   // jump, branch and return target: NOPs
constexpr uint32_t operand = 0x3000;  // data operands
constexpr uint32_t handler = 0x6000;  // the level-6 handler (vector 0x40)
constexpr uint32_t ssp = 0x8000;

struct sample_row {
    const char* name;
    std::vector<uint16_t> words;
    size_t accesses;      // accesses of the instruction
    size_t sample_after;  // accesses made before its last interrupt sample
    std::function<void(m68000_device&)> setup = nullptr;
};

void lay_out(bench& b, const sample_row& row) {
    b.reset();
    for (uint32_t a = at; a < at + 0x100; a += 2) b.poke_word(a, 0x4E71);
    for (size_t i = 0; i < row.words.size(); i++) b.poke_word(at + 2 * uint32_t(i), row.words[i]);
    for (uint32_t a = 0; a < 0x20; a += 2) {
        b.poke_word(handler + a, 0x4E71);
        b.poke_word(operand + a, uint16_t(0x1234 + a));
    }
    b.poke_word(0xFFFFFC, 0x0040);  // the level-6 acknowledge
    b.poke_long(0x100, handler);
    b.poke_long(ssp, target);       // an RTS return address
    m68000_device& c = *b.cpu;
    c.sr = 0x2000;
    c.alu_flags = 0;
    c.regs[16] = ssp;
    c.regs[15] = 0x4000;
    c.regs[0] = 0x00000003;
    c.regs[1] = 0x00000005;
    c.regs[8] = operand;
    c.regs[9] = operand + 0x10;
    if (row.setup) row.setup(c);
    b.boundary_at(at);
}

std::vector<sample_row> rows() {
    auto a0 = [](uint32_t v) { return [v](m68000_device& c) { c.regs[8] = v; }; };
    auto d0 = [](uint32_t v) { return [v](m68000_device& c) { c.regs[0] = v; }; };
    return {
        {"NOP", {0x4E71}, 1, 0},
        // Register shifts sample after their prefetch, memory shifts before their write.
        {"LSL.W #1,D0", {0xE348}, 1, 1},
        {"LSL.L D1,D0", {0xE3A8}, 1, 1},
        {"ASR.L #8,D0", {0xE080}, 1, 1},
        {"ROXL.W D1,D0", {0xE370}, 1, 1},
        {"ASL.W (A0)", {0xE1D0}, 3, 2},
        {"ROR.W (d16,A0)", {0xE6E8, 0x0004}, 4, 3},
        // Scc on a register samples before its only access when the condition is false
        // and after it when true; DBcc before its last access on each of its three paths.
        {"SEQ D0 (false)", {0x57C0}, 1, 0},
        {"ST D0", {0x50C0}, 1, 1},
        {"SNE (A0)", {0x56D0}, 3, 2},
        {"DBF D0 taken", {0x51C8, uint16_t(target - at - 2)}, 2, 1},
        {"DBF D0 expiring", {0x51C8, uint16_t(target - at - 2)}, 3, 2, d0(0)},
        {"DBT D0", {0x50C8, 0x0010}, 2, 1},
        // MOVEM: before the final prefetch.
        {"MOVEM.W D0-D1,(A0)", {0x4890, 0x0003}, 4, 3},
        {"MOVEM.L D0-D1,-(A1)", {0x48E1, 0x0003}, 6, 5},
        {"MOVEM.L (A0)+,D0-D1", {0x4CD8, 0x0003}, 7, 6},
        {"MOVEM.W (d16,A0),D0", {0x4CA8, 0x0001, 0x0002}, 5, 4},
        // ADDX and SUBX: before the prefetch on words, after it on longs, before the
        // write in memory.
        {"ADDX.W D1,D0", {0xD141}, 1, 0},
        {"SUBX.B D1,D0", {0x9101}, 1, 0},
        {"ADDX.L D1,D0", {0xD181}, 1, 1},
        {"ADDX.W -(A1),-(A0)", {0xD149}, 4, 3, a0(operand + 8)},
        {"SUBX.L -(A1),-(A0)", {0x9189}, 7, 6, a0(operand + 8)},
        // ABCD and SBCD: after the prefetch on registers, before the write in memory.
        {"ABCD D1,D0", {0xC101}, 1, 1},
        {"SBCD D1,D0", {0x8101}, 1, 1},
        {"ABCD -(A1),-(A0)", {0xC109}, 4, 3, a0(operand + 8)},
        {"SBCD -(A1),-(A0)", {0x8109}, 4, 3, a0(operand + 8)},
        // MOVEP: before the final prefetch, loads and stores.
        {"MOVEP.W (8,A0),D0", {0x0108, 0x0008}, 4, 3},
        {"MOVEP.L (8,A0),D0", {0x0148, 0x0008}, 6, 5},
        {"MOVEP.W D0,(8,A0)", {0x0188, 0x0008}, 4, 3},
        {"MOVEP.L D0,(8,A0)", {0x01C8, 0x0008}, 6, 5},
        // Long read-modify-write: read high, read low, prefetch, write low, the sample,
        // write high.
        {"ADD.L D0,(A0)", {0xD190}, 5, 4},
        {"SUB.L D0,(d16,A0)", {0x91A8, 0x0004}, 6, 5},
        {"ADDI.L #1,(A0)", {0x0690, 0x0000, 0x0001}, 7, 6},
        {"ADDQ.L #1,(A0)+", {0x5298}, 5, 4},
        {"NEG.L (A0)", {0x4490}, 5, 4},
        {"CLR.L (A0)", {0x4290}, 5, 4},
        // Jumps, branches and returns: before the last fetch at the target.
        {"JMP (A0)", {0x4ED0}, 2, 1, a0(target)},
        {"JMP (xxx).L", {0x4EF9, 0x0000, uint16_t(target)}, 3, 2},
        {"JSR (A0)", {0x4E90}, 4, 3, a0(target)},
        {"JSR (d16,PC)", {0x4EBA, uint16_t(target - at - 2)}, 4, 3},
        {"RTS", {0x4E75}, 4, 3},
        {"BRA.B", {0x6000 | uint16_t(target - at - 2)}, 2, 1},
        {"BSR.W", {0x6100, uint16_t(target - at - 2)}, 4, 3},
        {"BEQ.W not taken", {0x6700, 0x0040}, 2, 1},
        {"BNE.B taken", {0x6600 | uint16_t(target - at - 2)}, 2, 1},
        // The rest: word and long data forms, moves, address loads, immediates.
        {"ADDA.W D0,A0", {0xD0C0}, 1, 1},
        {"CMP.W D0,D1", {0xB240}, 1, 0},
        {"CMP.L D0,D1", {0xB280}, 1, 1},
        {"EOR.W D0,D1", {0xB141}, 1, 0},
        {"EOR.L D0,D1", {0xB181}, 1, 1},
        {"ADD.L D1,D0", {0xD081}, 1, 1},
        {"ADDI.L #1,D0", {0x0680, 0x0000, 0x0001}, 3, 3},
        {"ADDI.W #1,(A0)", {0x0650, 0x0001}, 4, 3},
        // Moves sample after the write, before the closing prefetch (MOVE.W
        // (A0),(d16,A0) samples before its write too, and again after it); to -(An) the
        // closing prefetch comes first and the sample before the write.
        {"MOVE.W (A0),(d16,A0)", {0x3150, 0x0004}, 4, 3},
        {"MOVE.W D0,(A0)", {0x3080}, 2, 1},
        {"MOVE.W D0,-(A0)", {0x3100}, 2, 1},
        {"PEA (A0)", {0x4850}, 3, 2},
        {"LEA (d16,A0),A1", {0x43E8, 0x0010}, 2, 1},
        {"CHK.W D1,D0 in range", {0x4181}, 1, 0},
    };
}

struct stacked {
    bool taken = false;
    uint32_t pc = 0;
    uint16_t sr = 0;
};

// The interrupt frame of the first acknowledge in the log: pc's low word is the
// write before the acknowledge, the old sr and pc's high word the two after it.
stacked interrupt_frame(const bench& b) {
    stacked s;
    for (size_t i = 1; i + 2 < b.log.size(); i++)
        if (b.log[i].status == 0x1B) {
            s.taken = true;
            s.pc = uint32_t(b.log[i + 2].data) << 16 | b.log[i - 1].data;
            s.sr = b.log[i + 1].data;
            return s;
        }
    return s;
}

}  // namespace

TEST(InterruptSamplePoints, ALineRaisedBehindEachAccessIsTakenAfterThisInstructionOrTheNext) {
    bench b;
    for (const sample_row& row : rows()) {
        SCOPED_TRACE(row.name);
        lay_out(b, row);
        const bench::outcome whole = b.run_instruction({});
        ASSERT_FALSE(whole.runaway);
        ASSERT_EQ(b.log.size(), row.accesses);
        std::vector<int64_t> ends;
        for (const m68k_bench::bus_access& a : b.log) ends.push_back(a.when + 4);
        const uint32_t next = b.cpu->pc - 2;  // the instruction after this one (a NOP)
        const uint16_t sr = b.cpu->sr;
        for (size_t k = 0; k <= row.accesses; k++) {
            SCOPED_TRACE("line raised behind access " + std::to_string(k));
            lay_out(b, row);
            if (k > 0) {
                b.cpu->cycles = int32_t(ends[k - 1]);  // the slice ends behind access k
                b.cpu->run();
                ASSERT_EQ(b.log.size(), k);
            }
            b.cpu->set_input_line(6, 1);
            b.run_cycles(200, 200);
            const stacked s = interrupt_frame(b);
            ASSERT_TRUE(s.taken);
            EXPECT_EQ(s.pc, k <= row.sample_after ? next : next + 2);
            EXPECT_EQ(s.sr, sr);
        }
    }
}
