// ORI, ANDI, SUBI, ADDI, EORI and CMPI on memory: the effective address of every
// mode, the byte lanes, the steps of (An)+ and -(An), the state an instruction leaves,
// writes that land on the instruction stream, the address error of an odd word or
// long operand (where pc stands then differs by mode), and what a state split at each
// of its accesses holds and does on resuming.
#include <cstring>

#include "imm_fixture.h"

using namespace m68k_imm_test;
using m68k_bench::bus_access;

namespace {

class ImmMemory : public imm_fixture {
protected:
    // The data accesses of the run (status 0x11 or 0x01), in order.
    std::vector<bus_access> data_accesses() const {
        std::vector<bus_access> out;
        for (const bus_access& a : b.log)
            if (a.status == 0x11 || a.status == 0x01) out.push_back(a);
        return out;
    }
};

// Each address reaches the bus through the 24-bit mask, while addr_temp keeps all 32
// bits; A7 and index register 15 are the active stack pointer.
TEST_F(ImmMemory, EffectiveAddresses) {
    struct row {
        const char* what;
        std::vector<uint16_t> words;
        uint16_t sr;
        std::vector<std::pair<int, uint32_t>> regs;  // entry of regs, value
        uint32_t bus, ea;                            // the operand's bus address, the full EA
    } rows[] = {
        {"(d16,An) with a negative displacement", {0x006A, 0x0001, 0xFFFE}, 0x2700, {{10, 0x3000}}, 0x2FFE, 0x2FFE},
        {"(d8,An,Xi) word index -2, d8 -128", {0x0071, 0x0001, 0x3080}, 0x2700, {{9, 0x3000}, {3, 0x1234FFFE}}, 0x2F7E,
         0x2F7E},
        {"(d8,An,Xi) long index A1", {0x0070, 0x0001, 0x9810}, 0x2700, {{8, 0x1000}, {9, 0x00012340}}, 0x13350,
         0x13350},
        {"(d8,An,Xi) word index 0x0001FFFF is -1", {0x0070, 0x0001, 0x1003}, 0x2700, {{8, 0x3000}, {1, 0x0001FFFF}},
         0x3002, 0x3002},
        {"(d8,An,Xi) long index 0x0001FFFF", {0x0070, 0x0001, 0x1803}, 0x2700, {{8, 0x3000}, {1, 0x0001FFFF}}, 0x23002,
         0x23002},
        {"(d8,A7,A7) in supervisor mode", {0x0077, 0x0001, 0xF000}, 0x2700, {{15, 0x4000}, {16, 0x5000}}, 0xA000,
         0xA000},
        {"(d8,A7,A7) in user mode", {0x0077, 0x0001, 0xF000}, 0x0700, {{15, 0x4000}, {16, 0x5000}}, 0x8000, 0x8000},
        {"(d16,An) beyond 24 bits", {0x0068, 0x0001, 0x0020}, 0x2700, {{8, 0x00FFFFF0}}, 0x000010, 0x01000010},
        {"(xxx).W 0x8000", {0x0078, 0x0001, 0x8000}, 0x2700, {}, 0xFF8000, 0xFFFF8000},
        {"(xxx).L 0x12ABCDEE", {0x0079, 0x0001, 0x12AB, 0xCDEE}, 0x2700, {}, 0xABCDEE, 0x12ABCDEE},
        {"long (xxx).W 0xFFFE: the low word wraps to 0", {0x00B8, 0x0000, 0x0001, 0xFFFE}, 0x2700, {}, 0xFFFFFE,
         0x00000000},
        {"long (d16,A7) in user mode", {0x00AF, 0x0000, 0x0001, 0x0010}, 0x0700, {{15, 0x4000}, {16, 0x5000}}, 0x4010,
         0x4012},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint16_t> w = r.words;
        w.push_back(0x4E71);
        w.push_back(0x4E71);
        b.reset();
        for (size_t i = 0; i < w.size(); i++) b.poke_word(code + 2 * uint32_t(i), w[i]);
        cpu().regs[15] = 0x4000;
        cpu().regs[16] = 0x5000;
        for (const auto& [n, v] : r.regs) cpu().regs[n] = v;
        cpu().sr = r.sr;
        cpu().select_stack_pointer();
        boundary();
        run();
        const std::vector<bus_access> d = data_accesses();
        const bool is_long = (r.words[0] & 0xC0) == 0x80;
        ASSERT_EQ(d.size(), is_long ? 4u : 2u);
        EXPECT_EQ(d[0].address, r.bus) << "the read";
        EXPECT_EQ(d.back().address, r.bus) << "the write";
        // A long's addr_temp holds EA + 2 (its low word's address); a byte or word's EA.
        EXPECT_EQ(cpu().addr_temp, r.ea);
        if (is_long) {
            EXPECT_EQ(d[1].address, r.ea & 0xFFFFFF) << "the low word";
        }
    }
}

// Byte operands: the lane of the address, the byte in both halves of the written word,
// no fault at an odd address; ANDI.B forms its AND on the whole delivered word.
TEST_F(ImmMemory, ByteLanes) {
    // ORI.B #0x5AC3,-(A3) with A3 = 0x4001: the byte at 0x4000.
    place({0x0023, 0x5AC3, 0x4E71, 0x4E71});
    cpu().regs[11] = 0x4001;
    b.poke_word(0x4000, 0x1234);
    EXPECT_EQ(run().cycles, 18);
    EXPECT_EQ(cpu().regs[11], 0x4000u);
    std::vector<bus_access> d = data_accesses();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].lanes, 0xFF00);
    EXPECT_EQ(d[1].lanes, 0xFF00);
    EXPECT_EQ(d[1].data, 0xD3D3);
    EXPECT_EQ(b.peek_word(0x4000), 0xD334);

    // ANDI.B #0xC3F0,(d16,A0) on the word 0xA1B2, at the odd and at the even byte.
    for (bool odd : {true, false}) {
        SCOPED_TRACE(odd ? "odd" : "even");
        place({0x0228, 0xC3F0, uint16_t(odd ? 0x0011 : 0x0010), 0x4E71, 0x4E71});
        cpu().regs[8] = 0x3000;
        b.poke_word(0x3010, 0xA1B2);
        EXPECT_EQ(run().cycles, 20);
        d = data_accesses();
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].address, 0x3010u);
        EXPECT_EQ(d[1].address, 0x3010u);
        EXPECT_EQ(d[1].lanes, odd ? 0x00FF : 0xFF00);
        EXPECT_EQ(d[1].data, odd ? 0xB0B0 : 0xA0A0);
        EXPECT_EQ(cpu().alu_result, odd ? 0x81B0 : 0x00A0);
        EXPECT_EQ(b.peek_word(0x3010), odd ? 0xA1B0 : 0xA0B2);
        EXPECT_EQ(cpu().sr & 0x0F, 0x08);
    }

    // ORI.B #imm,(A0) with A0 odd: 16 cycles, no fault.
    place({0x0010, 0x0001, 0x4E71, 0x4E71});
    cpu().regs[8] = 0x3001;
    b.poke_word(0x3000, 0x1234);
    EXPECT_EQ(run().cycles, 16);
    EXPECT_EQ(b.peek_word(0x3000), 0x1235);
    EXPECT_EQ(cpu().state, state_nop);
}

