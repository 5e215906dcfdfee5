// ORI, ANDI, SUBI, ADDI, EORI and CMPI on a data register: the flag rules over
// boundary values in every size, the word the ALU leaves and its flags, the worked
// cases, the long forms split between their halves and their closing cycles, and where
// each form takes its interrupt sample.
#include "imm_fixture.h"

using namespace m68k_imm_test;

namespace {

const uint32_t boundaries[] = {0x00000000, 0x00000001, 0x0000007F, 0x00000080, 0x000000FF, 0x00007FFF,
                               0x00008000, 0x0000FFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x00010000,
                               0x12345678, 0xFFFF0001};

// The immediate words of an instruction: one for a byte or word (a byte immediate
// with a high byte that must not matter), two for a long.
std::vector<uint16_t> instruction(uint16_t opc, int size, uint32_t imm) {
    if (size == 4) return {opc, uint16_t(imm >> 16), uint16_t(imm), 0x4E71, 0x4E71};
    return {opc, uint16_t(size == 1 ? (0xA500 | (imm & 0xFF)) : imm), 0x4E71, 0x4E71};
}

class ImmRegister : public imm_fixture {
protected:
    void place_words(const std::vector<uint16_t>& w, uint16_t sr) {
        b.reset();
        uint32_t a = code;
        for (uint16_t x : w) {
            b.poke_word(a, x);
            a += 2;
        }
        cpu().regs[15] = 0x4000;
        cpu().regs[16] = 0x5000;
        cpu().sr = sr;
        cpu().alu_flags = sr & 0x1F;
        boundary();
    }
};

// Every operation and size on D2 over boundary destinations and immediates, from
// all flags clear and all set: the register (its other bits kept), sr, the cycles,
// and the ALU's word and flags as the rules give them.
TEST_F(ImmRegister, BoundaryValuesInEverySize) {
    int failed = 0;
    for (op o : all_ops)
        for (int size : {1, 2, 4})
            for (uint32_t d : boundaries)
                for (uint32_t s : boundaries)
                    for (uint16_t ccr : {uint16_t(0x00), uint16_t(0x1F)}) {
                        const uint32_t m = size_mask(size);
                        const std::vector<uint16_t> w = instruction(opcode(o, size, 0x02), size, s);
                        place_words(w, uint16_t(0x2700 | ccr));
                        const uint32_t outside = 0xC3C3C3C3u & ~m;
                        cpu().regs[2] = outside | (d & m);
                        cpu().data_temp = 0xBEEF0000;
                        const m68k_bench::bench::outcome r = run();
                        const outcome x = expect_operation(o, size, d, s, ccr);
                        const uint32_t dm = d & m, sm = s & m, r32 = x.result;
                        // The ALU's word: the byte and word rules of each operation (a
                        // byte ANDI on the register's whole low word); a long leaves its
                        // high word. Its flags: X is the carry for the
                        // subtractions and additions (CMPI's included), else X of sr;
                        // a long's are those of its high word's step.
                        uint16_t want_result, want_flags;
                        const bool arithmetic = o == op::addi || o == op::subi || o == op::cmpi;
                        if (size == 4) {
                            const uint32_t full = o == op::cmpi ? uint32_t(dm - sm) : r32;
                            want_result = uint16_t(full >> 16);
                            want_flags = uint16_t((x.ccr & 0x0B) | ((full >> 16) == 0 ? 0x04 : 0));
                            want_flags |= arithmetic ? (x.carry ? 0x10 : 0) : (ccr & 0x10);
                        } else {
                            switch (o) {
                            case op::andi: want_result = uint16_t(size == 1 ? ((outside | dm) & w[1]) : r32); break;
                            case op::addi: want_result = uint16_t(dm + sm); break;
                            case op::subi:
                            case op::cmpi: want_result = uint16_t(dm - sm); break;
                            default: want_result = uint16_t(r32); break;
                            }
                            want_flags = uint16_t((x.ccr & 0x0F) | (arithmetic ? (x.carry ? 0x10 : 0) : (ccr & 0x10)));
                        }
                        const int64_t cycles = size != 4 ? 8 : o == op::cmpi ? 14 : 16;
                        const m68000_device& c = cpu();
                        const bool ok = c.regs[2] == (outside | r32) && c.sr == (0x2700 | x.ccr) &&
                                        c.alu_result == want_result && c.alu_flags == want_flags &&
                                        r.cycles == cycles &&
                                        c.data_temp == (size == 4 ? s : (0xBEEF0000u | w[1]));
                        if (!ok && ++failed <= 12)
                            ADD_FAILURE() << op_name(o) << "." << size << std::hex << " d " << d << " s " << s
                                          << " ccr " << ccr << ": reg " << c.regs[2] << " want " << (outside | r32)
                                          << " sr " << c.sr << " want " << (0x2700 | x.ccr) << " alu_result "
                                          << c.alu_result << " want " << want_result << " alu_flags "
                                          << c.alu_flags << " want " << want_flags << " data_temp " << c.data_temp
                                          << std::dec << " cycles " << r.cycles << " want " << cycles;
                    }
    EXPECT_EQ(failed, 0);
}

// The worked cases of the rules, with the word the ALU leaves.
TEST_F(ImmRegister, WorkedCases) {
    struct row {
        const char* what;
        std::vector<uint16_t> words;
        uint32_t before;
        uint16_t ccr_in;
        uint32_t after;
        uint16_t ccr_out, alu_result;
        int cycles;
    } rows[] = {
        {"ORI.B #0x80 (word 0x0080)", {0x0000, 0x0080}, 0x12345600, 0x10, 0x12345680, 0x18, 0x0080, 8},
        {"ANDI.B word 0xFF0F", {0x0200, 0xFF0F}, 0x0000ABCD, 0x00, 0x0000AB0D, 0x00, 0xAB0D, 8},
        {"EORI.W equal to the low word", {0x0A40, 0x5678}, 0x12345678, 0x0B, 0x12340000, 0x04, 0x0000, 8},
        {"ADDI.B 0x80 to 0x80", {0x0600, 0x0080}, 0x00000080, 0x00, 0x00000000, 0x17, 0x0100, 8},
        {"SUBI.B 1 from 0", {0x0400, 0x0001}, 0x00000000, 0x00, 0x000000FF, 0x19, 0xFFFF, 8},
        {"SUBI.W 1 from 0x8000", {0x0440, 0x0001}, 0x00008000, 0x1F, 0x00007FFF, 0x02, 0x7FFF, 8},
        {"CMPI.W 1 against 0 keeps X", {0x0C40, 0x0001}, 0x00000000, 0x00, 0x00000000, 0x09, 0xFFFF, 8},
        {"byte immediate 0xFF01: only 0x01 counts", {0x0600, 0xFF01}, 0x000000FF, 0x00, 0x00000000, 0x15, 0x0100, 8},
        {"ADDI.L 1 to 0x0000FFFF", {0x0680, 0x0000, 0x0001}, 0x0000FFFF, 0x04, 0x00010000, 0x00, 0x0001, 16},
        {"ADDI.L 1 to 0xFFFFFFFF", {0x0680, 0x0000, 0x0001}, 0xFFFFFFFF, 0x00, 0x00000000, 0x15, 0x0000, 16},
        {"SUBI.L 1 from 0x00010000", {0x0480, 0x0000, 0x0001}, 0x00010000, 0x1F, 0x0000FFFF, 0x00, 0x0000, 16},
        {"ORI.L 0 on 0x00010000", {0x0080, 0x0000, 0x0000}, 0x00010000, 0x04, 0x00010000, 0x00, 0x0001, 16},
        {"ORI.L 0 on 0x00000001", {0x0080, 0x0000, 0x0000}, 0x00000001, 0x04, 0x00000001, 0x00, 0x0000, 16},
        {"CMPI.L of equal values", {0x0C80, 0x8000, 0x0001}, 0x80000001, 0x1B, 0x80000001, 0x14, 0x0000, 14},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint16_t> w = r.words;
        w.push_back(0x4E71);
        w.push_back(0x4E71);
        place_words(w, uint16_t(0x2700 | r.ccr_in));
        cpu().regs[0] = r.before;
        EXPECT_EQ(run().cycles, r.cycles);
        EXPECT_EQ(cpu().regs[0], r.after);
        EXPECT_EQ(cpu().sr, 0x2700 | r.ccr_out);
        EXPECT_EQ(cpu().alu_result, r.alu_result);
    }
    // CMPI.W's flags in alu_flags carry X with C.
    place({0x0C40, 0x0001, 0x4E71, 0x4E71});
    run();
    EXPECT_EQ(cpu().alu_flags, 0x0019);
}

// The pipeline after a data-register form: the next opcode in ir and ird, the word
// after it in irc, pc and prefetch_addr behind them; the accesses are program reads.
TEST_F(ImmRegister, LeavesTheNextInstructionDecoded) {
    for (int size : {1, 2, 4}) {
        SCOPED_TRACE(size);
        const uint32_t next = code + (size == 4 ? 6 : 4);
        place({opcode(op::ori, size, 0x00), 0x1111, 0x2222, 0x3333, 0x4444});
        b.poke_word(next, 0x4E71);
        b.poke_word(next + 2, 0xABCD);
        run();
        EXPECT_EQ(cpu().ird, 0x4E71);
        EXPECT_EQ(cpu().ir, 0x4E71);
        EXPECT_EQ(cpu().irc, 0xABCD);
        EXPECT_EQ(cpu().data_in, 0xABCD);
        EXPECT_EQ(cpu().pc, next + 2);
        EXPECT_EQ(cpu().prefetch_addr, next + 4);
        EXPECT_EQ(cpu().state, state_nop);
        ASSERT_EQ(b.log.size(), size == 4 ? 3u : 2u);
        for (size_t i = 0; i < b.log.size(); i++) {
            EXPECT_EQ(b.log[i].status, 0x12);
            EXPECT_EQ(b.log[i].address, code + 4 + 2 * uint32_t(i));
        }
    }
}

// A long form split after its last access holds the new low word and the old high
// word, with the low step's flags in sr and its carry in alu_flags; the high step
// and the closing cycles come on resuming (4, or 2 for CMPI.L, without a split).
TEST_F(ImmRegister, LongFormSplitBetweenItsHalves) {
    struct row {
        uint16_t opc;
        uint32_t imm, before;
        uint32_t between;  // the register at the split
        uint16_t sr_between, carry, after_sr;
        uint32_t after;
        int32_t closing;
    } rows[] = {
        {0x0680, 0x00000001, 0x0000FFFF, 0x00000000, 0x15, 1, 0x00, 0x00010000, 4},  // ADDI.L
        {0x0480, 0x00000001, 0x00010000, 0x0001FFFF, 0x19, 1, 0x00, 0x0000FFFF, 4},  // SUBI.L
        {0x0280, 0xFFFF0000, 0x1234ABCD, 0x12340000, 0x04, 0, 0x00, 0x12340000, 4},  // ANDI.L
        {0x0C80, 0x00000001, 0x00010000, 0x00010000, 0x00, 0, 0x00, 0x00010000, 2},  // CMPI.L: final flags
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.opc);
        place({r.opc, uint16_t(r.imm >> 16), uint16_t(r.imm), 0x4E71, 0x4E71});
        cpu().regs[0] = r.before;
        EXPECT_EQ(call(8), 0);
        EXPECT_EQ(cpu().substate, 4);
        EXPECT_EQ(cpu().regs[0], r.before) << "nothing written before the third access";
        EXPECT_EQ(call(4), 0);
        EXPECT_EQ(cpu().substate, 6);
        EXPECT_EQ(cpu().regs[0], r.between);
        EXPECT_EQ(cpu().sr & 0x1F, r.sr_between);
        EXPECT_EQ(cpu().alu_flags & flag_c, r.carry);
        EXPECT_EQ(call(10), 10 - r.closing);
        EXPECT_EQ(cpu().substate, 0);
        EXPECT_EQ(cpu().regs[0], r.after);
        EXPECT_EQ(cpu().sr & 0x1F, r.after_sr);
        // The closing cycles carry no split: a budget they exceed still ends the state.
        place({r.opc, uint16_t(r.imm >> 16), uint16_t(r.imm), 0x4E71, 0x4E71});
        cpu().regs[0] = r.before;
        EXPECT_EQ(call(13), 1 - r.closing);
        EXPECT_EQ(cpu().substate, 0);
        EXPECT_EQ(cpu().regs[0], r.after);
    }
}

// An interrupt that becomes pending while a form waits at its last split point: the
// long forms sample after their last access and take it now; the byte and word forms
// sampled before it and take it only after the next instruction.
TEST_F(ImmRegister, InterruptSampleOfTheRegisterForms) {
    for (int size : {1, 2, 4})
        for (op o : {op::addi, op::cmpi}) {
            SCOPED_TRACE(std::string(op_name(o)) + " size " + std::to_string(size));
            if (size == 4) place({opcode(o, size, 0x00), 0x0000, 0x0001, 0x4E71, 0x4E71}, 0x2000);
            else place({opcode(o, size, 0x00), 0x0001, 0x4E71, 0x4E71}, 0x2000);
            EXPECT_EQ(call(size == 4 ? 12 : 8), 0);
            EXPECT_EQ(cpu().substate, size == 4 ? 6 : 4);
            cpu().set_input_line(3, 1);
            ASSERT_EQ(cpu().pending_interrupt, 0x03000004u);
            call(100);
            EXPECT_EQ(cpu().substate, 0);
            EXPECT_EQ(cpu().state, size == 4 ? state_interrupt : state_nop);
        }
}

}  // namespace
