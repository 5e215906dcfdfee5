// The logical immediates to CCR and SR around privilege, stack banking,
// interrupts and trace; the bus traffic of the read-modify-write forms and of
// TAS; and where the dispatch puts the logical opcodes.
#include "cpu/m68ec020/m68ec020_rows.h"
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using u32 = std::uint32_t;

constexpr u32 code = 0x1000;
constexpr u32 ssp = 0x8000;
constexpr u32 usp = 0x7000;
constexpr u32 msp = 0x9000;

// Vector v goes to 0x6000 + 4v, where a STOP waits: the PC tells which was taken.
constexpr u32 handler_of_vector(u32 v) { return 0x6000 + 4 * v; }

void install_handlers(m68ec020_bench& b) {
    for (u32 v = 2; v < 64; ++v) {
        b.set_vector(v, handler_of_vector(v));
        b.place(handler_of_vector(v), {0x4E72, 0x2700});
    }
}

// A bench with the handlers in place and two words at `code`, started with sr.
void start(m68ec020_bench& b, u32 opcode, u32 imm, u32 sr) {
    install_handlers(b);
    b.place(code, {opcode, imm, 0x4E71, 0x4E71});
    b.start_at(code, sr, ssp, usp);
    b.cpu.sp_bank[6] = msp;
}

struct privileged_case {
    const char* what;
    u32 opcode;
};

TEST(m68ec020_logic_sr, sr_forms_in_user_state_are_privilege_violations) {
    const privileged_case cases[] = {
        {"andi #,sr", 0x027C},
        {"ori #,sr", 0x007C},
        {"eori #,sr", 0x0A7C},
    };
    for (const privileged_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        start(b, t.opcode, 0x2700, 0x0015);
        b.logging = true;
        EXPECT_EQ(b.step(), 34);
        EXPECT_EQ(b.cpu.pc, handler_of_vector(8));
        EXPECT_EQ(b.cpu.regs[15], ssp - 8);
        EXPECT_EQ(b.peek16(ssp - 8), 0x0015u) << "stacked SR is the unchanged user SR";
        EXPECT_EQ(b.peek32(ssp - 6), code) << "stacked PC is the instruction's own address";
        EXPECT_EQ(b.peek16(ssp - 2), 8u * 4);
        EXPECT_EQ(b.cpu.sp_bank[0], usp);
        for (const bench_access& x : b.log)
            EXPECT_FALSE(x.kind == 'f' && x.address == code + 4) << "the immediate word was consumed";
    }
}

struct sr_case {
    const char* what;
    u32 opcode;
    u32 imm;
    u32 sr_in;
    u32 sr_out;
    u32 a7_out;  // the stack pointer selected by the new SR
};

// CCR forms need no privilege and keep the system byte; SR forms bank A7 when
// S or M change.
TEST(m68ec020_logic_sr, ccr_and_sr_writes_keep_or_switch_the_stack) {
    const sr_case cases[] = {
        {"ori #0x1f,ccr in user state", 0x003C, 0x001F, 0x0000, 0x001F, usp},
        {"andi #0,ccr in user state", 0x023C, 0x0000, 0x001F, 0x0000, usp},
        {"eori #0x1f,ccr on the master stack", 0x0A3C, 0x001F, 0x3515, 0x350A, msp},
        {"andi #0xffe0,ccr clears all five", 0x023C, 0xFFE0, 0x271F, 0x2700, ssp},
        {"andi #0xdfff,sr leaves supervisor state", 0x027C, 0xDFFF, 0x2700, 0x0700, usp},
        {"ori #0x1000,sr moves to the master stack", 0x007C, 0x1000, 0x2704, 0x3704, msp},
        {"eori #0x3000,sr from the master stack to user", 0x0A7C, 0x3000, 0x3700, 0x0700, usp},
        {"ori #0x2000,sr keeps the interrupt stack", 0x007C, 0x2000, 0x2700, 0x2700, ssp},
    };
    for (const sr_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        install_handlers(b);
        b.place(code, {t.opcode, t.imm, 0x4E71});
        // Each stack pointer starts in its own place: A7 for the active one,
        // the bank for the other two.
        b.start_at(code, 0x2700, ssp, usp);
        b.cpu.sp_bank[6] = msp;
        b.cpu.set_sr(t.sr_in);
        EXPECT_EQ(b.step(), 12);
        EXPECT_EQ(b.cpu.pc, code + 4);
        EXPECT_EQ(b.cpu.get_sr(), t.sr_out);
        EXPECT_EQ(b.cpu.regs[15], t.a7_out);
        // The stack pointer left behind is banked, not lost.
        const u32 saved[3] = {b.cpu.sp_bank[0], b.cpu.sp_bank[4], b.cpu.sp_bank[6]};
        const u32 all[3] = {usp, ssp, msp};
        for (int i = 0; i < 3; ++i) {
            if (all[i] != t.a7_out) {
                EXPECT_EQ(saved[i], all[i]) << "bank " << i;
            }
        }
    }
}