// (An)+ and -(An): byte by 1, but by 2 on A7 (the active stack pointer, the other
// kept), word by 2, long by 4; odd registers step like even ones in the byte forms.
TEST_F(ImmMemory, PostincrementAndPredecrementSteps) {
    struct row {
        uint16_t opc;
        uint16_t sr;
        int reg;
        uint32_t before, after;
        int cycles;
    } rows[] = {
        {0x061F, 0x2700, 16, 0x5000, 0x5002, 16},  // ADDI.B (A7)+, supervisor
        {0x061F, 0x0700, 15, 0x4000, 0x4002, 16},  // ADDI.B (A7)+, user
        {0x0627, 0x2700, 16, 0x5000, 0x4FFE, 18},  // ADDI.B -(A7)
        {0x041B, 0x2700, 11, 0x3001, 0x3002, 16},  // SUBI.B (A3)+, odd
        {0x0422, 0x2700, 10, 0x3000, 0x2FFF, 18},  // SUBI.B -(A2), to odd
        {0x0C5A, 0x2700, 10, 0x3000, 0x3002, 12},  // CMPI.W (A2)+
        {0x0A61, 0x2700, 9, 0x3002, 0x3000, 18},   // EORI.W -(A1)
        {0x0298, 0x2700, 8, 0x3000, 0x3004, 28},   // ANDI.L (A0)+
        {0x02A7, 0x2700, 16, 0x5000, 0x4FFC, 30},  // ANDI.L -(A7)
        {0x009F, 0x0700, 15, 0x4000, 0x4004, 28},  // ORI.L (A7)+, user
        {0x0CA0, 0x2700, 8, 0x3004, 0x3000, 22},   // CMPI.L -(A0)
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.opc);
        const bool is_long = (r.opc & 0xC0) == 0x80;
        if (is_long) place({r.opc, 0x0000, 0x0001, 0x4E71, 0x4E71}, r.sr);
        else place({r.opc, 0x0001, 0x4E71, 0x4E71}, r.sr);
        cpu().regs[r.reg] = r.before;
        const uint32_t other = cpu().regs[r.reg == 16 ? 15 : 16];
        EXPECT_EQ(run().cycles, r.cycles);
        EXPECT_EQ(cpu().regs[r.reg], r.after);
        EXPECT_EQ(cpu().regs[r.reg == 16 ? 15 : 16], other);
        const std::vector<bus_access> d = data_accesses();
        ASSERT_FALSE(d.empty());
        const uint32_t ea = std::min(r.before, r.after);
        EXPECT_EQ(d[0].address, ea & 0xFFFFFE);
        if (!is_long && (r.opc & 0xC0) == 0) {
            EXPECT_EQ(d[0].lanes, (ea & 1) ? 0x00FF : 0xFF00);
        }
    }
}

