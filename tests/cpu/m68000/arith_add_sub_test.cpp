// OR, ADD, SUB, ADDA, SUBA, ADDX and SUBX: the flag rules over boundary values and
// drawn operands in every size, in the register, memory-source, immediate and
// memory-destination forms, against a model written here; the edge cases the rules
// name (registers named twice, A7, sign extension, Z only cleared); where each form
// samples a pending interrupt and what a stopped state shows; the address errors of
// odd operands; and splits at every cycle with save and load.
#include <cstdint>
#include <vector>

#include "arith_fixture.h"

using namespace m68k_arith_test;

namespace {

enum class op { add, sub, addx, subx, or_ };

struct model_result {
    uint32_t r;
    uint16_t ccr;
};

uint32_t mask_of(int size) { return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

// d op s at the size, with the flags as the rules state them.
model_result model(op o, int size, uint32_t d, uint32_t s, uint16_t ccr_in) {
    const uint64_t m = mask_of(size), msb = (m + 1) >> 1;
    const uint64_t D = d & m, S = s & m, x = (ccr_in >> 4) & 1;
    uint64_t r = 0;
    bool c = false, v = false;
    if (o == op::or_) {
        r = D | S;
        return {uint32_t(r), uint16_t((ccr_in & 0x10) | (r == 0 ? 4 : 0) | ((r & msb) ? 8 : 0))};
    }
    if (o == op::add || o == op::addx) {
        const uint64_t t = D + S + (o == op::addx ? x : 0);
        r = t & m;
        c = t > m;
        v = ((D & msb) == (S & msb)) && ((r & msb) != (D & msb));
    } else {
        const int64_t t = int64_t(D) - int64_t(S) - int64_t(o == op::subx ? x : 0);
        r = uint64_t(t) & m;
        c = t < 0;
        v = ((D & msb) != (S & msb)) && ((r & msb) != (D & msb));
    }
    const bool extended = o == op::addx || o == op::subx;
    const bool z = extended ? ((ccr_in & 4) && r == 0) : r == 0;
    return {uint32_t(r), uint16_t((c ? 0x11 : 0) | ((r & msb) ? 8 : 0) | (z ? 4 : 0) | (v ? 2 : 0))};
}

uint16_t line_of(op o) { return o == op::or_ ? 0x8000 : (o == op::sub || o == op::subx) ? 0x9000 : 0xD000; }
uint16_t size_bits(int size) { return size == 1 ? 0 : size == 2 ? 1 : 2; }
const char* name_of(op o) {
    switch (o) {
    case op::add: return "ADD";
    case op::sub: return "SUB";
    case op::addx: return "ADDX";
    case op::subx: return "SUBX";
    default: return "OR";
    }
}

class Arithmetic : public arith_fixture {
protected:
    // The forms of one operation and size; each returns the destination after the
    // instruction and leaves sr as the instruction left it. d is the destination
    // operand, s the source.
    enum class form { registers, memory_source, immediate, memory_destination, predecrement };

    uint32_t run_form(op o, int size, form f, uint32_t d, uint32_t s, uint16_t ccr, int64_t* cycles = nullptr) {
        const uint16_t sz = size_bits(size), line = line_of(o);
        const uint16_t sr = uint16_t(0x2700 | ccr);
        const uint32_t keep = ~mask_of(size);
        const uint32_t high = 0x5A5A5A5Au;  // bits of the destination register outside the size
        uint32_t result = 0;
        m68000_device& c = cpu();
        const bool extended = o == op::addx || o == op::subx;
        if (f == form::registers) {
            // OP D0,D1, ADDX D0,D1
            place({uint16_t(line | 0x0200 | (extended ? 0x0100 : 0) | (sz << 6)), 0x4E71}, sr);
            c.regs[0] = s;
            c.regs[1] = (high & keep) | (d & mask_of(size));
        } else if (f == form::memory_source) {
            place({uint16_t(line | 0x0200 | (sz << 6) | 0x10), 0x4E71}, sr);  // OP (A0),D1
            c.regs[8] = 0x3000;
            c.regs[1] = (high & keep) | (d & mask_of(size));
            poke_sized(0x3000, size, s);
        } else if (f == form::immediate) {
            const uint16_t opw = uint16_t(line | 0x0200 | (sz << 6) | 0x3C);  // OP #s,D1
            if (size == 4) place({opw, uint16_t(s >> 16), uint16_t(s), 0x4E71}, sr);
            else place({opw, uint16_t(size == 1 ? (0x1200 | (s & 0xFF)) : s), 0x4E71}, sr);
            c.regs[1] = (high & keep) | (d & mask_of(size));
        } else if (f == form::memory_destination) {
            place({uint16_t(line | 0x0200 | ((sz + 4) << 6) | 0x10), 0x4E71}, sr);  // OP D1,(A0)
            c.regs[8] = 0x3000;
            c.regs[1] = (high & keep) | (s & mask_of(size));
            poke_sized(0x3000, size, d);
        } else {
            place({uint16_t(line | 0x0300 | (sz << 6) | 0x08), 0x4E71}, sr);  // ADDX -(A0),-(A1)
            c.regs[8] = 0x3000 + uint32_t(size);
            c.regs[9] = 0x3100 + uint32_t(size);
            poke_sized(0x3000, size, s);
            poke_sized(0x3100, size, d);
        }
        boundary();
        const auto out = run();
        if (cycles) *cycles = out.cycles;
        if (f == form::memory_destination || f == form::predecrement) {
            result = peek_sized(f == form::predecrement ? 0x3100 : 0x3000, size);
        } else {
            result = c.regs[1] & mask_of(size);
            EXPECT_EQ(c.regs[1] & keep, high & keep) << "bits outside the size";
        }
        return result;
    }
    void poke_sized(uint32_t a, int size, uint32_t v) {
        if (size == 1) b.poke(a, uint8_t(v));
        else if (size == 2) b.poke_word(a, uint16_t(v));
        else b.poke_long(a, v);
    }
    uint32_t peek_sized(uint32_t a, int size) {
        if (size == 1) return b.peek(a);
        if (size == 2) return b.peek_word(a);
        return (uint32_t(b.peek_word(a)) << 16) | b.peek_word(a + 2);
    }
    void expect(op o, int size, form f, uint32_t d, uint32_t s, uint16_t ccr) {
        const model_result want = model(o, size, d, s, ccr);
        const uint32_t got = run_form(o, size, f, d, s, ccr);
        if (got != want.r || (cpu().sr & 0x1F) != want.ccr || (cpu().sr & 0xFFE0) != 0x2700)
            ADD_FAILURE() << name_of(o) << " size " << size << " form " << int(f) << std::hex << ": " << d << ", " << s
                          << " ccr " << ccr << " gives " << got << " sr " << cpu().sr << ", want " << want.r << " ccr "
                          << want.ccr;
    }
};

// The values where the flags turn: 0, 1, the sign bit and its neighbours, all ones.
std::vector<uint32_t> boundary_values(int size) {
    const uint32_t m = mask_of(size), msb = (m >> 1) + 1;
    return {0, 1, 2, msb - 1, msb, msb + 1, m - 1, m, 0x5A5A5A5Au & m};
}

TEST_F(Arithmetic, FlagRulesOverBoundaryValues) {
    const op ops[] = {op::add, op::sub, op::or_};
    const form forms[] = {form::registers, form::memory_source, form::immediate, form::memory_destination};
    for (op o : ops)
        for (int size : {1, 2, 4})
            for (form f : forms)
                for (uint32_t d : boundary_values(size))
                    for (uint32_t s : boundary_values(size))
                        for (uint16_t ccr : {0x00, 0x1F}) expect(o, size, f, d, s, ccr);
    for (op o : {op::addx, op::subx})
        for (int size : {1, 2, 4})
            for (form f : {form::registers, form::predecrement})
                for (uint32_t d : boundary_values(size))
                    for (uint32_t s : boundary_values(size))
                        for (uint16_t ccr : {0x00, 0x04, 0x10, 0x14, 0x1B}) expect(o, size, f, d, s, ccr);
}

TEST_F(Arithmetic, DrawnOperandsInEveryForm) {
    uint64_t seed = 0x243F6A8885A308D3ull;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(seed >> 32);
    };
    for (int i = 0; i < 150; i++) {
        const uint32_t d = next(), s = next();
        const uint16_t ccr = uint16_t(next() & 0x1F);
        for (int size : {1, 2, 4}) {
            for (op o : {op::add, op::sub, op::or_})
                for (form f : {form::registers, form::memory_source, form::immediate, form::memory_destination})
                    expect(o, size, f, d, s, ccr);
            for (op o : {op::addx, op::subx})
                for (form f : {form::registers, form::predecrement}) expect(o, size, f, d, s, ccr);
        }
    }
}

// The cycles of each form: the long register forms charge 4 after their prefetch,
// the long memory sources 2, the memory destinations and byte and word forms none.
TEST_F(Arithmetic, FormCycles) {
    const struct {
        op o;
        int size;
        form f;
        int64_t cycles;
    } cases[] = {
        {op::add, 1, form::registers, 4},           {op::sub, 2, form::registers, 4},
        {op::or_, 4, form::registers, 8},           {op::add, 4, form::registers, 8},
        {op::sub, 4, form::memory_source, 14},      {op::or_, 4, form::memory_source, 14},
        {op::add, 2, form::memory_source, 8},       {op::add, 4, form::immediate, 16},
        {op::or_, 4, form::immediate, 16},          {op::sub, 1, form::immediate, 8},
        {op::add, 1, form::memory_destination, 12}, {op::sub, 4, form::memory_destination, 20},
        {op::or_, 4, form::memory_destination, 20}, {op::addx, 1, form::registers, 4},
        {op::subx, 4, form::registers, 8},          {op::addx, 2, form::predecrement, 18},
        {op::subx, 4, form::predecrement, 30},
    };
    for (const auto& k : cases) {
        int64_t cycles = 0;
        run_form(k.o, k.size, k.f, 0x1234, 0x4321, 0, &cycles);
        EXPECT_EQ(cycles, k.cycles) << name_of(k.o) << " " << k.size << " form " << int(k.f);
    }
}

// The examples the rules give.
TEST_F(Arithmetic, NamedEdgeCases) {
    m68000_device& c = cpu();
    // ADD.L D3,D3 doubles, SUB.L D3,D3 clears with Z alone: the high half reads the
    // register's high word, unchanged by the low half.
    place({0xD683, 0x4E71});
    c.regs[3] = 0xC0000001;
    run();
    EXPECT_EQ(c.regs[3], 0x80000002u);
    EXPECT_EQ(c.sr & 0x1F, 0x19);
    place({0x9683, 0x4E71}, 0x271F);
    c.regs[3] = 0xC0000001;
    run();
    EXPECT_EQ(c.regs[3], 0u);
    EXPECT_EQ(c.sr & 0x1F, 0x04);
    // ADD.L D1,D2 with a zero high result: sr has X and C only, alu_flags the high
    // half's Z too.
    place({0xD481, 0x4E71});
    c.regs[1] = 0xFFFF0003;
    c.regs[2] = 0x00010005;
    run();
    EXPECT_EQ(c.regs[2], 8u);
    EXPECT_EQ(c.sr & 0x1F, 0x11);
    EXPECT_EQ(c.alu_flags, 0x15);
    // ADD.W A7,D0 takes the active stack pointer's low word.
    place({0xD04F, 0x4E71});
    run();
    EXPECT_EQ(c.regs[0], 0x5000u);
    place({0xD04F, 0x4E71}, 0x0700);
    run();
    EXPECT_EQ(c.regs[0], 0x4000u);
    // ADD.B #imm: the immediate word's high byte takes no part.
    place({0xD03C, 0x12FE, 0x4E71});
    c.regs[0] = 0x01;
    run();
    EXPECT_EQ(c.regs[0], 0xFFu);
    // ADD.B D0,(A7)+ and SUB.B D0,-(A7) step the stack pointer by 2, (A3)+ by 1.
    place({0xD11F, 0x4E71});
    run();
    EXPECT_EQ(c.regs[16], 0x5002u);
    place({0x9127, 0x4E71});
    run();
    EXPECT_EQ(c.regs[16], 0x4FFEu);
    place({0xD11B, 0x4E71});
    c.regs[11] = 0x3001;
    run();
    EXPECT_EQ(c.regs[11], 0x3002u);
    // ADD.B D1,(A0) at an odd address: the low lane, the byte in both halves.
    place({0xD310, 0x4E71});
    c.regs[8] = 0x3001;
    c.regs[1] = 0x2D;
    b.poke_word(0x3000, 0x122D);
    boundary();
    run();
    EXPECT_EQ(b.peek_word(0x3000), 0x125A);
    ASSERT_EQ(b.log.size(), 3u);
    EXPECT_EQ(b.log[0].lanes, 0x00FF);
    EXPECT_EQ(b.log[2].lanes, 0x00FF);
    EXPECT_EQ(b.log[2].data, 0x5A5A);
    // OR.L D2,(A3): the low word at A3 + 2 first; sr clear of N and Z, alu_flags the
    // zero high half's.
    place({0x8593, 0x4E71}, 0x2710);
    c.regs[2] = 0x00008000;
    c.regs[11] = 0x3000;
    run();
    ASSERT_EQ(b.log.size(), 5u);
    EXPECT_EQ(b.log[3].address & 0xFFFFFF, 0x3002u);
    EXPECT_EQ(b.log[3].data, 0x8000);
    EXPECT_EQ(b.log[4].address & 0xFFFFFF, 0x3000u);
    EXPECT_EQ(b.log[4].data, 0x0000);
    EXPECT_EQ(c.sr, 0x2710);
    EXPECT_EQ(c.alu_flags, 0x14);
}

TEST_F(Arithmetic, AddressArithmeticSignExtendsAndKeepsTheFlags) {
    m68000_device& c = cpu();
    const struct {
        uint16_t words[3];
        int n;
        uint32_t ax_in, source;  // A1 before; D0 (register forms)
        uint32_t ax_out;
        uint16_t alu_flags;  // 0xFFFF: not checked
    } cases[] = {
        {{0xD2C0, 0x4E71}, 2, 0x00010000, 0x12348000, 0x00008000, 0x15},   // ADDA.W D0,A1
        {{0xD2FC, 0xFFFF, 0x4E71}, 3, 0, 0, 0xFFFFFFFF, 0xFFFF},           // ADDA.W #-1,A1
        {{0x92FC, 0x0001, 0x4E71}, 3, 0, 0, 0xFFFFFFFF, 0x19},             // SUBA.W #1,A1
        {{0x92C0, 0x4E71}, 2, 0x00001000, 0xFFFF8000, 0x00009000, 0xFFFF}, // SUBA.W D0,A1
        {{0xD3FC, 0x0000, 0x0001}, 3, 0xFFFFFFFF, 0, 0, 0x15},             // ADDA.L #1,A1
        {{0xD3C0, 0x4E71}, 2, 0x7FFFFFFF, 0x00000001, 0x80000000, 0xFFFF}, // ADDA.L D0,A1
        {{0x93C0, 0x4E71}, 2, 0x00000000, 0x00000001, 0xFFFFFFFF, 0xFFFF}, // SUBA.L D0,A1
    };
    for (const auto& k : cases) {
        for (uint16_t sr : {0x2700, 0x271F}) {
            if (k.n == 2) place({k.words[0], k.words[1]}, sr);
            else place({k.words[0], k.words[1], k.words[2], 0x4E71}, sr);
            c.regs[9] = k.ax_in;
            c.regs[0] = k.source;
            run();
            EXPECT_EQ(c.regs[9], k.ax_out) << std::hex << k.words[0];
            EXPECT_EQ(c.sr, sr) << "the status register never changes";
            if (k.alu_flags != 0xFFFF) {
                EXPECT_EQ(c.alu_flags, k.alu_flags) << std::hex << k.words[0];
            }
        }
    }
    // The same register as source and destination, and (An)+ / -(An) on Ax itself.
    place({0xD6CB, 0x4E71});  // ADDA.W A3,A3
    c.regs[11] = 0x00018000;
    run();
    EXPECT_EQ(c.regs[11], 0x00010000u);
    place({0x96CB, 0x4E71});  // SUBA.W A3,A3
    c.regs[11] = 0x00018000;
    run();
    EXPECT_EQ(c.regs[11], 0x00020000u);
    place({0xD7CB, 0x4E71});  // ADDA.L A3,A3
    c.regs[11] = 0x40000003;
    run();
    EXPECT_EQ(c.regs[11], 0x80000006u);
    place({0x97CB, 0x4E71});  // SUBA.L A3,A3
    c.regs[11] = 0x40000003;
    run();
    EXPECT_EQ(c.regs[11], 0u);
    place({0xD4DA, 0x4E71});  // ADDA.W (A2)+,A2: the word added to the advanced register
    c.regs[10] = 0x2000;
    b.poke_word(0x2000, 0x0010);
    run();
    EXPECT_EQ(c.regs[10], 0x2012u);
    place({0x94E2, 0x4E71});  // SUBA.W -(A2),A2
    c.regs[10] = 0x2000;
    b.poke_word(0x1FFE, 0x0010);
    run();
    EXPECT_EQ(c.regs[10], 0x1FEEu);
    place({0xDFDF, 0x4E71});  // ADDA.L (A7)+,A7
    b.poke_long(0x5000, 0x00000100);
    run();
    EXPECT_EQ(c.regs[16], 0x5104u);
    place({0xDEC5, 0x4E71});  // ADDA.W D5,A7 in supervisor mode
    c.regs[5] = 0xFFFFFFF0;
    run();
    EXPECT_EQ(c.regs[16], 0x4FF0u);
    EXPECT_EQ(c.regs[15], 0x4000u);
}

TEST_F(Arithmetic, ExtendedMemoryFormsWithOneRegister) {
    m68000_device& c = cpu();
    place({0xD108, 0x4E71});  // ADDX.B -(A0),-(A0)
    c.regs[8] = 0x3002;
    b.poke(0x3001, 0x01);
    b.poke(0x3000, 0x02);
    run();
    EXPECT_EQ(c.regs[8], 0x3000u);
    EXPECT_EQ(b.peek(0x3000), 0x03);
    place({0xD188, 0x4E71});  // ADDX.L -(A0),-(A0)
    c.regs[8] = 0x3008;
    b.poke_long(0x3004, 0x00000001);
    b.poke_long(0x3000, 0x7FFFFFFF);
    run();
    EXPECT_EQ(c.regs[8], 0x3000u);
    EXPECT_EQ((uint32_t(b.peek_word(0x3000)) << 16) | b.peek_word(0x3002), 0x80000000u);
    ASSERT_EQ(b.log.size(), 7u);
    const uint32_t order[] = {0x3006, 0x3004, 0x3002, 0x3000, 0x3002, 0x1004, 0x3000};
    for (size_t i = 0; i < 7; i++) EXPECT_EQ(b.log[i].address & 0xFFFFFF, order[i]) << i;
    EXPECT_EQ(c.sr & 0x1F, 0x0A);
    place({0xDF0F, 0x4E71});  // ADDX.B -(A7),-(A7): 2 each
    b.poke(0x4FFE, 0x10);
    b.poke(0x4FFC, 0x20);
    run();
    EXPECT_EQ(c.regs[16], 0x4FFCu);
    EXPECT_EQ(b.peek(0x4FFC), 0x30);
}

// Where a pending interrupt is sampled: before the prefetch in the byte and word
// register forms, after it in the long register forms, the ADDA and SBCD register
// forms and the memory destinations, and between the two writes of a long memory
// destination. A state is stopped at the access named, the interrupt is raised, and
// the state resumed.
TEST_F(Arithmetic, InterruptSampleAroundTheStop) {
    const struct {
        const char* what;
        uint16_t opcode;
        int stop_after;  // accesses
        bool taken;
    } cases[] = {
        {"ADD.W D0,D1 at its prefetch", 0xD240, 1, false},
        {"OR.B D0,D1 at its prefetch", 0x8200, 1, false},
        {"ADDX.W D0,D1 at its prefetch", 0xD340, 1, false},
        {"ADD.L D0,D1 at its prefetch", 0xD280, 1, true},
        {"OR.L D0,D1 at its prefetch", 0x8280, 1, true},
        {"ADDX.L D0,D1 at its prefetch", 0xD380, 1, true},
        {"ADD.L (A0),D1 at its prefetch", 0xD290, 3, true},
        {"ADDA.W D0,A1 at its prefetch", 0xD2C0, 1, true},
        {"SBCD D0,D1 at its prefetch", 0x8300, 1, true},
        {"ADD.W D1,(A0) at its prefetch", 0xD350, 2, true},
        {"ADD.W D1,(A0) at its write", 0xD350, 3, false},
        {"ADD.L D1,(A0) at its first write", 0xD390, 4, true},
        {"ADD.L D1,(A0) at its last write", 0xD390, 5, false},
        {"ADDX.B -(A0),-(A1) at its prefetch", 0xD308, 3, true},
        {"ADDX.L -(A0),-(A1) at its prefetch", 0xD388, 6, true},
    };
    for (const auto& k : cases) {
        // The least budget for the accesses up to the stop (internal cycles included).
        int32_t budget = 0;
        for (int32_t t = 1; t < 64; t++) {
            place({k.opcode, 0x4E71}, 0x2000);
            cpu().regs[8] = 0x3000;
            cpu().regs[9] = 0x3100;
            boundary();
            call(t);
            if (cpu().substate == 2 * k.stop_after) {
                budget = t;
                break;
            }
        }
        ASSERT_NE(budget, 0) << k.what;
        cpu().set_input_line(3, 1);
        call(200);
        EXPECT_EQ(cpu().substate, 0) << k.what;
        EXPECT_EQ(cpu().state == state_interrupt, k.taken) << k.what;
        cpu().set_input_line(3, 0);
    }
}

// What a state shows while it stands stopped at its prefetch.
TEST_F(Arithmetic, StoppedLongStatesShowTheirHalves) {
    m68000_device& c = cpu();
    // ADD.L D0,D1: the new low word, the old high word, the low half's five flags.
    place({0xD280, 0x4E71});
    c.regs[0] = 0x00000001;
    c.regs[1] = 0x0000FFFF;
    call(4);
    EXPECT_EQ(c.substate, 2);
    EXPECT_EQ(c.regs[1], 0x00000000u);
    EXPECT_EQ(c.sr & 0x1F, 0x15);
    call(100);
    EXPECT_EQ(c.regs[1], 0x00010000u);
    EXPECT_EQ(c.sr & 0x1F, 0x00);
    // ADD.L (A0),D1: the final flags already, the high word waiting in alu_result.
    place({0xD290, 0x4E71});
    c.regs[8] = 0x3000;
    c.regs[1] = 0x7FFFFFFF;
    b.poke_long(0x3000, 1);
    boundary();
    call(12);
    EXPECT_EQ(c.substate, 6);
    EXPECT_EQ(c.regs[1], 0x7FFF0000u);
    EXPECT_EQ(c.sr & 0x1F, 0x0A);
    EXPECT_EQ(c.alu_result, 0x8000);
    const int32_t left = call(100);
    EXPECT_EQ(100 - left, 2) << "the closing cycles come with the resumed call";
    EXPECT_EQ(c.regs[1], 0x80000000u);
    // ADD.L D1,(A0): the low half's flags until the high half runs; memory unwritten.
    place({0xD390, 0x4E71});
    c.regs[8] = 0x3000;
    c.regs[1] = 0x00018000;
    b.poke_long(0x3000, 0x7FFF8000);
    boundary();
    call(12);
    EXPECT_EQ(c.substate, 6);
    EXPECT_EQ(c.sr & 0x1F, 0x17);
    // Stopped after the first write: the low word written, the high word not yet, the
    // flags final.
    call(4);
    EXPECT_EQ(c.substate, 8);
    EXPECT_EQ(b.peek_word(0x3002), 0x0000);
    EXPECT_EQ(b.peek_word(0x3000), 0x7FFF);
    EXPECT_EQ(c.sr & 0x1F, 0x0A);
    call(100);
    EXPECT_EQ((uint32_t(b.peek_word(0x3000)) << 16) | b.peek_word(0x3002), 0x80010000u);
    EXPECT_EQ(c.sr & 0x1F, 0x0A);
}

// Odd word and long operands: the cycles up to the address error, and what the
// register of (An)+ and -(An) shows.
TEST_F(Arithmetic, OddOperandsTakeTheAddressError) {
    const struct {
        const char* what;
        uint16_t words[3];
        uint32_t a0, a1;
        int cycles;
        uint32_t a0_after, a1_after;
    } cases[] = {
        {"SUB.W (A0),D1", {0x9250, 0x4E71}, 0x3001, 0, 8, 0x3001, 0},
        {"SUB.W (A0)+,D1", {0x9258, 0x4E71}, 0x3001, 0, 8, 0x3003, 0},
        {"SUB.L (A0)+,D1", {0x9298, 0x4E71}, 0x3001, 0, 8, 0x3001, 0},
        {"SUB.L -(A0),D1", {0x92A0, 0x4E71}, 0x3001, 0, 10, 0x2FFD, 0},
        {"ADD.W D1,(d16,A0)", {0xD368, 0x0011, 0x4E71}, 0x3000, 0, 12, 0x3000, 0},
        {"ADD.L (d8,A0,D0),D1", {0xD2B0, 0x0001, 0x4E71}, 0x3000, 0, 14, 0x3000, 0},
        {"ADDA.W (A0)+,A1", {0xD2D8, 0x4E71}, 0x3001, 0, 8, 0x3003, 0},
        {"OR.L D1,-(A0)", {0x83A0, 0x4E71}, 0x3001, 0, 10, 0x2FFD, 0},
        {"ADDX.W -(A0),-(A1), odd source", {0xD348, 0x4E71}, 0x3001, 0x3100, 10, 0x2FFF, 0x3100},
        {"ADDX.W -(A0),-(A1), odd destination", {0xD348, 0x4E71}, 0x3000, 0x3101, 14, 0x2FFE, 0x30FF},
        {"SUBX.L -(A0),-(A1), odd source", {0x9388, 0x4E71}, 0x3001, 0x3100, 10, 0x3001, 0x3100},
        {"SUBX.L -(A0),-(A1), odd destination", {0x9388, 0x4E71}, 0x3000, 0x3101, 18, 0x2FFC, 0x3101},
    };
    for (const auto& k : cases) {
        if (k.words[2]) place({k.words[0], k.words[1], k.words[2]});
        else place({k.words[0], k.words[1]});
        m68000_device& c = cpu();
        c.regs[8] = k.a0;
        c.regs[9] = k.a1;
        c.regs[1] = 0x11111111;
        const uint16_t sr = c.sr;
        boundary();
        const int32_t left = call(1000);
        EXPECT_EQ(c.state, state_address_error) << k.what;
        EXPECT_EQ(1000 - left, k.cycles) << k.what;
        EXPECT_EQ(c.regs[8], k.a0_after) << k.what;
        if (k.a1) {
            EXPECT_EQ(c.regs[9], k.a1_after) << k.what;
        }
        EXPECT_EQ(c.regs[1], 0x11111111u) << k.what;
        EXPECT_EQ(c.sr, sr) << k.what;
        for (const auto& a : b.log) EXPECT_FALSE(a.write) << k.what;
    }
}

TEST_F(Arithmetic, ByteFormsOfAnAddressRegisterAreIllegal) {
    for (uint16_t op : {uint16_t(0xD008), uint16_t(0x9008), uint16_t(0xD03D), uint16_t(0x903F), uint16_t(0x8048),
                        uint16_t(0xD0FD), uint16_t(0x80FE)}) {
        place({op, 0x4E71});
        EXPECT_EQ(cpu().state, state_illegal) << std::hex << op;
    }
}

// Splits after every access, each resumed from a saved and loaded machine state:
// every mode of the long register-destination states of ADD, the memory
// destinations, ADDA in both orders, OR.L, ADDX and SUBX, both index paths.
TEST_F(Arithmetic, SplitsAtEveryCycleGiveTheSameRun) {
    const std::vector<std::vector<uint16_t>> instructions = {
        {0xD280}, {0xD288}, {0xD290}, {0xD298}, {0xD2A0}, {0xD2A8, 0x0010}, {0xD2B0, 0x3004}, {0xD2B0, 0x3804},
        {0xD2B8, 0x2000}, {0xD2B9, 0x0000, 0x2000}, {0xD2BA, 0x0010}, {0xD2BB, 0x3804}, {0xD2BC, 0x8001, 0x7FFF},
        {0x9250}, {0x9218}, {0x923C, 0x0080}, {0xD350}, {0x9128, 0x0010}, {0xD3B0, 0x3804}, {0x93B9, 0x0000, 0x2000},
        {0xD2C0}, {0x92E8, 0x0010}, {0xD3D0}, {0x93FC, 0x0001, 0x0000}, {0xD3F0, 0x3804}, {0x8290}, {0x83A8, 0x0010},
        {0x82BC, 0x0000, 0x0001}, {0xD340}, {0x9380}, {0xD308}, {0x9348}, {0xD388}, {0x9388},
    };
    for (const auto& words : instructions) {
        const std::string why = split_sweep([&] {
            b.reset();
            uint32_t a = code;
            for (uint16_t w : words) {
                b.poke_word(a, w);
                a += 2;
            }
            b.poke_word(a, 0x4E71);
            m68000_device& c = cpu();
            c.regs[15] = 0x4000;
            c.regs[16] = 0x5000;
            c.sr = 0x2715;
            c.alu_flags = 0x15;
            c.regs[0] = 0x8000FFFF;
            c.regs[1] = 0x7FFF0001;
            for (int r = 8; r < 11; r++) c.regs[r] = 0x3010;
            for (uint32_t m = 0x2000; m < 0x2008; m += 2) b.poke_word(m, uint16_t(m * 0x9E37));
            for (uint32_t m = 0x3000; m < 0x3028; m += 2) b.poke_word(m, uint16_t(m * 0x9E37));
            boundary();
        });
        EXPECT_EQ(why, "") << std::hex << words[0];
    }
}

}  // namespace