struct interrupt_case {
    const char* what;
    u32 opcode;
    u32 imm;
    u32 sr_in;
    u32 sr_out;
    int level;
    bool taken;
};

TEST(m68ec020_logic_sr, a_lowered_mask_takes_a_waiting_interrupt_inside_the_instruction) {
    const interrupt_case cases[] = {
        {"andi #0xf8ff,sr, level 3 waiting", 0x027C, 0xF8FF, 0x2700, 0x2000, 3, true},
        {"eori #0x0400,sr to mask 3, level 3 waiting", 0x0A7C, 0x0400, 0x2700, 0x2300, 3, false},
        {"eori #0x0400,sr to mask 3, level 4 waiting", 0x0A7C, 0x0400, 0x2700, 0x2300, 4, true},
        {"andi #0xf8ff,sr with T0 set: the interrupt, no trace", 0x027C, 0xF8FF, 0x6700, 0x6000, 3, true},
    };
    for (const interrupt_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        start(b, t.opcode, t.imm, t.sr_in);
        b.cpu.set_input_line(t.level, 1);
        if (t.taken) {
            EXPECT_EQ(b.step(), 12 + 30);
            EXPECT_EQ(b.cpu.pc, handler_of_vector(24 + static_cast<u32>(t.level)));
            EXPECT_EQ(b.peek16(b.cpu.regs[15]), t.sr_out) << "stacked SR is the one just written";
            EXPECT_EQ(b.peek32(b.cpu.regs[15] + 2), code + 4) << "stacked PC is the next instruction";
            EXPECT_EQ(b.acknowledged, std::vector<int>{t.level});
        } else {
            EXPECT_EQ(b.step(), 12);
            EXPECT_EQ(b.cpu.pc, code + 4);
            EXPECT_EQ(b.cpu.get_sr(), t.sr_out);
            EXPECT_TRUE(b.acknowledged.empty());
        }
    }
}

struct trace_case {
    const char* what;
    u32 opcode;
    u32 imm;
    u32 sr_in;
    bool traced;
};

// The mark comes from T0 as it was before the write.
TEST(m68ec020_logic_sr, sr_writes_are_traced_by_the_t0_they_replace) {
    const trace_case cases[] = {
        {"eori #0x4000,sr clears T0 and is traced", 0x0A7C, 0x4000, 0x6700, true},
        {"ori #0x4000,sr sets T0 and is not traced", 0x007C, 0x4000, 0x2700, false},
        {"andi #0xffff,sr with T0 set", 0x027C, 0xFFFF, 0x6700, true},
        {"ori #0x1f,ccr with T0 set is not traced", 0x003C, 0x001F, 0x6700, false},
        {"andi.b #0,d0 with T0 set is not traced", 0x0200, 0x0000, 0x6700, false},
    };
    for (const trace_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        start(b, t.opcode, t.imm, t.sr_in);
        if (t.traced) {
            EXPECT_EQ(b.step(), 12 + 25);
            EXPECT_EQ(b.cpu.pc, handler_of_vector(9));
            EXPECT_EQ(b.peek32(b.cpu.regs[15] + 2), code + 4);
            EXPECT_EQ(b.peek16(b.cpu.regs[15] + 6), 0x2024u);
            EXPECT_EQ(b.peek32(b.cpu.regs[15] + 8), code);
        } else {
            b.step();
            EXPECT_EQ(b.cpu.pc, code + 4);
        }
    }
}

struct bus_case {
    const char* what;
    std::vector<u32> words;
    u32 a0;
    std::vector<bench_access> data;  // reads and writes in order (fetches left out)
};