// What a completed state leaves: the next instruction decoded behind it, addr_temp at
// the operand (a long's low word), the writing forms' last write in bus_addr,
// bus_status and data_out; CMPI's prefetch in bus_addr and bus_status, data_out as it
// was. The byte and word forms keep data_temp's high half.
TEST_F(ImmMemory, StateLeftBehind) {
    struct mode_row {
        const char* what;
        uint16_t mode_reg;
        std::vector<uint16_t> ext;  // extension words
        uint32_t ea;
    } modes[] = {
        {"(An)", 0x10, {}, 0x3000},
        {"(An)+", 0x18, {}, 0x3000},
        {"-(An)", 0x20, {}, 0x3000},
        {"(d16,An)", 0x28, {0x0100}, 0x3100},
        {"(d8,An,Xi)", 0x30, {0x1010}, 0x3010},
        {"(xxx).W", 0x38, {0x3200}, 0x3200},
        {"(xxx).L", 0x39, {0x0000, 0x3300}, 0x3300},
    };
    for (const mode_row& m : modes)
        for (int size : {1, 2, 4})
            for (op o : {op::eori, op::cmpi}) {
                SCOPED_TRACE(std::string(m.what) + " " + op_name(o) + " size " + std::to_string(size));
                std::vector<uint16_t> w = {opcode(o, size, m.mode_reg)};
                if (size == 4) w.push_back(0xFFFF);
                w.push_back(0x00FF);
                for (uint16_t e : m.ext) w.push_back(e);
                const uint32_t next = code + 2 * uint32_t(w.size());
                w.push_back(0x4E71);
                w.push_back(0x5555);
                b.reset();
                for (size_t i = 0; i < w.size(); i++) b.poke_word(code + 2 * uint32_t(i), w[i]);
                cpu().regs[15] = 0x4000;
                cpu().regs[16] = 0x5000;
                cpu().sr = 0x2700;
                // -(An) starts one step above the operand.
                cpu().regs[8] = m.mode_reg == 0x20 ? 0x3000 + uint32_t(size) : 0x3000;
                cpu().data_temp = 0xBEEF0000;
                cpu().data_out = 0x7777;
                boundary();
                const uint32_t ea = m.ea;
                b.poke_long(ea, 0x12345678);
                run();
                const m68000_device& c = cpu();
                EXPECT_EQ(c.pc, next + 2);
                EXPECT_EQ(c.prefetch_addr, next + 4);
                EXPECT_EQ(c.ird, 0x4E71);
                EXPECT_EQ(c.ir, 0x4E71);
                EXPECT_EQ(c.irc, 0x5555);
                EXPECT_EQ(c.addr_temp, size == 4 ? ea + 2 : ea);
                if (size != 4) EXPECT_EQ(c.data_temp, 0xBEEF00FFu);
                else EXPECT_EQ(c.data_temp, 0xFFFF00FFu);
                if (o == op::cmpi) {
                    EXPECT_EQ(c.bus_addr, next + 2);
                    EXPECT_EQ(c.bus_status, 0x12);
                    EXPECT_EQ(c.data_out, 0x7777);
                    EXPECT_EQ(peek_long(ea), 0x12345678u);
                } else {
                    EXPECT_EQ(c.bus_addr, ea);
                    EXPECT_EQ(c.bus_status, 0x01);
                    const uint16_t hi = size == 4 ? 0x1234 ^ 0xFFFF : size == 2 ? 0x1234 ^ 0x00FF : 0x12 ^ 0xFF;
                    EXPECT_EQ(c.data_out, size == 1 ? uint16_t(hi * 0x0101) : hi);
                    const uint32_t want = size == 4 ? 0x12345678u ^ 0xFFFF00FFu
                                          : size == 2 ? 0x12345678u ^ 0x00FF0000u
                                                      : 0x12345678u ^ 0xFF000000u;
                    EXPECT_EQ(peek_long(ea), want);
                }
            }
}

