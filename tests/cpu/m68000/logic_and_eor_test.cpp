// AND and EOR: the flag rules over boundary values in the register, memory-source and
// memory-destination forms, the long forms' Z over both halves, byte lanes at odd
// addresses, the write order of a long in memory, what a split at the final prefetch
// leaves, and where each form samples a pending interrupt.
#include "logic_fixture.h"

using namespace m68k_logic_test;

namespace {

enum class op { and_, eor };

struct logic_case {
    const char* what;
    op operation;
    int size;
    uint32_t d;  // the destination operand
    uint32_t s;  // the other operand (D1)
    uint16_t ccr_in;
    uint32_t result;
    uint16_t ccr_out;
};

const logic_case logic_cases[] = {
    {"AND.B keeps bits 8-31", op::and_, 1, 0x12345678, 0x0F, 0x0B, 0x12345608, 0x00},
    {"AND.B result with bit 7 set", op::and_, 1, 0x000000F0, 0x80, 0x03, 0x00000080, 0x08},
    {"AND.W 0x8000 of 0x8001", op::and_, 2, 0xABCD8001, 0x8000, 0x00, 0xABCD8000, 0x08},
    {"AND.W zero low word, high word kept", op::and_, 2, 0xABCD1200, 0x00FF, 0x13, 0xABCD0000, 0x14},
    {"AND.L zero low half only", op::and_, 4, 0x00010000, 0x0001FFFF, 0x04, 0x00010000, 0x00},
    {"AND.L zero high half only", op::and_, 4, 0x0000FFFF, 0xFFFFFFFF, 0x04, 0x0000FFFF, 0x00},
    {"AND.L zero", op::and_, 4, 0xFFFF0000, 0x0000FFFF, 0x1B, 0x00000000, 0x14},
    {"AND.L bit 31", op::and_, 4, 0x80000001, 0x80000000, 0x00, 0x80000000, 0x08},
    {"EOR.B keeps bits 8-31", op::eor, 1, 0x123456FF, 0x0F, 0x03, 0x123456F0, 0x08},
    {"EOR.W to zero, X kept", op::eor, 2, 0x5555AAAA, 0xAAAA, 0x1F, 0x55550000, 0x14},
    {"EOR.L zero low half only", op::eor, 4, 0x00010000, 0x00000000, 0x04, 0x00010000, 0x00},
    {"EOR.L bit 31", op::eor, 4, 0x7FFFFFFF, 0xFFFFFFFF, 0x00, 0x80000000, 0x08},
    {"EOR.L bit 15 is not the sign", op::eor, 4, 0x00000000, 0x00008000, 0x08, 0x00008000, 0x00},
    {"EOR.L zero", op::eor, 4, 0x0F0F0F0F, 0x0F0F0F0F, 0x03, 0x00000000, 0x04},
};

uint16_t size_bits(int size) { return size == 1 ? 0x00 : size == 2 ? 0x40 : 0x80; }
uint32_t mask(int size) { return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

class Logic : public logic_fixture {
protected:
    // The destination in D0, in memory through (A2) as source (AND only) or as
    // destination; D1 is the other operand. A byte in memory sits at an odd address.
    enum class form { register_, memory_source, memory_destination };
    void check(const logic_case& k, form f) {
        const uint16_t sz = size_bits(k.size);
        uint16_t opcode;
        if (k.operation == op::and_)
            opcode = f == form::register_        ? uint16_t(0xC001 | sz)            // AND D1,D0
                     : f == form::memory_source ? uint16_t(0xC012 | sz)            // AND (A2),D0
                                                : uint16_t(0xC312 | sz);           // AND D1,(A2)
        else
            opcode = f == form::register_ ? uint16_t(0xB300 | sz) : uint16_t(0xB312 | sz);  // EOR D1,D0 / D1,(A2)
        const uint32_t at = k.size == 1 ? 0x2001 : 0x2000;
        place({opcode}, uint16_t(0x2700 | k.ccr_in));
        m68000_device& c = cpu();
        c.regs[10] = at;
        b.poke_word(0x2000, 0x5A5A);  // the neighbour of an odd byte
        if (f == form::register_) {
            c.regs[0] = k.d;
            c.regs[1] = k.s;
        } else if (f == form::memory_source) {
            c.regs[0] = k.d;
            if (k.size == 4) b.poke_long(at, k.s);
            else if (k.size == 2) b.poke_word(at, uint16_t(k.s));
            else b.poke(at, uint8_t(k.s));
        } else {
            c.regs[1] = k.s;
            if (k.size == 4) b.poke_long(at, k.d);
            else if (k.size == 2) b.poke_word(at, uint16_t(k.d));
            else b.poke(at, uint8_t(k.d));
        }
        boundary();
        run();
        const char* names[] = {" (register)", " (memory source)", " (memory destination)"};
        const std::string what = std::string(k.what) + names[int(f)];
        EXPECT_EQ(c.sr & 0x1F, k.ccr_out) << what;
        EXPECT_EQ(c.sr & 0xFFE0, 0x2700) << what;
        if (f != form::memory_destination) {
            EXPECT_EQ(c.regs[0], k.result) << what;
            EXPECT_EQ(writes(), 0) << what;
            return;
        }
        EXPECT_EQ(c.regs[1], k.s) << what << ": Dx is only read";
        const uint32_t got = k.size == 4 ? uint32_t(b.peek_word(at)) << 16 | b.peek_word(at + 2)
                             : k.size == 2 ? b.peek_word(at)
                                           : b.peek(at);
        EXPECT_EQ(got, k.result & mask(k.size)) << what;
        if (k.size == 1) {
            EXPECT_EQ(b.peek(0x2000), 0x5A) << what << ": the neighbouring byte";
            // The byte went out in both halves of the data word, on the low lane.
            const m68k_bench::bus_access& w = b.log.back();
            EXPECT_TRUE(w.write);
            EXPECT_EQ(w.lanes, 0x00FF);
            EXPECT_EQ(w.data, uint16_t((k.result & 0xFF) * 0x0101)) << what;
        }
    }
};

TEST_F(Logic, FlagsAndResultsInEveryForm) {
    for (const logic_case& k : logic_cases) {
        check(k, form::register_);
        if (k.operation == op::and_) check(k, form::memory_source);
        check(k, form::memory_destination);
    }
}

// AND.B keeps in alu_result the AND of the whole source word with Dx: at an odd
// address the word read as it came, at an even one the byte moved down.
TEST_F(Logic, AndByteLeavesTheWordAnd) {
    for (uint32_t at : {0x2000u, 0x2001u}) {
        place({0xC012});  // AND.B (A2),D0
        cpu().regs[0] = 0x0000FF0F;
        cpu().regs[10] = at;
        b.poke_word(0x2000, 0xC33C);
        boundary();
        run();
        EXPECT_EQ(cpu().alu_result, at & 1 ? 0xC30C : 0x0003) << std::hex << at;
        EXPECT_EQ(cpu().regs[0], at & 1 ? 0x0000FF0Cu : 0x0000FF03u);
    }
}

// AND.L D3,D3 leaves D3 and sets N and Z from it; EOR.L D3,D3 clears it.
TEST_F(Logic, SameRegisterTwice) {
    place({0xC683});  // AND.L D3,D3
    cpu().regs[3] = 0x80000000;
    boundary();
    run();
    EXPECT_EQ(cpu().regs[3], 0x80000000u);
    EXPECT_EQ(cpu().sr & 0x0F, 0x08);
    place({0xB783});  // EOR.L D3,D3
    cpu().regs[3] = 0x80000001;
    boundary();
    run();
    EXPECT_EQ(cpu().regs[3], 0u);
    EXPECT_EQ(cpu().sr & 0x0F, 0x04);
}

// A byte (A7)+ or -(A7) moves the active stack pointer by 2.
TEST_F(Logic, ByteStepsOfTheStackPointer) {
    struct {
        uint16_t opcode;
        uint32_t ssp;
    } forms[] = {{0xC01F, 0x5002}, {0xC027, 0x4FFE}, {0xB31F, 0x5002}, {0xB327, 0x4FFE}, {0xC31F, 0x5002}};
    for (const auto& f : forms) {
        place({f.opcode});
        run();
        EXPECT_EQ(cpu().regs[16], f.ssp) << std::hex << f.opcode;
        EXPECT_EQ(cpu().regs[15], 0x4000u);
    }
}

// A long in memory is written low word first: stopped after its first write, memory
// holds the new low word and the old high word, and sr is final.
TEST_F(Logic, LongDestinationWrittenLowWordFirst) {
    place({0xC392});  // AND.L D1,(A2)
    cpu().regs[1] = 0x0F0F0F0F;
    cpu().regs[10] = 0x2000;
    b.poke_long(0x2000, 0xFFFF8888);
    boundary();
    EXPECT_EQ(call(16), 0);  // read, read, prefetch, the low word's write
    EXPECT_EQ(b.peek_word(0x2000), 0xFFFF);
    EXPECT_EQ(b.peek_word(0x2002), 0x0808);
    EXPECT_EQ(cpu().sr & 0x0F, 0x00);
    call(100);
    EXPECT_EQ(b.peek_word(0x2000), 0x0F0F);
    EXPECT_EQ(cpu().substate, 0);
}

// Stopped at the final prefetch, the long forms whose low half stands alone in sr
// show its flags: EOR.L D1,(A2) of 0x0000FFFF into 0x1234FFFF has a zero low word (Z)
// and ends with Z clear; EOR.L and AND.L into Dn hold the new low word only.
TEST_F(Logic, LongFormsStoppedAtTheFinalPrefetch) {
    place({0xB392});  // EOR.L D1,(A2)
    cpu().regs[1] = 0x0000FFFF;
    cpu().regs[10] = 0x2000;
    b.poke_long(0x2000, 0x1234FFFF);
    boundary();
    EXPECT_EQ(call(12), 0);
    EXPECT_EQ(cpu().substate, 6);
    EXPECT_EQ(cpu().sr & 0x0F, 0x04);
    call(100);
    EXPECT_EQ(cpu().sr & 0x0F, 0x00);
    EXPECT_EQ(b.peek_word(0x2000), 0x1234);
    EXPECT_EQ(b.peek_word(0x2002), 0x0000);

    struct {
        const char* what;
        std::initializer_list<uint16_t> words;
        int32_t budget;
        uint32_t d1;
        uint32_t d0_stopped, d0_final;
        uint16_t ccr_stopped, ccr_final;
    } forms[] = {
        {"EOR.L D1,D0", {0xB380}, 4, 0xFFFFF0F0, 0x12340000, 0xEDCB0000, 0x04, 0x08},
        {"AND.L D1,D0", {0xC081}, 4, 0x0000F000, 0x1234F000, 0x0000F000, 0x08, 0x00},
        {"AND.L #imm,D0", {0xC0BC, 0x8000, 0x0000}, 12, 0, 0x12340000, 0x00000000, 0x04, 0x04},
    };
    for (const auto& f : forms) {
        place(f.words);
        cpu().regs[0] = 0x1234F0F0;
        cpu().regs[1] = f.d1;
        boundary();
        EXPECT_EQ(call(f.budget), 0) << f.what;
        EXPECT_EQ(cpu().regs[0], f.d0_stopped) << f.what;
        EXPECT_EQ(cpu().sr & 0x0F, f.ccr_stopped) << f.what;
        EXPECT_EQ(call(100), 96) << f.what << ": 4 closing cycles on resuming";
        EXPECT_EQ(cpu().regs[0], f.d0_final) << f.what;
        EXPECT_EQ(cpu().sr & 0x0F, f.ccr_final) << f.what;
    }
}

// An interrupt that becomes pending while the state is stopped at its final prefetch
// is taken at its end by the long register forms and the memory forms, and only after
// the next instruction by the byte and word register forms.
TEST_F(Logic, InterruptSampledAroundTheFinalPrefetch) {
    struct {
        const char* what;
        uint16_t opcode;
        int32_t budget;  // up to and including the final prefetch
        bool takes_it;
    } forms[] = {
        {"AND.W D1,D0", 0xC041, 4, false}, {"AND.L D1,D0", 0xC081, 4, true}, {"AND.W (A2),D0", 0xC052, 8, false},
        {"AND.L (A2),D0", 0xC092, 12, true}, {"AND.W D1,(A2)", 0xC352, 8, true}, {"EOR.B D1,D0", 0xB300, 4, false},
        {"EOR.L D1,D0", 0xB380, 4, true},   {"EOR.L D1,(A2)", 0xB392, 12, true},
    };
    for (const auto& f : forms) {
        place({f.opcode}, 0x2000);
        cpu().regs[10] = 0x2000;
        boundary();
        EXPECT_EQ(call(f.budget), 0) << f.what;
        EXPECT_EQ(b.log.back().status, 0x12) << f.what;
        cpu().set_input_line(6, 1);
        while (cpu().substate != 0) call(100);
        EXPECT_EQ(cpu().state == state_interrupt, f.takes_it) << f.what;
    }
}

// A word or long operand at an odd address faults at its first read: nothing written,
// sr as it was; a word (An)+ has stepped An, a long one has not, -(An) has.
TEST_F(Logic, OddOperandAddress) {
    struct {
        const char* what;
        uint16_t opcode;
        uint32_t a2_after;
    } forms[] = {
        {"AND.W (A2)+,D0", 0xC05A, 0x2003}, {"AND.L (A2)+,D0", 0xC09A, 0x2001}, {"AND.W D1,-(A2)", 0xC362, 0x1FFF},
        {"EOR.L D1,-(A2)", 0xB3A2, 0x1FFD}, {"EOR.W D1,(A2)", 0xB352, 0x2001},
    };
    for (const auto& f : forms) {
        place({f.opcode}, 0x270F);
        cpu().regs[10] = 0x2001;
        boundary();
        call(100);
        EXPECT_EQ(cpu().state, state_address_error) << f.what;
        EXPECT_EQ(cpu().regs[10], f.a2_after) << f.what;
        EXPECT_EQ(cpu().sr, 0x270F) << f.what;
        EXPECT_EQ(writes(), 0) << f.what;
    }
}

}  // namespace