// Read-modify-write forms read the whole operand, then write it back whole;
// TAS is an ordinary read and an ordinary write, the write even when bit 7 was set.
TEST(m68ec020_logic_sr, read_modify_write_bus_traffic) {
    const bus_case cases[] = {
        {"tas (a0), byte already 0x80", {0x4AD0}, 0x3001,
         {{'r', 0x3000, 0x00FF0000, 0x00800000}, {'w', 0x3000, 0x00FF0000, 0x00800000}}},
        {"tas (a0), byte 0x00", {0x4AD0}, 0x3003, {{'r', 0x3000, 0x000000FF, 0}, {'w', 0x3000, 0x000000FF, 0x80}}},
        {"eor.l d1,(a0) across two longs", {0xB390}, 0x3002,
         {{'r', 0x3000, 0x0000FFFF, 0x00003344},
          {'r', 0x3004, 0xFFFF0000, 0x55660000},
          {'w', 0x3000, 0x0000FFFF, 0x0000CCBB},
          {'w', 0x3004, 0xFFFF0000, 0xAA990000}}},
        {"not.w (a0) at an odd address", {0x4650}, 0x3003,
         {{'r', 0x3000, 0x000000FF, 0x44},
          {'r', 0x3004, 0xFF000000, 0x55000000},
          {'w', 0x3000, 0x000000FF, 0xBB},
          {'w', 0x3004, 0xFF000000, 0xAA000000}}},
        {"andi.w #0x0ff0,(a0)", {0x0250, 0x0FF0}, 0x3000,
         {{'r', 0x3000, 0xFFFF0000, 0x11220000}, {'w', 0x3000, 0xFFFF0000, 0x01200000}}},
    };
    for (const bus_case& t : cases) {
        SCOPED_TRACE(t.what);
        m68ec020_bench b;
        install_handlers(b);
        u32 a = code;
        for (u32 w : t.words) {
            b.poke16(a, w);
            a += 2;
        }
        b.start_at(code);
        b.poke32(0x3000, 0x11223344);
        b.poke32(0x3004, 0x55667788);
        if (t.words[0] == 0x4AD0) {
            b.poke8(0x3001, 0x80);
            b.poke8(0x3003, 0x00);
        }
        b.cpu.regs[1] = 0xFFFFFFFF;
        b.cpu.regs[8] = t.a0;
        b.logging = true;
        b.step();
        std::vector<bench_access> data;
        for (const bench_access& x : b.log)
            if (x.kind != 'f') data.push_back(x);
        ASSERT_EQ(data.size(), t.data.size());
        for (std::size_t i = 0; i < data.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(data[i].kind, t.data[i].kind);
            EXPECT_EQ(data[i].address, t.data[i].address);
            EXPECT_EQ(data[i].mask, t.data[i].mask);
            EXPECT_EQ(data[i].data, t.data[i].data);
        }
    }
}

struct row_case {
    std::uint16_t opcode;
    const char* name;  // null: not a logical instruction
    int cycles;
};

TEST(m68ec020_logic_sr, opcodes_reach_their_rows) {
    m68ec020_bench b;  // builds the tables
    const row_case cases[] = {
        {0xC200, "op_and_b_d_d", 2},        {0xC03C, "op_and_b_imm_d", 4},   {0xC0BC, "op_and_l_imm_d", 6},
        {0x0200, "op_andi_b_d", 2},         {0x0280, "op_andi_l_d", 2},      {0x80BC, "op_or_l_imm_d", 6},
        {0x0080, "op_ori_l_d", 2},          {0xC16F, "op_and_w_d_disp", 9},  {0xC06F, "op_and_w_disp_d", 7},
        {0x803A, "op_or_b_pcdisp_d", 7},    {0x8E7B, "op_or_w_pcidx_d", 9},  {0xB540, "op_eor_w_d_d", 2},
        {0xBF1F, "op_eor_b_d_inc7", 8},     {0x0A27, "op_eori_b_dec7", 9},   {0x0239, "op_andi_b_absl", 8},
        {0x003C, "op_ori_b_imm_ccr", 12},   {0x027C, "op_andi_w_imm_sr", 12}, {0x0A7C, "op_eori_w_imm_sr", 12},
        {0x4698, "op_not_l_inc", 8},        {0x4600, "op_not_b_d", 2},       {0x4ADF, "op_tas_b_inc7", 16},
        {0x4AE7, "op_tas_b_dec7", 17},      {0x4AF3, "op_tas_b_idx", 19},    {0x4AC5, "op_tas_b_d", 4},
        // address registers, PC-relative and immediate destinations belong elsewhere
        {0xC048, nullptr, 0},  // AND.w An,Dn
        {0xC148, nullptr, 0},  // EXG
        {0x8108, nullptr, 0},  // SBCD -(Ay),-(Ax)
        {0xB148, nullptr, 0},  // CMPM
        {0x4608, nullptr, 0},  // NOT An
        {0x4AFA, nullptr, 0},  // TAS (d16,PC)
        {0x4AFC, nullptr, 0},  // ILLEGAL
        {0x023A, nullptr, 0},  // ANDI to (d16,PC)
        {0x0A3B, nullptr, 0},  // EORI to (d8,PC,Xn)
        {0x46FC, nullptr, 0},  // MOVE #,SR
        {0x4A3C, nullptr, 0},  // TST.b #imm
    };
    for (const row_case& t : cases) {
        SCOPED_TRACE(t.opcode);
        const m68ec020_row& row = m68ec020_row_of(t.opcode);
        if (t.name) {
            EXPECT_EQ(row.name, std::string(t.name));
            EXPECT_EQ(row.cycles, t.cycles);
            EXPECT_EQ(row.group, m68ec020_group::logical);
        } else {
            EXPECT_NE(row.group, m68ec020_group::logical) << row.name;
        }
    }
}

}  // namespace