// The writes come after the prefetches: a write over the next instruction's words
// changes memory, but the next instruction runs with the words read before it.
TEST_F(ImmMemory, WritesOverTheNextInstructionComeAfterItsPrefetch) {
    // ORI.W #0xFFFF,(A0) with A0 at the next opcode (A+4).
    place({0x0050, 0xFFFF, 0x4E71, 0x1234});
    cpu().regs[8] = code + 4;
    run();
    EXPECT_EQ(b.peek_word(code + 4), 0xFFFF);
    EXPECT_EQ(cpu().ird, 0x4E71);
    EXPECT_EQ(cpu().irc, 0x1234);
    EXPECT_EQ(cpu().state, state_nop);
    // ADDI.L #0x01010101,(A0) with A0 at the next opcode (A+6): both its words.
    place({0x0690, 0x0101, 0x0101, 0x4E71, 0x1234});
    cpu().regs[8] = code + 6;
    run();
    EXPECT_EQ(b.peek_word(code + 6), 0x4F72);
    EXPECT_EQ(b.peek_word(code + 8), 0x1335);
    EXPECT_EQ(cpu().ird, 0x4E71);
    EXPECT_EQ(cpu().irc, 0x1234);
    // The long writes go low word first.
    const std::vector<bus_access> d = data_accesses();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[2].address, code + 8);
    EXPECT_EQ(d[3].address, code + 6);
}

// An odd word or long operand address: the read is made at the even address below,
// then the address error, with pc, prefetch_addr and the register where each mode's
// steps leave them; memory and sr unchanged, nothing written.
TEST_F(ImmMemory, OddOperandAddressFaultsAtTheFirstRead) {
    struct row {
        const char* what;
        std::vector<uint16_t> words;
        int reg;
        uint32_t reg_before, reg_after;
        int cycles;                  // of the state, the faulting access's 8 included
        uint32_t pc, prefetch, ea;   // pc and prefetch_addr relative to A, or absolute when > 0x2000
        uint16_t label;              // the faulting read's split label
    } rows[] = {
        {"ORI.W (An)", {0x0050, 0x0001}, 8, 0x3001, 0x3001, 12, 4, 6, 0x3001, 4},
        {"ANDI.W (An)+", {0x0258, 0x0001}, 8, 0x3001, 0x3003, 12, 4, 6, 0x3001, 4},
        {"CMPI.W (An)+", {0x0C58, 0x0001}, 8, 0x3001, 0x3003, 12, 4, 6, 0x3001, 4},
        {"ANDI.W -(An)", {0x0260, 0x0001}, 8, 0x3003, 0x3001, 14, 6, 6, 0x3001, 4},
        {"SUBI.W (d16,An)", {0x0468, 0x0001, 0x0003}, 8, 0x3000, 0x3000, 16, 4, 8, 0x3003, 6},
        {"EORI.W (d8,An,Xi)", {0x0A70, 0x0001, 0x0003}, 8, 0x3000, 0x3000, 18, 4, 8, 0x3003, 6},
        {"CMPI.W (d8,An,Xi)", {0x0C70, 0x0001, 0x0803}, 8, 0x3000, 0x3000, 18, 4, 8, 0x3003, 6},
        {"ADDI.W (xxx).W", {0x0678, 0x0001, 0x3003}, 8, 0x3000, 0x3000, 16, 6, 8, 0x3003, 6},
        {"ADDI.W (xxx).L", {0x0679, 0x0001, 0x12AB, 0xCDEF}, 8, 0x3000, 0x3000, 20, 8, 10, 0x12ABCDEF, 8},
        {"ADDI.L (An)", {0x0693, 0x0000, 0x0001}, 11, 0x3001, 0x3001, 16, 6, 0x3003, 0x3001, 6},
        {"ADDI.L (An)+", {0x069B, 0x0000, 0x0001}, 11, 0x3001, 0x3001, 16, 6, 0x3003, 0x3001, 6},
        {"ADDI.L -(An)", {0x06A3, 0x0000, 0x0001}, 11, 0x3005, 0x3001, 18, 6, 0x3003, 0x3001, 6},
        {"CMPI.L -(An)", {0x0CA3, 0x0000, 0x0001}, 11, 0x3005, 0x3001, 18, 6, 0x3003, 0x3001, 6},
        {"ADDI.L (d16,An)", {0x06AA, 0x0000, 0x0001, 0x0003}, 10, 0x3000, 0x3000, 20, 6, 0x3005, 0x3003, 8},
        {"ORI.L (d8,An,Xi)", {0x00B0, 0x0000, 0x0001, 0x0003}, 8, 0x3000, 0x3000, 22, 6, 0x3005, 0x3003, 8},
        {"SUBI.L (xxx).W", {0x04B8, 0x0000, 0x0001, 0x3003}, 8, 0x3000, 0x3000, 20, 8, 0x3005, 0x3003, 8},
        {"EORI.L (xxx).L", {0x0AB9, 0x0000, 0x0001, 0x0000, 0x3003}, 8, 0x3000, 0x3000, 24, 10, 0x3005, 0x3003, 10},
    };
    auto absolute = [](uint32_t v) { return v > 0x2000 ? v : code + v; };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (bool split : {false, true}) {
            std::vector<uint16_t> w = r.words;
            w.push_back(0x4E71);
            w.push_back(0x4E71);
            b.reset();
            for (size_t i = 0; i < w.size(); i++) b.poke_word(code + 2 * uint32_t(i), w[i]);
            cpu().regs[15] = 0x4000;
            cpu().regs[16] = 0x5000;
            cpu().sr = 0x2715;
            cpu().regs[r.reg] = r.reg_before;
            boundary();
            b.poke_long(0x3000, 0x11223344);
            b.poke_long(0x3004, 0x55667788);
            int32_t used;
            if (split) {
                // The slice ends right at the faulting read: the exit comes on resuming.
                EXPECT_EQ(call(r.cycles - 4), 0);
                EXPECT_EQ(cpu().substate, r.label);
                EXPECT_EQ(cpu().state, b.cpu->decode_table[w[0]]);
                EXPECT_EQ(call(100), 96);
                used = r.cycles;
            } else {
                used = 100 - call(100);
            }
            const m68000_device& c = cpu();
            EXPECT_EQ(used, r.cycles);
            EXPECT_EQ(c.state, state_address_error);
            EXPECT_EQ(c.substate, 0);
            EXPECT_EQ(c.pc, absolute(r.pc));
            EXPECT_EQ(c.prefetch_addr, absolute(r.prefetch));
            EXPECT_EQ(c.bus_addr, r.ea);
            EXPECT_EQ(c.bus_status, 0x11);
            EXPECT_EQ(c.regs[r.reg], r.reg_after);
            EXPECT_EQ(c.sr, 0x2715);
            EXPECT_EQ(c.ird, w[0]);
            EXPECT_EQ(c.ir, w[0]);
            const std::vector<bus_access> d = data_accesses();
            ASSERT_EQ(d.size(), 1u);
            EXPECT_FALSE(d[0].write);
            EXPECT_EQ(d[0].address, (r.ea & 0xFFFFFE));
            EXPECT_EQ(peek_long(0x3000), 0x11223344u);
            EXPECT_EQ(peek_long(0x3004), 0x55667788u);
        }
    }
}

// A long form split at each of its accesses, as the state's own list says it: what
// the members hold there, and that the rest runs as without the split.
TEST_F(ImmMemory, LongDisplacementFormAtEachSplit) {
    // ADDI.L #0x00000001,(0x10,A2) on 0x1234FFFF; A2 = 0x3000, EA = 0x3010.
    const uint32_t a = code, ea = 0x3010;
    auto setup = [&] {
        place({0x06AA, 0x0000, 0x0001, 0x0010, 0x4E71, 0xABCD});
        cpu().regs[10] = 0x3000;
        b.poke_long(ea, 0x1234FFFF);
    };
    setup();
    int32_t used = 0;
    for (uint16_t label = 2; label <= 16; label += 2) {
        SCOPED_TRACE(label);
        used += 4 - call(4);
        const m68000_device& c = cpu();
        ASSERT_EQ(c.substate, label);
        switch (label) {
        case 2: EXPECT_EQ(c.data_temp >> 16, 0u); break;
        case 4: EXPECT_EQ(c.data_temp, 0x00000001u); break;
        case 6: EXPECT_EQ(c.prefetch_addr, ea); break;
        case 8:
            EXPECT_EQ(c.prefetch_addr, ea + 2);
            EXPECT_EQ(c.bus_value, 0x1234);
            break;
        case 10:
            EXPECT_EQ(c.addr_temp, ea + 2);
            EXPECT_EQ(c.alu_temp, 0x1234);
            EXPECT_EQ(c.prefetch_addr, a + 10);
            break;
        case 12:
            EXPECT_EQ(c.alu_result, 0x0000) << "the low result word";
            EXPECT_EQ(c.alu_flags & flag_c, flag_c) << "the carry for the high step";
            EXPECT_EQ(c.sr & 0x1F, 0x15) << "the low half's flags";
            EXPECT_EQ(peek_long(ea), 0x1234FFFFu);
            break;
        case 14:
            EXPECT_EQ(peek_long(ea), 0x12340000u) << "new low word, old high word";
            EXPECT_EQ(c.alu_result, 0x1235);
            EXPECT_EQ(c.sr & 0x1F, 0x00) << "the final flags";
            break;
        default:
            EXPECT_EQ(peek_long(ea), 0x12350000u);
            EXPECT_EQ(c.state, state_addi_l_imm_disp) << "only the ending is left";
            break;
        }
    }
    // Behind the last write the partial handler ends the state without an access.
    used += 4 - call(4);
    EXPECT_EQ(cpu().substate, 0);
    EXPECT_EQ(b.log.size(), 8u);
    EXPECT_EQ(used, 32);
    EXPECT_EQ(cpu().state, state_nop);
    EXPECT_EQ(cpu().irc, 0xABCD);
}

// The internal cycles of -(An) and of the brief extension word come behind the first
// access's split point: a state split there charges them on resuming, before its next
// access, and its register is untouched until then.
TEST_F(ImmMemory, InternalCyclesAfterTheFirstSplitComeOnResuming) {
    struct row {
        const char* what;
        std::vector<uint16_t> words;
        int cycles;
    } rows[] = {
        {"ORI.B -(A0)", {0x0020, 0x0001, 0x4E71, 0x4E71}, 18},
        {"CMPI.W -(A0)", {0x0C60, 0x0001, 0x4E71, 0x4E71}, 14},
        {"ORI.L -(A0): after the second access", {0x00A0, 0x0000, 0x0001, 0x4E71, 0x4E71}, 30},
        {"ORI.W (d8,A0,D0)", {0x0070, 0x0001, 0x0000, 0x4E71, 0x4E71}, 22},
        {"ORI.L (d8,A0,D0): after the second access", {0x00B0, 0x0000, 0x0001, 0x0000, 0x4E71, 0x4E71}, 34},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const bool is_long = (r.words[0] & 0xC0) == 0x80;
        b.reset();
        for (size_t i = 0; i < r.words.size(); i++) b.poke_word(code + 2 * uint32_t(i), r.words[i]);
        cpu().regs[16] = 0x5000;
        cpu().sr = 0x2700;
        cpu().regs[8] = 0x3004;
        boundary();
        const int32_t first = is_long ? 8 : 4;
        EXPECT_EQ(call(first), 0);
        EXPECT_EQ(cpu().substate, first / 2);
        EXPECT_EQ(cpu().regs[8], 0x3004u);
        // Resumed with 6: the 2 internal cycles, then the next access.
        EXPECT_EQ(call(6), 0);
        EXPECT_EQ(cpu().substate, first / 2 + 2);
        EXPECT_EQ(finish() + first + 6, r.cycles);
    }
}

// Where the state samples the interrupt: the writing forms after the prefetch (a
// level raised while they wait there is taken at their end), CMPI before it; the long
// writing forms between their two writes.
TEST_F(ImmMemory, InterruptSampleOfTheMemoryForms) {
    struct row {
        const char* what;
        std::vector<uint16_t> words;
        uint16_t waits_at;
        bool taken;
    } rows[] = {
        {"ADDI.B (A0) behind the prefetch", {0x0610, 0x0001}, 6, true},
        {"ADDI.B (A0) behind the write", {0x0610, 0x0001}, 8, false},
        {"CMPI.B (A0) behind the prefetch", {0x0C10, 0x0001}, 6, false},
        {"CMPI.B (A0) behind the operand", {0x0C10, 0x0001}, 4, true},
        {"SUBI.W (d16,A0) behind the prefetch", {0x0468, 0x0001, 0x0010}, 8, true},
        {"SUBI.W (d16,A0) behind the write", {0x0468, 0x0001, 0x0010}, 10, false},
        {"CMPI.W (xxx).L behind the prefetch", {0x0C79, 0x0001, 0x0000, 0x3000}, 10, false},
        {"ADDI.L (A0) behind the first write", {0x0690, 0x0000, 0x0001}, 12, true},
        {"ADDI.L (A0) behind the second write", {0x0690, 0x0000, 0x0001}, 14, false},
        {"CMPI.L (A0) behind the low word", {0x0C90, 0x0000, 0x0001}, 8, true},
        {"CMPI.L (A0) behind the prefetch", {0x0C90, 0x0000, 0x0001}, 10, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint16_t> w = r.words;
        w.push_back(0x4E71);
        w.push_back(0x4E71);
        b.reset();
        for (size_t i = 0; i < w.size(); i++) b.poke_word(code + 2 * uint32_t(i), w[i]);
        cpu().regs[16] = 0x5000;
        cpu().sr = 0x2000;
        cpu().regs[8] = 0x3000;
        boundary();
        EXPECT_EQ(call(2 * r.waits_at), 0);
        ASSERT_EQ(cpu().substate, r.waits_at);
        cpu().set_input_line(3, 1);
        finish();
        EXPECT_EQ(cpu().substate, 0);
        EXPECT_EQ(cpu().state, r.taken ? state_interrupt : state_nop);
    }
}

// A partial handler entered with a substate above the state's highest returns at
// once and changes nothing.
TEST_F(ImmMemory, SubstateAboveTheHighestChangesNothing) {
    struct row {
        std::vector<uint16_t> words;
        uint16_t highest;
    } rows[] = {{{0x0010, 0x0001}, 8}, {{0x0C10, 0x0001}, 6}, {{0x0030, 0x0001, 0x0800}, 12},
                {{0x06B0, 0x0000, 0x0001, 0x0800}, 18}, {{0x0CB9, 0x0000, 0x0001, 0x0000, 0x3000}, 14}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.words[0]);
        b.reset();
        for (size_t i = 0; i < r.words.size(); i++) b.poke_word(code + 2 * uint32_t(i), r.words[i]);
        cpu().regs[16] = 0x5000;
        cpu().sr = 0x2700;
        boundary();
        EXPECT_EQ(m68000_device::highest_label_table()[cpu().state], r.highest);
        cpu().substate = uint16_t(r.highest + 2);
        cpu().cycles = 50;
        const std::vector<uint8_t> before = b.state_block();
        cpu().partial_handlers[cpu().state](cpu());
        EXPECT_EQ(cpu().cycles, 50);
        EXPECT_TRUE(before == b.state_block());
        EXPECT_TRUE(b.log.empty());
    }
}

}  // namespace
