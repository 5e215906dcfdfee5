// The move states one instruction at a time: flags over boundary values, byte
// lanes, register steps, rows whose source and destination share a register,
// MOVEA, the address error with the frame it leaves, the point where the ending
// samples an interrupt, the trace request of the split ending, and stops inside a
// state.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "bench_bus.h"

using m68k_bench::bus_access;

namespace {

// ---- the fixture ---------------------------------------------------------------------------
// One instruction at X (NOPs behind it), registers and status register as the test
// sets them, run through the core's run loop until the next instruction starts; the
// bus log and the stack frame of an address error read back.

constexpr uint32_t X = 0x1000;  // the address of the instruction under test

// Each test goes in the order load, operands, run, checks. load() resets the bench and clears the
// registers, so a register value set before it is lost. After that, run() stops where the next
// instruction starts, while run_for() spends a given number of cycles and may stop inside the move
// or just within the next state.
class MoveTest : public ::testing::Test {
protected:
    m68k_bench::bench b;
    m68000_device& c() { return *b.cpu; }

    // The instruction's words at X, NOPs behind them, registers cleared but the stack
    // pointers (USP 0x4000, SSP 0x5000), sr as given.
    void load(std::initializer_list<uint16_t> words, uint16_t sr = 0x2700) {
        b.reset();
        // regs holds D0-D7 in slots 0-7, A0-A6 in 8-14, the user stack pointer in 15 and the
        // supervisor one in 16. The tests index it directly when they need a particular stack
        // pointer whatever the mode.
        for (uint32_t& r : c().regs) r = 0;
        c().regs[15] = 0x4000;
        c().regs[16] = 0x5000;
        uint32_t a = X;
        for (uint16_t w : words) {
            b.poke_word(a, w);
            a += 2;
        }
        next_opcode = a;
        // The core reads ahead of the instruction it executes, so the words behind the move must
        // be defined. A one-word move at 0x1000 ends with 0x1002 as the next opcode and 0x1004
        // already prefetched, both of them NOPs here.
        for (int i = 0; i < 4; i++, a += 2) b.poke_word(a, 0x4E71);
        c().sr = sr;
        // The five condition codes are seeded into alu_flags as well, so that both copies agree
        // when the move starts. With sr 0x2713 it begins at 0x13, and the long tests later find
        // its X bit kept in alu_flags.
        c().alu_flags = sr & 0x1F;
    }
    // Runs the instruction (and the exception it raises) in slices of `budget`.
    m68k_bench::bench::outcome run(int32_t budget = 1 << 20) {
        b.boundary_at(X);
        m68k_bench::bench::slicing how;
        // The default of 1 << 20 cycles is far more than one move needs, so it runs unbroken. A
        // budget of 1 makes it stop and resume behind its accesses, which lets a test compare the
        // two ways of running.
        how.budget = budget;
        return b.run_instruction(how);
    }
    // Puts the core at X and runs `cycles` through run(). A state stops behind an
    // access that leaves 0 cycles, so one cycle more than an instruction's own lets
    // its ending choose the next state (which then begins).
    void run_for(int32_t cycles) {
        b.boundary_at(X);
        c().cycles = cycles;
        c().run();
    }

    // A0-A6 map to slots 8-14, so areg(3) is regs[11]. A7 is looked up through the S bit (0x2000)
    // of sr at the time of the call, so the same areg(7) names another slot once sr changes mode.
    // It returns a reference and serves for setting as well as checking.
    uint32_t& areg(int n) { return c().regs[n < 7 ? 8 + n : ((c().sr & 0x2000) ? 16 : 15)]; }
    uint32_t& dreg(int n) { return c().regs[n]; }
    // The bits are X 0x10, N 0x08, Z 0x04, V 0x02 and C 0x01. An expected 0x18 therefore reads as
    // X and N set, and 0x14 as X and Z set.
    uint16_t ccr() { return c().sr & 0x1F; }

    // Picks the logged accesses with exactly this status code and keeps them in bus order, which
    // the tests on write order rely on. The tests use 0x11 for data reads, 0x01 for data writes
    // and 0x12 for reads relative to the program counter. The result is a copy, so it stays valid
    // when the log changes.
    std::vector<m68k_bench::bus_access> accesses(uint16_t status) const {
        std::vector<m68k_bench::bus_access> out;
        for (const m68k_bench::bus_access& a : b.log)
            if (a.status == status) out.push_back(a);
        return out;
    }

    // The seven words of the address error's frame, from the stack pointer it left.
    struct group0_frame {
        uint16_t status = 0, ird = 0, sr = 0;
        uint32_t fault_address = 0, pc = 0;
    };
    // Reads the frame upwards from the supervisor stack pointer: status at offset 0, fault address
    // at 2, ird at 6, sr at 8 and pc at 10, 14 bytes in all. Starting from 0x5000, the frame lies
    // at 0x4FF2. The result means something only when an address error was taken and the stack
    // pointer has not moved since, so tests assert took_address_error() first.
    group0_frame frame() {
        const uint32_t s = c().regs[16];
        group0_frame f;
        f.status = b.peek_word(s);
        // Long values lie on the stack with the high word at the lower address, so the two words
        // are joined by hand.
        f.fault_address = uint32_t(b.peek_word(s + 2)) << 16 | b.peek_word(s + 4);
        f.ird = b.peek_word(s + 6);
        f.sr = b.peek_word(s + 8);
        f.pc = uint32_t(b.peek_word(s + 10)) << 16 | b.peek_word(s + 12);
        return f;
    }
    // Looks for the faulting mark in the bus log and not for a handler address, so it covers
    // source reads and destination writes alike.
    bool took_address_error() const {
        for (const m68k_bench::bus_access& a : b.log)
            if (a.faulting) return true;
        return false;
    }

    uint32_t next_opcode = 0;  // the address behind the instruction's words
};

// The address error sequence from its first step to the handler's first instruction.
constexpr int64_t address_error_cycles = 50;

}  // namespace

namespace {

// ---- opcodes -----------------------------------------------------------------------------------
enum : int { size_b = 1, size_w = 3, size_l = 2 };
// These are the 68000's three-bit addressing mode numbers, placed unchanged into the opcode. Mode
// 7 has no register of its own: its register field selects one of the forms in the next enum.
enum : int { m_dn = 0, m_an = 1, m_ind = 2, m_postinc = 3, m_predec = 4, m_disp = 5, m_index = 6, m_7 = 7 };
enum : int { r_absw = 0, r_absl = 1, r_pcdisp = 2, r_pcindex = 3, r_imm = 4 };  // registers of mode 7
// MOVE holds its destination as register then mode, the reverse of its source, so the two halves
// cannot share one encoding. For MOVE.B (A3),(xxx).L the parts are 0x1000 for the size, 0x0200 for
// register 1, 0x01C0 for mode 7 and 0x0013 for the source, together 0x13D3. Nothing is masked, so
// a register above 7 would spill into the neighbouring field.
constexpr uint16_t move_op(int size, int dst_mode, int dst_reg, int src_mode, int src_reg) {
    return uint16_t(size << 12 | dst_reg << 9 | dst_mode << 6 | src_mode << 3 | src_reg);
}

// A bus that raises interrupt level 6 when a write reaches `trigger` (the bench's
// memory behind it).
struct raising_bus {
    // The pointer is not owned. The test has to set it, and the trigger, before the core runs with
    // these callbacks, because both functions use it without a check.
    m68k_bench::bench* b = nullptr;
    uint32_t trigger = 0;
    // Returns the whole word at the even address whatever lanes are asked for. A byte read still
    // finds its byte in the right half of the word.
    static uint16_t read(void* u, uint32_t a, uint16_t) {
        return static_cast<raising_bus*>(u)->b->peek_word(a & 0xFFFFFE);
    }
    static void write(void* u, uint32_t a, uint16_t d, uint16_t lanes) {
        raising_bus& r = *static_cast<raising_bus*>(u);
        // The lane mask decides which bytes change: 0xFF00 stores bits 8-15 at the even address,
        // 0x00FF stores bits 0-7 at the odd one, and a word write does both. Ignoring the mask
        // would make a byte move overwrite its neighbour.
        if (lanes & 0xFF00) r.b->poke(a & 0xFFFFFE, uint8_t(d >> 8));
        if (lanes & 0x00FF) r.b->poke((a & 0xFFFFFE) + 1, uint8_t(d));
        // Bit 0 is dropped on both sides, so a trigger of 0x30FF matches a byte write that the bus
        // shows at 0x30FE. The line is raised after the data is stored and this class does not
        // lower it again, so a test must do that between rows.
        if ((a & 0xFFFFFE) == (r.trigger & 0xFFFFFE)) r.b->cpu->set_input_line(6, 1);
    }
};

}  // namespace

// ---- flags and register destinations -------------------------------------------------------------
TEST_F(MoveTest, FlagsComeFromTheMovedByteOrWordAlone) {
    struct row {
        const char* what;
        // ext is the immediate word for the rows that have one. In the register rows it is 0 and
        // lands where the next opcode is expected, which does no harm because run() stops before
        // that instruction does its work.
        uint16_t opcode, ext;
        uint32_t d1, d2, want_d2;
        uint16_t want_ccr;
        int64_t cycles;
    };
    const uint16_t b12 = move_op(size_b, m_dn, 2, m_dn, 1), w12 = move_op(size_w, m_dn, 2, m_dn, 1);
    const uint16_t bimm = move_op(size_b, m_dn, 2, m_7, r_imm), wimm = move_op(size_w, m_dn, 2, m_7, r_imm);
    // D2 starts as 0xAABBCCDD so that the part a move must leave alone is visible: a byte of 0x80
    // gives 0xAABBCC80, a word of 0xABCD gives 0xAABBABCD. The sources carry set bits just outside
    // the operand, such as 0x0000FF00 for a zero byte, which would spoil Z if the flags came from
    // more than the operand.
    const row rows[] = {
        {"byte, bit 7 set", b12, 0, 0x12345680, 0xAABBCCDD, 0xAABBCC80, 0x18, 4},
        {"byte zero, bits 8-15 set", b12, 0, 0x0000FF00, 0xAABBCCDD, 0xAABBCC00, 0x14, 4},
        {"byte 0x7F", b12, 0, 0x0000017F, 0xAABBCCDD, 0xAABBCC7F, 0x10, 4},
        {"word, bit 15 set", w12, 0, 0x0000ABCD, 0xAABBCCDD, 0xAABBABCD, 0x18, 4},
        {"word zero, bits 16-31 set", w12, 0, 0xFFFF0000, 0xAABBCCDD, 0xAABB0000, 0x14, 4},
        {"word 0x7FFF", w12, 0, 0x00017FFF, 0xAABBCCDD, 0xAABB7FFF, 0x10, 4},
        {"byte immediate 0xA5 (high byte ignored)", bimm, 0x12A5, 0, 0xAABBCCDD, 0xAABBCCA5, 0x18, 8},
        {"byte immediate 0x00 under 0xFF", bimm, 0xFF00, 0, 0xAABBCCDD, 0xAABBCC00, 0x14, 8},
        {"word immediate 0x8000", wimm, 0x8000, 0, 0xAABBCCDD, 0xAABB8000, 0x18, 8},
        {"word immediate 0", wimm, 0x0000, 0, 0xAABBCCDD, 0xAABB0000, 0x14, 8},
        {"MOVE.B D2,D2", move_op(size_b, m_dn, 2, m_dn, 2), 0, 0, 0xAABBCCDD, 0xAABBCCDD, 0x18, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // X, V and C set before: X stays, V and C are cleared.
        load({r.opcode, r.ext}, 0x2713);
        dreg(1) = r.d1;
        dreg(2) = r.d2;
        const auto out = run();
        EXPECT_EQ(dreg(2), r.want_d2);
        EXPECT_EQ(ccr(), r.want_ccr);
        // Register rows need one prefetch of 4 cycles. Immediate rows need a second one for the
        // extra word, which makes 8.
        EXPECT_EQ(out.cycles, r.cycles);
    }
}

TEST_F(MoveTest, MoveaWordSignExtendsIntoTheActiveRegisterAndLeavesSr) {
    struct row {
        const char* what;
        uint16_t opcode, ext, sr;
        uint32_t source, want;
        // An index into regs and not a register number, because A7 has to be checked in slot 15 or
        // 16 depending on the row's mode.
        int want_slot;
    };
    // Each sr is chosen so that flags set by mistake would show. Moving 0x8000 would set N and
    // clear Z, but the row starts with Z alone (0x2704). The row that moves 0 starts with Z clear,
    // so setting Z would change it.
    const row rows[] = {
        {"MOVEA.W #0x8000,A0", move_op(size_w, m_an, 0, m_7, r_imm), 0x8000, 0x2704, 0, 0xFFFF8000, 8},
        {"MOVEA.W #0x7FFF,A0", move_op(size_w, m_an, 0, m_7, r_imm), 0x7FFF, 0x271B, 0, 0x00007FFF, 8},
        {"MOVEA.W D1,A1 of 0 keeps Z clear", move_op(size_w, m_an, 1, m_dn, 1), 0, 0x2700, 0xFFFF0000, 0, 9},
        {"MOVEA.W #0x7FFF,A7 in user mode", move_op(size_w, m_an, 7, m_7, r_imm), 0x7FFF, 0x0000, 0, 0x7FFF, 15},
        {"MOVEA.W #0x8001,A7 in supervisor mode", move_op(size_w, m_an, 7, m_7, r_imm), 0x8001, 0x2000, 0, 0xFFFF8001,
         16},
        {"MOVEA.W A7,A7 in supervisor mode", move_op(size_w, m_an, 7, m_an, 7), 0, 0x2708, 0x0012C000, 0xFFFFC000, 16},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        load({r.opcode, r.ext}, r.sr);
        dreg(1) = r.source;
        // The A7 to A7 row takes its operand from the supervisor stack pointer, not from D1. Only
        // the low word 0xC000 of 0x0012C000 is moved, and its sign extension gives 0xFFFFC000.
        if (r.opcode == move_op(size_w, m_an, 7, m_an, 7)) c().regs[16] = r.source;
        // Both stack pointers are taken after the setup and before the run, since the A7 source
        // row has just changed one of them.
        const uint32_t usp = c().regs[15], ssp = c().regs[16];
        const auto out = run();
        EXPECT_EQ(c().regs[r.want_slot], r.want);
        EXPECT_EQ(c().sr, r.sr);
        // A register source costs one prefetch, 4 cycles; an immediate source costs two, 8 cycles.
        EXPECT_EQ(out.cycles, r.ext || r.opcode == move_op(size_w, m_an, 0, m_7, r_imm) ? 8 : 4);
        // The other stack pointer is untouched.
        EXPECT_EQ(c().regs[r.want_slot == 15 ? 16 : 15], r.want_slot == 15 ? ssp : usp);
    }
}

// ---- register steps and shared registers ---------------------------------------------------------
TEST_F(MoveTest, ByteStepsOfA7AreTwoOnTheActiveStackPointer) {
    struct row {
        const char* what;
        uint16_t opcode, sr;
        // slot is the register that must step, and other_slot one that must stay. For the A7 rows
        // the other slot is the inactive stack pointer, so stepping the wrong one fails twice.
        int slot;
        uint32_t want, other_slot, other;
    };
    // The stack pointers start at 0x5000 and 0x4000, so a byte step of 2 gives 0x5002 or 0x4FFE in
    // supervisor mode and 0x4002 or 0x3FFE in user mode. The A3 rows show that other registers
    // step by 1 for a byte, and the word row that A7 is not stepped by 4.
    const row rows[] = {
        {"MOVE.B D0,(A7)+ supervisor", move_op(size_b, m_postinc, 7, m_dn, 0), 0x2700, 16, 0x5002, 15, 0x4000},
        {"MOVE.B D0,(A7)+ user", move_op(size_b, m_postinc, 7, m_dn, 0), 0x0000, 15, 0x4002, 16, 0x5000},
        {"MOVE.B D0,-(A7) supervisor", move_op(size_b, m_predec, 7, m_dn, 0), 0x2700, 16, 0x4FFE, 15, 0x4000},
        {"MOVE.B D0,-(A7) user", move_op(size_b, m_predec, 7, m_dn, 0), 0x0000, 15, 0x3FFE, 16, 0x5000},
        {"MOVE.B (A7)+,D0 supervisor", move_op(size_b, m_dn, 0, m_postinc, 7), 0x2700, 16, 0x5002, 15, 0x4000},
        {"MOVE.B -(A7),D0 user", move_op(size_b, m_dn, 0, m_predec, 7), 0x0000, 15, 0x3FFE, 16, 0x5000},
        {"MOVE.B D0,(A3)+ steps by 1", move_op(size_b, m_postinc, 3, m_dn, 0), 0x2700, 11, 0x3001, 16, 0x5000},
        {"MOVE.B -(A3),D0 steps by 1", move_op(size_b, m_dn, 0, m_predec, 3), 0x2700, 11, 0x2FFF, 16, 0x5000},
        {"MOVE.W D0,(A7)+ steps by 2 too", move_op(size_w, m_postinc, 7, m_dn, 0), 0x2700, 16, 0x5002, 15, 0x4000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        load({r.opcode}, r.sr);
        c().regs[11] = 0x3000;
        run();
        EXPECT_EQ(c().regs[r.slot], r.want);
        EXPECT_EQ(c().regs[r.other_slot], r.other);
    }
}

TEST_F(MoveTest, RowsOnOneRegisterUseItAsTheSourceStepsLeftIt) {
    struct row {
        const char* what;
        uint16_t opcode, ext;
        int reg;
        uint32_t start;
        // read_at and write_at are the operand's byte addresses, and want is the register's full
        // 32-bit value once both steps are done.
        uint32_t read_at, write_at, want;
    };
    const uint32_t a = 0x140000;
    // The source step is finished before the destination address is formed. In MOVE.B
    // (A3)+,(d16,A3) the read is at a, A3 becomes a + 1, and the write goes to a + 1 + 0x10 = a +
    // 0x11. In the indexed row A3 counts twice after its step: 0x140002 + 0x140002 + 0x10 =
    // 0x280014.
    const row rows[] = {
        {"MOVE.B (A3)+,(A3)+", move_op(size_b, m_postinc, 3, m_postinc, 3), 0, 3, a, a, a + 1, a + 2},
        {"MOVE.B -(A3),-(A3)", move_op(size_b, m_predec, 3, m_predec, 3), 0, 3, a, a - 1, a - 2, a - 2},
        {"MOVE.B (A3)+,-(A3)", move_op(size_b, m_predec, 3, m_postinc, 3), 0, 3, a, a, a, a},
        {"MOVE.B -(A3),(A3)+", move_op(size_b, m_postinc, 3, m_predec, 3), 0, 3, a, a - 1, a - 1, a},
        {"MOVE.B (A3),-(A3)", move_op(size_b, m_predec, 3, m_ind, 3), 0, 3, a, a, a - 1, a - 1},
        {"MOVE.B (A3)+,(d16,A3)", move_op(size_b, m_disp, 3, m_postinc, 3), 0x0010, 3, a, a, a + 0x11, a + 1},
        {"MOVE.B (A7)+,(A7)+", move_op(size_b, m_postinc, 7, m_postinc, 7), 0, 7, 0x5000, 0x5000, 0x5002, 0x5004},
        {"MOVE.W (A3)+,(A3)+", move_op(size_w, m_postinc, 3, m_postinc, 3), 0, 3, a, a, a + 2, a + 4},
        {"MOVE.W -(A3),-(A3)", move_op(size_w, m_predec, 3, m_predec, 3), 0, 3, a, a - 2, a - 4, a - 4},
        {"MOVE.W (A3)+,-(A3)", move_op(size_w, m_predec, 3, m_postinc, 3), 0, 3, a, a, a, a},
        {"MOVE.W (A3),(A3)+", move_op(size_w, m_postinc, 3, m_ind, 3), 0, 3, a, a, a, a + 2},
        {"MOVE.W -(A3),(0x30,A3)", move_op(size_w, m_disp, 3, m_predec, 3), 0x0030, 3, a, a - 2, 0x14002E, a - 2},
        {"MOVE.W (A3)+,(0x10,A3,A3.L)", move_op(size_w, m_index, 3, m_postinc, 3), 0xB810, 3, a, a, 0x280014, a + 2},
        {"MOVE.W (d16,A3),(A3)+", move_op(size_w, m_postinc, 3, m_disp, 3), 0xFFF0, 3, a, a - 0x10, a, a + 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Rows without an extension word still load a 0 behind the opcode. It takes the place of
        // the next opcode and is not reached by the checks, since the run ends there.
        load({r.opcode, r.ext});
        areg(r.reg) = r.start;
        run();
        const auto reads = accesses(0x11), writes = accesses(0x01);
        ASSERT_EQ(reads.size(), 1u);
        ASSERT_EQ(writes.size(), 1u);
        // A word access reaches the bus at its even address.
        const uint32_t even = r.opcode >> 12 == size_w ? ~1u : ~0u;
        // The odd bit is kept for a byte, where a - 1 must come out as 0x13FFFF, and dropped for a
        // word. Both sides are cut to 24 bits because only those address lines exist on the 68000.
        EXPECT_EQ(m68k_bench::access_byte_address(reads[0]) & even, r.read_at & 0xFFFFFF);
        EXPECT_EQ(m68k_bench::access_byte_address(writes[0]) & even, r.write_at & 0xFFFFFF);
        // The register is compared without the 24-bit cut: address arithmetic works on all 32 bits
        // even though the bus shows fewer.
        EXPECT_EQ(areg(r.reg), r.want);
    }
}

TEST_F(MoveTest, AnAddressRegisterSourceIsItsValueBeforeTheStep) {
    // MOVE.W A5,-(A5) and MOVE.W A5,(A5)+ write A5 as it was; MOVEA.W (A3)+,A3 keeps
    // the word read, not the step.
    load({move_op(size_w, m_predec, 5, m_an, 5)});
    areg(5) = 0x1234;
    run();
    ASSERT_EQ(accesses(0x01).size(), 1u);
    // The write lands at the stepped address 0x1232 but carries 0x1234, so the source value has to
    // be taken before the predecrement changes A5.
    EXPECT_EQ(accesses(0x01)[0].address, 0x1232u);
    EXPECT_EQ(accesses(0x01)[0].data, 0x1234);
    EXPECT_EQ(areg(5), 0x1232u);

    load({move_op(size_w, m_postinc, 5, m_an, 5)});
    areg(5) = 0x1234;
    run();
    EXPECT_EQ(accesses(0x01)[0].address, 0x1234u);
    EXPECT_EQ(accesses(0x01)[0].data, 0x1234);
    EXPECT_EQ(areg(5), 0x1236u);

    load({move_op(size_w, m_an, 3, m_postinc, 3)});
    areg(3) = 0x140000;
    b.poke_word(0x140000, 0xC080);
    run();
    // The step would leave 0x140002, but the loaded word is written last. 0xC080 has bit 15 set
    // and extends to 0xFFFFC080.
    EXPECT_EQ(areg(3), 0xFFFFC080u);
    EXPECT_EQ(c().addr_temp, 0x140000u);
}

// ---- addresses and byte lanes -----------------------------------------------------------------
TEST_F(MoveTest, ByteAccessesUseTheLaneOfTheirAddress) {
    // A byte read at an odd address keeps the whole word in bus_value and moves only
    // bits 0-7; at an even address the byte comes from bits 8-15.
    for (const uint32_t a3 : {0x140001u, 0x140000u}) {
        SCOPED_TRACE(a3);
        load({move_op(size_b, m_dn, 5, m_ind, 3)});
        areg(3) = a3;
        dreg(5) = 0x11223344;
        b.poke_word(0x140000, 0xC080);
        run();
        const auto reads = accesses(0x11);
        ASSERT_EQ(reads.size(), 1u);
        // The even byte travels on the upper half of the data bus and the odd byte on the lower
        // half. From the word 0xC080 the even address yields 0xC0 and the odd one 0x80.
        EXPECT_EQ(reads[0].lanes, (a3 & 1) ? 0x00FF : 0xFF00);
        EXPECT_EQ(dreg(5), (a3 & 1) ? 0x11223380u : 0x112233C0u);
        // Both bytes have bit 7 set, so N is expected either way. X stays clear because load()
        // starts with sr 0x2700.
        EXPECT_EQ(ccr(), 0x08);
    }
    // Byte writes carry the byte in both halves.
    struct row {
        const char* what;
        // An initializer_list only refers to its elements. They live as long as the rows array
        // that the braces initialise, so a row copied out and kept beyond the test would point to
        // elements that are gone.
        std::initializer_list<uint16_t> words;
        uint32_t bus_address;
        uint16_t lanes, data;
    };
    // A short absolute address is sign extended and then cut to 24 bits: 0x8123 becomes 0xFFFF8123
    // and reaches the bus as 0xFF8122 with the low lane. The two index rows differ only in the
    // size bit of the extension word: D4.W is 0xFFFF, or -1, giving 0x15FFFF, while D4.L adds
    // 0x1FFFF and gives 0x17FFFF.
    const row rows[] = {
        {"(0x8123).W", {move_op(size_b, m_7, r_absw, m_dn, 0), 0x8123}, 0xFF8122, 0x00FF, 0x9A9A},
        {"(0x7FFF).W", {move_op(size_b, m_7, r_absw, m_dn, 0), 0x7FFF}, 0x007FFE, 0x00FF, 0x9A9A},
        {"(0x00FF:0xFFFF).L", {move_op(size_b, m_7, r_absl, m_dn, 0), 0x00FF, 0xFFFF}, 0xFFFFFE, 0x00FF, 0x9A9A},
        {"(-2,A5)", {move_op(size_b, m_disp, 5, m_dn, 0), 0xFFFE}, 0x15FFFE, 0xFF00, 0x9A9A},
        {"(0,A5,D4.W) with D4 0x1FFFF", {move_op(size_b, m_index, 5, m_dn, 0), 0x4000}, 0x15FFFE, 0x00FF, 0x9A9A},
        {"(0,A5,D4.L) with D4 0x1FFFF", {move_op(size_b, m_index, 5, m_dn, 0), 0x4800}, 0x17FFFE, 0x00FF, 0x9A9A},
        {"#0x12A5 to (A5)", {move_op(size_b, m_ind, 5, m_7, r_imm), 0x12A5}, 0x160000, 0xFF00, 0xA5A5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        load(r.words);
        dreg(0) = 0x1234569A;
        dreg(4) = 0x0001FFFF;
        areg(5) = 0x160000;
        run();
        const auto writes = accesses(0x01);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].address, r.bus_address);
        EXPECT_EQ(writes[0].lanes, r.lanes);
        // The byte appears twice, 0x9A as 0x9A9A, and the lanes alone say which half counts. The
        // immediate row moves the low byte of 0x12A5, so the bus shows 0xA5A5.
        EXPECT_EQ(writes[0].data, r.data);
    }
}

TEST_F(MoveTest, SourceAddressesOfTheIndexedAndPcRelativeModes) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint16_t sr;
        uint32_t read_at;
        uint16_t status;
    };
    const uint16_t index_d5 = move_op(size_b, m_dn, 5, m_index, 3), word_disp = move_op(size_w, m_dn, 5, m_disp, 3);
    // In the extension word, bit 15 picks an address register, bits 12-14 its number, bit 11 the
    // long index, and bits 0-7 are a signed displacement. 0x2008 is D2.W with 8: D2 holds
    // 0x00018000, whose low word counts as -0x8000, so 0x140000 - 0x8000 + 8 = 0x138008. With
    // 0x2808 all of D2 is added, giving 0x158008. The PC row starts from 0x1002, the address of
    // the extension word: 0x1002 + 6 + 0x40 = 0x1048.
    const row rows[] = {
        {"(8,A3,D2.W): the low word 0x8000 subtracts", {index_d5, 0x2008}, 0x2700, 0x138008, 0x11},
        {"(8,A3,D2.L): all 32 bits", {index_d5, 0x2808}, 0x2700, 0x158008, 0x11},
        {"(8,A3,A2.W) of 0x12FFFE is -2", {index_d5, 0xA008}, 0x2700, 0x140006, 0x11},
        {"(8,A3,A2.L)", {index_d5, 0xA808}, 0x2700, 0x270006, 0x11},
        {"(-1,A3,D2.W), bits 8-10 ignored", {index_d5, 0x27FF}, 0x2700, 0x137FFF, 0x11},
        {"(0,A3,A7.L) supervisor", {index_d5, 0xF800}, 0x2700, 0x145000, 0x11},
        {"(0,A3,A7.L) user", {index_d5, 0xF800}, 0x0700, 0x144000, 0x11},
        {"(d16,A3) 0x8000", {word_disp, 0x8000}, 0x2700, 0x138000, 0x11},
        {"(d16,A3) 0x7FFE", {word_disp, 0x7FFE}, 0x2700, 0x147FFE, 0x11},
        {"(6,PC,D3.W): base is the extension word", {move_op(size_b, m_dn, 5, m_7, r_pcindex), 0x3006}, 0x2700, 0x1048,
         0x12},
        {"(d16,PC) 0xFFF0", {move_op(size_w, m_dn, 5, m_7, r_pcdisp), 0xFFF0}, 0x2700, 0x0FF2, 0x12},
        {"(0xFF12:0x8001).L", {move_op(size_b, m_dn, 5, m_7, r_absl), 0xFF12, 0x8001}, 0x2700, 0x128001, 0x11},
        {"(0x8002).W", {move_op(size_w, m_dn, 5, m_7, r_absw), 0x8002}, 0x2700, 0xFF8002, 0x11},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        load(r.words, r.sr);
        areg(3) = 0x140000;
        // The low word 0xFFFE makes the word index -2, while the long index is a large positive
        // value, so the A2 rows separate the two sizes.
        c().regs[10] = 0x0012FFFE;  // A2
        dreg(2) = 0x00018000;
        dreg(3) = 0x00040040;
        run();
        bool found = false;
        // A match comes in two forms: a read whose byte address, lane included, equals read_at, or
        // a full-word access at that address. The whole log is searched because the PC-relative
        // reads have status 0x12 like the prefetches, so picking by status would not leave a
        // single entry.
        for (const bus_access& a : b.log)
            if (a.status == r.status && !a.write && m68k_bench::access_byte_address(a) == r.read_at) found = true;
            else if (a.lanes == 0xFFFF && a.status == r.status && (a.address & 0xFFFFFF) == r.read_at) found = true;
        EXPECT_TRUE(found);
        // Several byte rows read odd addresses such as 0x137FFF, which must not fault.
        EXPECT_FALSE(took_address_error());
    }
}

// The worked example of the byte move model: MOVE.B (A3),(0x0005:0x6000).L.
TEST_F(MoveTest, ByteMoveFromIndirectToAbsoluteLongMemberByMember) {
    load({0x13D3, 0x0005, 0x6000}, 0x2710);
    areg(3) = 0x00140000;
    b.poke_word(0x140000, 0xC080);
    const auto out = run();
    // The first two words are already prefetched when the move starts. What remains is the operand
    // read, the prefetch of the second address word at 0x1004, the write, and two closing
    // prefetches: five accesses of 4 cycles, 20 in all.
    ASSERT_EQ(b.log.size(), 5u);
    EXPECT_EQ(b.log[0].lanes, 0xFF00);
    EXPECT_EQ(b.log[1].address, 0x1004u);
    EXPECT_TRUE(b.log[2].write);
    EXPECT_EQ(b.log[2].address, 0x056000u);
    EXPECT_EQ(b.log[2].data, 0xC0C0);
    EXPECT_EQ(b.log[2].lanes, 0xFF00);
    EXPECT_EQ(b.log[3].address, 0x1006u);
    EXPECT_EQ(b.log[4].address, 0x1008u);
    EXPECT_EQ(ccr(), 0x18);
    // The move is three words long, so the next opcode lies at 0x1006. At an instruction boundary
    // pc stands 2 beyond that opcode and prefetch_addr 4 beyond it.
    EXPECT_EQ(c().pc, 0x1008u);
    EXPECT_EQ(c().prefetch_addr, 0x100Au);
    EXPECT_EQ(c().ird, 0x4E71);
    EXPECT_EQ(out.cycles, 20);

    load({0x13D3, 0x0005, 0x6000});
    areg(3) = 0x00140001;
    b.poke_word(0x140000, 0xC080);
    run();
    // The source is now odd and the destination still even. The byte 0x80 arrives on the low lane
    // and leaves on the high one, so the move has to shift it between lanes.
    EXPECT_EQ(b.log[0].lanes, 0x00FF);
    EXPECT_EQ(b.log[2].data, 0x8080);
    EXPECT_EQ(b.log[2].lanes, 0xFF00);
    EXPECT_EQ(ccr(), 0x08);
}

// The worked example of the word move model: MOVE.W (An),(d16,Ax), its end values.
TEST_F(MoveTest, WordMoveFromIndirectToDisplacementEndValues) {
    load({move_op(size_w, m_disp, 1, m_ind, 0), 0x0010});
    areg(0) = 0x2000;
    areg(1) = 0x3000;
    b.poke_word(0x2000, 0x8421);
    const auto out = run();
    EXPECT_EQ(b.peek_word(0x3010), 0x8421);
    EXPECT_EQ(c().pc, X + 6);
    EXPECT_EQ(c().prefetch_addr, X + 8);
    // At the boundary ir and ird both hold the next opcode at X + 4, and irc the word behind it.
    // The bus registers still show the last access, the prefetch at X + 6, while data_out keeps
    // the word written before it.
    EXPECT_EQ(c().ir, b.peek_word(X + 4));
    EXPECT_EQ(c().ird, b.peek_word(X + 4));
    EXPECT_EQ(c().irc, b.peek_word(X + 6));
    EXPECT_EQ(c().data_in, b.peek_word(X + 6));
    EXPECT_EQ(c().bus_addr, X + 6);
    EXPECT_EQ(c().bus_status, 0x12);
    EXPECT_EQ(c().data_out, 0x8421);
    // One operand read, one write and two prefetches, 4 cycles each.
    EXPECT_EQ(out.cycles, 16);
}

// ---- the address error ----------------------------------------------------------------------------
TEST_F(MoveTest, OddWordAddressesFaultWithTheFrameTheirStepsLeave) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t a3, a5;
        uint16_t status;     // the access's code; the frame adds S as bit 2
        uint32_t fault, pc;  // pc as an offset from X
        // True only where the closing prefetch comes before the write, as with a word moved to
        // -(An). In the other rows the frame still shows the move's own opcode.
        bool next_ird;       // ird already the next opcode
        int64_t cycles;      // of the move, the faulting access's 8 included
        int check_reg;       // 3 or 5: that register's value after the fault
        uint32_t reg_after;
        bool flags_set;      // sr holds the move's flags (the operand is 0x8000)
    };
    const uint32_t a = 0x140000, d = 0x160000;
    // The steps differ by side: a faulting read through (A3)+ leaves A3 stepped, from a + 1 to a +
    // 3, while a faulting write through (A5)+ leaves A5 at d + 1. The cycles are those before the
    // fault plus 8: -(A3) has 2 internal ones and gives 10, and the move between two long
    // addresses makes four accesses first and gives 16 + 8 = 24.
    const row rows[] = {
        {"MOVE.W (A3),D5", {move_op(size_w, m_dn, 5, m_ind, 3)}, a + 1, d, 0x11, a + 1, 2, false, 8, 3, a + 1, false},
        {"MOVE.W (A3)+,D5", {move_op(size_w, m_dn, 5, m_postinc, 3)}, a + 1, d, 0x11, a + 1, 2, false, 8, 3, a + 3,
         false},
        {"MOVE.W -(A3),D5", {move_op(size_w, m_dn, 5, m_predec, 3)}, a + 3, d, 0x11, a + 1, 4, false, 10, 3, a + 1,
         false},
        {"MOVE.W (d16,A3),D5", {move_op(size_w, m_dn, 5, m_disp, 3), 0x0001}, a, d, 0x11, a + 1, 2, false, 12, 3, a,
         false},
        {"MOVE.W (0x2001).W,D0", {move_op(size_w, m_dn, 0, m_7, r_absw), 0x2001}, a, d, 0x11, 0x2001, 4, false, 12,
         3, a, false},
        {"MOVE.W (0x21,PC),D0", {move_op(size_w, m_dn, 0, m_7, r_pcdisp), 0x0021}, a, d, 0x12, X + 0x23, 2, false,
         12, 3, a, false},
        {"MOVE.W D0,(A5)+", {move_op(size_w, m_postinc, 5, m_dn, 0)}, a, d + 1, 0x01, d + 1, 4, false, 8, 5, d + 1,
         true},
        {"MOVE.W D0,-(A5)", {move_op(size_w, m_predec, 5, m_dn, 0)}, a, d + 3, 0x01, d + 1, 4, true, 12, 5, d + 1,
         true},
        {"MOVE.W #imm,(A5)", {move_op(size_w, m_ind, 5, m_7, r_imm), 0x8000}, a, d + 1, 0x01, d + 1, 6, false, 12, 5,
         d + 1, true},
        {"MOVE.W (A3)+,(0x31,A5)", {move_op(size_w, m_disp, 5, m_postinc, 3), 0x0031}, a, d, 0x01, d + 0x31, 4,
         false, 16, 3, a + 2, true},
        {"MOVE.W (A3)+,(0x3001).W", {move_op(size_w, m_7, r_absw, m_postinc, 3), 0x3001}, a, d, 0x01, 0x3001, 4,
         false, 16, 3, a + 2, true},
        {"MOVE.W (A3),(0x0005:0x6001).L", {move_op(size_w, m_7, r_absl, m_ind, 3), 0x0005, 0x6001}, a, d, 0x01,
         0x56001, 4, false, 16, 3, a, true},
        {"MOVE.W D0,(0x0005:0x6001).L", {move_op(size_w, m_7, r_absl, m_dn, 0), 0x0005, 0x6001}, a, d, 0x01, 0x56001, 6,
         false, 16, 3, a, true},
        {"MOVE.W (xxx).L,(xxx).L", {0x33F9, 0x0003, 0x4000, 0x0005, 0x6001}, a, d, 0x01, 0x56001, 8, false, 24, 3, a,
         true},
    };
    for (const row& r : rows) {
        for (const int32_t budget : {1 << 20, 1}) {
            SCOPED_TRACE(std::string(r.what) + (budget == 1 ? " one cycle per slice" : ""));
            load(r.words, 0x2700);
            areg(3) = r.a3;
            areg(5) = r.a5;
            // The operand is 0x8000 from every source the rows use: D0, the memory under A3 and
            // the memory at 0x34000. Whenever the flags were already set, sr therefore shows N
            // alone, 0x2708.
            dreg(0) = 0x8000;
            b.poke_word(0x140000, 0x8000);
            b.poke_word(0x034000, 0x8000);
            const uint16_t opcode = *r.words.begin();
            const auto out = run(budget);
            ASSERT_TRUE(took_address_error());
            const auto f = frame();
            // Only the low five bits are compared. They combine the access's code with S, which is
            // set because load() put the core in supervisor mode: a data read of 0x11 appears as
            // 0x15.
            EXPECT_EQ(f.status & 0x1F, r.status | 0x04);
            EXPECT_EQ(f.fault_address, r.fault);
            // pc shows how far prefetching had come and not where the opcode is. It is X + 2 when
            // the first read faults at once and X + 8 after both long addresses were fetched.
            EXPECT_EQ(f.pc, X + r.pc);
            EXPECT_EQ(f.ird, r.next_ird ? 0x4E71 : opcode);
            EXPECT_EQ(f.sr, r.flags_set ? 0x2708 : 0x2700);
            EXPECT_EQ(areg(r.check_reg), r.reg_after);
            EXPECT_EQ(dreg(5), 0u);  // no Dx destination took the word
            // The slice size must not matter: the total is the same whether the move ran unbroken
            // or was resumed after each access.
            EXPECT_EQ(out.cycles, r.cycles + address_error_cycles);
        }
    }
}

TEST_F(MoveTest, ByteOperandsAtOddAddressesNeverFault) {
    load({move_op(size_b, m_ind, 5, m_ind, 3)});
    areg(3) = 0x140001;
    areg(5) = 0x160001;
    b.poke_word(0x140000, 0x1234);
    const auto out = run();
    EXPECT_FALSE(took_address_error());
    EXPECT_EQ(b.peek(0x160001), 0x34);
    EXPECT_EQ(out.cycles, 12);
}

// ---- where the ending samples an interrupt and the trace bit ---------------------------------------
TEST_F(MoveTest, AnInterruptRaisedByTheWriteIsTakenAfterTheMoveUnlessTheDestinationIsPredecrement) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t trigger;
        int32_t cycles;
        bool taken;
    };
    // What counts is whether the write comes before the point where the interrupt is sampled. For
    // most destinations it does, so the interrupt is taken right after the move. A byte or word to
    // -(A1) is written after the closing prefetch, too late for this move.
    const row rows[] = {
        {"MOVE.B D0,(A1)", {move_op(size_b, m_ind, 1, m_dn, 0)}, 0x3100, 8, true},
        {"MOVE.B D0,(A1)+", {move_op(size_b, m_postinc, 1, m_dn, 0)}, 0x3100, 8, true},
        {"MOVE.B D0,-(A1)", {move_op(size_b, m_predec, 1, m_dn, 0)}, 0x30FF, 8, false},
        {"MOVE.W (A0),-(A1)", {move_op(size_w, m_predec, 1, m_ind, 0)}, 0x30FE, 12, false},
        {"MOVE.W (A0),(8,A1)", {move_op(size_w, m_disp, 1, m_ind, 0), 0x0008}, 0x3108, 16, true},
        {"MOVE.W D0,(0x3100).W", {move_op(size_w, m_7, r_absw, m_dn, 0), 0x3100}, 0x3100, 12, true},
        {"MOVE.W D0,(xxx).L", {move_op(size_w, m_7, r_absl, m_dn, 0), 0x0000, 0x3100}, 0x3100, 16, true},
        {"MOVE.W (A0),(xxx).L", {move_op(size_w, m_7, r_absl, m_ind, 0), 0x0000, 0x3100}, 0x3100, 20, true},
    };
    // The core keeps only a raw pointer to this object in callbacks.user, so it is declared
    // outside the loop and stays alive through all runs.
    raising_bus bus;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // sr 0x2000 has an interrupt mask of 0, so level 6 can pass. The fixture's default of
        // 0x2700 would hold it back and each row would look as if it was not taken.
        load(r.words, 0x2000);
        bus.b = &b;
        bus.trigger = r.trigger;
        c().callbacks.read = raising_bus::read;
        c().callbacks.write = raising_bus::write;
        c().callbacks.user = &bus;
        areg(0) = 0x3000;
        areg(1) = 0x3100;
        // The preceding row left the line raised. Without lowering it here, the interrupt would be
        // there before the write that is meant to cause it.
        c().set_input_line(6, 0);
        run_for(r.cycles + 1);
        // The extra cycle lets the chosen state begin: the interrupt state when it was sampled in
        // time, otherwise the NOP behind the move.
        EXPECT_EQ(c().state, r.taken ? uint16_t(state_interrupt) : uint16_t(state_nop));
        // Not taken, it waits for the next instruction's ending.
        if (!r.taken) {
            EXPECT_EQ(c().pending_interrupt, 0x06000004u);
        }
    }
}

TEST_F(MoveTest, TheSplitEndingEntersTraceAtOnce) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        int32_t cycles;
        bool split;
    };
    const row rows[] = {
        {"MOVE.W (A0),(8,A1)", {move_op(size_w, m_disp, 1, m_ind, 0), 0x0008}, 16, true},
        {"MOVE.W (A0),(0,A1,D0.W)", {move_op(size_w, m_index, 1, m_ind, 0), 0x0000}, 18, true},
        {"MOVE.B D0,(0x3100).W", {move_op(size_b, m_7, r_absw, m_dn, 0), 0x3100}, 12, true},
        {"MOVE.B D0,(xxx).L", {move_op(size_b, m_7, r_absl, m_dn, 0), 0x0000, 0x3100}, 16, true},
        {"MOVE.W (A0),(A1)", {move_op(size_w, m_ind, 1, m_ind, 0)}, 12, false},
        {"MOVE.W D0,(8,A1)", {move_op(size_w, m_disp, 1, m_dn, 0), 0x0008}, 12, false},
        {"MOVE.W (A0),(xxx).L", {move_op(size_w, m_7, r_absl, m_ind, 0), 0x0000, 0x3100}, 20, false},
        {"MOVE.B D0,-(A1)", {move_op(size_b, m_predec, 1, m_dn, 0)}, 8, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Bit 15 of 0xA700 turns tracing on. The mask of 7 keeps ordinary interrupts out, so that
        // only the trace request can change which state follows.
        load(r.words, 0xA700);
        areg(0) = 0x3000;
        areg(1) = 0x3100;
        run_for(r.cycles + 1);
        // With the split ending the trace state follows the move directly. With the single one the
        // NOP begins first, and the request waits in next_state.
        EXPECT_EQ(c().state, r.split ? uint16_t(state_trace) : uint16_t(state_nop));
        // The single ending leaves the request for the next instruction's ending.
        if (!r.split) {
            EXPECT_EQ(c().next_state, 5u);
        }
    }
}

// ---- stops inside a state ------------------------------------------------------------------------
TEST_F(MoveTest, AStateStartedWithTooFewCyclesMakesItsAccessAndStopsBehindIt) {
    // MOVE.B D0,(A1) with 1 cycle: the write is made, the slice ends at -3 with
    // substate 2, and the resume makes the closing prefetch and ends.
    load({move_op(size_b, m_ind, 1, m_dn, 0)});
    areg(1) = 0x3100;
    dreg(0) = 0x77;
    run_for(1);
    EXPECT_EQ(c().substate, 2);
    // The write costs 4 cycles and only 1 was given, so 3 are owed. They have to be paid from the
    // next slice before it makes progress, which is why the resume below starts with 3 added.
    EXPECT_EQ(c().cycles_owed, 3);
    ASSERT_EQ(b.log.size(), 1u);
    EXPECT_TRUE(b.log[0].write);
    c().cycles = 3 + 4 + 1;  // the debt, the prefetch, and one for the ending
    c().run();
    EXPECT_EQ(c().state, state_nop);
    ASSERT_EQ(b.log.size(), 3u);  // the prefetch at X + 4, then the NOP's own
    EXPECT_EQ(b.log[1].address, X + 4);

    // MOVE.B -(A3),D5 with 1 or 2 cycles: the internal cycles have no stop, the read
    // is issued.
    for (const int32_t start : {1, 2}) {
        load({move_op(size_b, m_dn, 5, m_predec, 3)});
        areg(3) = 0x140000;
        run_for(start);
        // With 1 or 2 cycles the 2 internal ones already use up the slice, yet the read is still
        // made. The first stop is behind that access, with A3 already decremented.
        EXPECT_EQ(c().substate, 2);
        ASSERT_EQ(b.log.size(), 1u);
        EXPECT_EQ(b.log[0].status, 0x11);
        EXPECT_EQ(areg(3), 0x13FFFFu);
    }
}

TEST_F(MoveTest, ALongIndexStoresItsOwnResumePointAndResumesAlike) {
    // MOVE.B D0,(d8,A1,D0.L): 8, 4, 6 on the long-index path, 2, 4, 6 on the word one;
    // MOVE.B (A0),(d8,A1,D0.L): 2, 10, 6, 8. Both paths end alike.
    struct row {
        std::initializer_list<uint16_t> words;
        // The resume points in the order in which a run with one cycle per slice stops at them.
        // They are the core's own substate numbers, so renumbering the substates means changing
        // these lists.
        std::vector<uint16_t> labels;
    };
    // 0x0010 and 0x0810 differ only in bit 11, the long index. The first stop changes from 2 to 8,
    // and then both paths go on through 4 and 6.
    const row rows[] = {
        {{move_op(size_b, m_index, 1, m_dn, 0), 0x0010}, {2, 4, 6}},
        {{move_op(size_b, m_index, 1, m_dn, 0), 0x0810}, {8, 4, 6}},
        {{move_op(size_b, m_index, 1, m_ind, 0), 0x0810}, {2, 10, 6, 8}},
        {{move_op(size_w, m_index, 1, m_index, 0), 0x0810, 0x0810}, {14, 4, 12, 8, 10}},
    };
    for (const row& r : rows) {
        load(r.words);
        areg(0) = 0x3000;
        areg(1) = 0x3100;
        const auto whole = run();
        const std::vector<uint8_t> end = b.state_block();
        // Copied before the second load, because both runs use the same bench and the second one
        // replaces the contents.
        const std::map<uint32_t, uint8_t> memory = b.memory;
        load(r.words);
        areg(0) = 0x3000;
        areg(1) = 0x3100;
        const auto split = run(1);
        EXPECT_EQ(split.labels, r.labels);
        EXPECT_EQ(split.cycles, whole.cycles);
        EXPECT_EQ(b.memory.bytes(), memory);
        EXPECT_EQ(b.state_block().size(), end.size());
    }
}

// ---- long moves ----------------------------------------------------------------------------------
TEST_F(MoveTest, LongFlagsComeFromBothWordsInTwoStages) {
    struct row {
        uint32_t value;
        // want_ccr describes the whole long, want_alu_flags only its high word. For 0x0000FFFF
        // they differ: the long is not zero, so ccr is 0x10, but its high word is, so alu_flags is
        // 0x14.
        uint16_t want_ccr, want_alu_flags;
    };
    // X, V and C set before: X stays, V and C clear; alu_flags keeps the high word's
    // stage (X, Z and N of H).
    const row rows[] = {
        {0x12345678, 0x10, 0x10}, {0x00010000, 0x10, 0x10}, {0x0000FFFF, 0x10, 0x14},
        {0x80000000, 0x18, 0x18}, {0x00000000, 0x14, 0x14}, {0xFFFFFFFF, 0x18, 0x18},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        load({move_op(size_l, m_dn, 3, m_7, r_imm), uint16_t(r.value >> 16), uint16_t(r.value)}, 0x2713);
        const auto out = run();
        EXPECT_EQ(dreg(3), r.value);
        EXPECT_EQ(ccr(), r.want_ccr);
        EXPECT_EQ(c().alu_flags, r.want_alu_flags);
        EXPECT_EQ(out.cycles, 12);
        EXPECT_EQ(c().pc, X + 8);  // the next instruction at X + 6
    }
}

TEST_F(MoveTest, MoveaLongLoadsAllBitsAndLeavesSr) {
    struct row {
        uint32_t value;
        uint16_t want_alu_flags;
    };
    // MOVEA runs the value through the flag logic without passing the result to sr. 0x00008000 has
    // a zero high word and leaves 0x14 in alu_flags, while sr stays at 0x2713.
    const row rows[] = {{0x00000000, 0x14}, {0x80000000, 0x18}, {0x00008000, 0x14}, {0x7FFF0000, 0x10}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        load({move_op(size_l, m_an, 1, m_7, r_imm), uint16_t(r.value >> 16), uint16_t(r.value)}, 0x2713);
        run();
        EXPECT_EQ(areg(1), r.value);
        EXPECT_EQ(c().sr, 0x2713);
        EXPECT_EQ(c().alu_flags, r.want_alu_flags);
    }
    // MOVEA.L D0,A7 writes the active stack pointer.
    for (const uint16_t sr : {uint16_t(0x2700), uint16_t(0x0700)}) {
        load({move_op(size_l, m_an, 7, m_dn, 0)}, sr);
        dreg(0) = 0x00123456;
        run();
        // The active pointer takes the whole long, and the other keeps the value load() gave it:
        // 0x4000 for user, 0x5000 for supervisor.
        EXPECT_EQ(c().regs[sr & 0x2000 ? 16 : 15], 0x00123456u);
        EXPECT_EQ(c().regs[sr & 0x2000 ? 15 : 16], sr & 0x2000 ? 0x4000u : 0x5000u);
    }
}

TEST_F(MoveTest, LongWritesComeInTheOrderOfTheirDestination) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t a2;
        std::vector<uint32_t> write_at;  // in bus order
        uint32_t a2_after;
        int64_t cycles;
        // The expected order is read from the row's label: a label containing ",-(" means that the
        // low word is written first. The text is therefore part of the test, and a new
        // predecrement row has to spell its destination that way.
        bool low_first() const { return std::string(what).find(",-(") != std::string::npos; }
    };
    const uint16_t d1 = 1;
    // The second word's address wraps at 24 bits while the register does not. From 0x00FFFFFE the
    // writes go to 0xFFFFFE and 0x000000, and A2 ends as 0x01000002. With -(A2) at 2 the low word
    // goes to 0, the high word to 0xFFFFFE, and A2 becomes 0xFFFFFFFE.
    const row rows[] = {
        {"MOVE.L D1,(A2)", {move_op(size_l, m_ind, 2, m_dn, d1)}, 0x2000, {0x2000, 0x2002}, 0x2000, 12},
        {"MOVE.L D1,(A2)+", {move_op(size_l, m_postinc, 2, m_dn, d1)}, 0x2000, {0x2000, 0x2002}, 0x2004, 12},
        {"MOVE.L D1,-(A2): low word first", {move_op(size_l, m_predec, 2, m_dn, d1)}, 0x2000, {0x1FFE, 0x1FFC}, 0x1FFC,
         12},
        {"MOVE.L D1,(A2)+ at 0xFFFFFE", {move_op(size_l, m_postinc, 2, m_dn, d1)}, 0x00FFFFFE, {0xFFFFFE, 0x000000},
         0x01000002, 12},
        {"MOVE.L D1,-(A2) at 2", {move_op(size_l, m_predec, 2, m_dn, d1)}, 2, {0x000000, 0xFFFFFE}, 0xFFFFFFFE, 12},
        {"MOVE.L D1,(2,A2) at 0xFFFFFFFC", {move_op(size_l, m_disp, 2, m_dn, d1), 0x0002}, 0xFFFFFFFC,
         {0xFFFFFE, 0x000000}, 0xFFFFFFFC, 16},
        {"MOVE.L D1,(0x8000).W", {move_op(size_l, m_7, r_absw, m_dn, d1), 0x8000}, 0, {0xFF8000, 0xFF8002}, 0, 16},
        {"MOVE.L D1,(0xFFFE).W", {move_op(size_l, m_7, r_absw, m_dn, d1), 0xFFFE}, 0, {0xFFFFFE, 0x000000}, 0, 16},
        {"MOVE.L D1,(0x0000:0x8000).L", {move_op(size_l, m_7, r_absl, m_dn, d1), 0x0000, 0x8000}, 0,
         {0x008000, 0x008002}, 0, 20},
        {"MOVE.L D1,(0x0000:0xFFFE).L", {move_op(size_l, m_7, r_absl, m_dn, d1), 0x0000, 0xFFFE}, 0,
         {0x00FFFE, 0x010000}, 0, 20},
        {"MOVE.L D1,(0x1234:0x5678).L", {move_op(size_l, m_7, r_absl, m_dn, d1), 0x1234, 0x5678}, 0,
         {0x345678, 0x34567A}, 0, 20},
        {"MOVE.L D1,(0,A2,D2.L)", {move_op(size_l, m_index, 2, m_dn, d1), 0x2800}, 0x2000, {0x2010, 0x2012}, 0x2000,
         18},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        load(r.words);
        // The halves 0x1234 and 0x5678 differ, so the data of each write shows which word it
        // carried.
        dreg(1) = 0x12345678;
        dreg(2) = 0x10;
        c().regs[10] = r.a2;
        const auto out = run();
        const auto writes = accesses(0x01);
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].address, r.write_at[0]);
        EXPECT_EQ(writes[1].address, r.write_at[1]);
        // -(An) writes the low word first; the high word always lies at the lower address.
        EXPECT_EQ(writes[0].data, r.low_first() ? 0x5678 : 0x1234);
        EXPECT_EQ(writes[1].data, r.low_first() ? 0x1234 : 0x5678);
        EXPECT_EQ(c().regs[10], r.a2_after);
        EXPECT_EQ(out.cycles, r.cycles);
    }
}

TEST_F(MoveTest, LongRowsOnOneRegister) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t a0;
        std::vector<uint32_t> read_at, write_at;  // in bus order
        uint32_t a0_after;
        int64_t cycles;
    };
    // Source steps are complete before the destination is worked out. For -(A0),-(A0) from 0x1000
    // the long is read at 0x0FFC and 0x0FFE, A0 then drops to 0x0FF8, and the low word is written
    // first at 0x0FFA. The reads go from high to low word even with predecrement; only the writes
    // turn round.
    const row rows[] = {
        {"MOVE.L (A0)+,(A0)+", {move_op(size_l, m_postinc, 0, m_postinc, 0)}, 0x1000, {0x1000, 0x1002},
         {0x1004, 0x1006}, 0x1008, 20},
        {"MOVE.L -(A0),(A0)+", {move_op(size_l, m_postinc, 0, m_predec, 0)}, 0x1000, {0x0FFC, 0x0FFE},
         {0x0FFC, 0x0FFE}, 0x1000, 22},
        {"MOVE.L (A0)+,(A0)", {move_op(size_l, m_ind, 0, m_postinc, 0)}, 0x1000, {0x1000, 0x1002}, {0x1004, 0x1006},
         0x1004, 20},
        {"MOVE.L (A0)+,-(A0)", {move_op(size_l, m_predec, 0, m_postinc, 0)}, 0x1000, {0x1000, 0x1002},
         {0x1002, 0x1000}, 0x1000, 20},
        {"MOVE.L -(A0),-(A0)", {move_op(size_l, m_predec, 0, m_predec, 0)}, 0x1000, {0x0FFC, 0x0FFE},
         {0x0FFA, 0x0FF8}, 0x0FF8, 22},
        {"MOVE.L (A0)+,(4,A0)", {move_op(size_l, m_disp, 0, m_postinc, 0), 0x0004}, 0x1000, {0x1000, 0x1002},
         {0x1008, 0x100A}, 0x1004, 24},
        {"MOVE.L -(A0),(0,A0)", {move_op(size_l, m_disp, 0, m_predec, 0), 0x0000}, 0x1000, {0x0FFC, 0x0FFE},
         {0x0FFC, 0x0FFE}, 0x0FFC, 26},
        {"MOVE.L (A0)+,(0,A0,A0.L)", {move_op(size_l, m_index, 0, m_postinc, 0), 0x8800}, 0x1000, {0x1000, 0x1002},
         {0x2008, 0x200A}, 0x1004, 26},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        load(r.words);
        // A0 starts at the address of the instruction itself, so some rows read or overwrite its
        // words. That is harmless here because the loop checks addresses and the final register,
        // not the data moved.
        areg(0) = r.a0;
        run();
        const auto reads = accesses(0x11), writes = accesses(0x01);
        ASSERT_EQ(reads.size(), 2u);
        ASSERT_EQ(writes.size(), 2u);
        for (size_t i = 0; i < 2; i++) {
            EXPECT_EQ(reads[i].address, r.read_at[i]);
            EXPECT_EQ(writes[i].address, r.write_at[i]);
        }
        EXPECT_EQ(areg(0), r.a0_after);
    }
    // Register sources on their own destination register: the value before the step.
    load({move_op(size_l, m_predec, 2, m_an, 2)});
    areg(2) = 0x2000;
    run();
    // The old value 0x2000 is written although A2 is already heading for 0x1FFC, so the source has
    // to be held before the step.
    ASSERT_EQ(accesses(0x01).size(), 2u);
    EXPECT_EQ(accesses(0x01)[0].data, 0x2000);  // L at 0x1FFE
    EXPECT_EQ(accesses(0x01)[1].data, 0x0000);  // H at 0x1FFC
    EXPECT_EQ(areg(2), 0x1FFCu);
    load({move_op(size_l, m_postinc, 3, m_an, 3)});
    areg(3) = 0x3000;
    run();
    EXPECT_EQ(b.peek_word(0x3000), 0x0000);
    EXPECT_EQ(b.peek_word(0x3002), 0x3000);
    EXPECT_EQ(areg(3), 0x3004u);
    // MOVEA.L keeps the long it read: the source step is overwritten.
    for (const int src_mode : {m_postinc, m_predec}) {
        load({move_op(size_l, m_an, 0, src_mode, 0)});
        areg(0) = 0x2000;
        // The long has to be placed where each mode will read it: at 0x2000 for (A0)+, and 4 lower
        // for -(A0).
        b.poke_long(src_mode == m_postinc ? 0x2000 : 0x1FFC, 0xCAFEF00D);
        run();
        EXPECT_EQ(areg(0), 0xCAFEF00Du);
    }
    // MOVEA.L (d8,A0,A0.L),A0 forms its address from the old A0 twice.
    load({move_op(size_l, m_an, 0, m_index, 0), 0x8804});
    areg(0) = 0x1000;
    // The address is 0x1000 + 0x1000 + 4 = 0x2004. Both uses of A0 must happen before the load
    // replaces it.
    b.poke_long(0x2004, 0x01020304);
    run();
    EXPECT_EQ(areg(0), 0x01020304u);
}

TEST_F(MoveTest, LongOddAddressesFaultWithTheFrameTheirStepsLeave) {
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t a0, a1;
        uint32_t d0;
        uint16_t sr_before, status;
        uint32_t fault, pc;  // pc as an offset from X
        int64_t cycles;      // of the move, the faulting access's 8 included
        uint16_t sr_at_fault;
        int check_slot;
        uint32_t slot_after;
        // A write that faults is counted too, so the rows failing at the destination expect 1 and
        // those failing at the source expect 0.
        int writes;  // writes that reached the bus (at the even address below)
    };
    // Unlike a word read, a faulting long read through (A0)+ leaves A0 unstepped at 0x1001. With
    // -(A0) the step does show: 0x1001 - 4 = 0xFFD. A faulting long to -(A1) fails on its low
    // word, written first at 0x1001 - 2 = 0x0FFF, and A1 keeps 0x1001.
    const row rows[] = {
        {"MOVE.L -(A0),D0", {move_op(size_l, m_dn, 0, m_predec, 0)}, 0x1001, 0, 0, 0x2700, 0x11, 0xFFD, 2, 10, 0x2700,
         8, 0xFFD, 0},
        {"MOVE.L (A0)+,D0", {move_op(size_l, m_dn, 0, m_postinc, 0)}, 0x1001, 0, 0, 0x2700, 0x11, 0x1001, 2, 8,
         0x2700, 8, 0x1001, 0},
        {"MOVE.L (d16,A0),D0", {move_op(size_l, m_dn, 0, m_disp, 0), 0x0001}, 0x1000, 0, 0, 0x2700, 0x11, 0x1001, 2,
         12, 0x2700, 8, 0x1000, 0},
        {"MOVE.L (0x2001).W,D0", {move_op(size_l, m_dn, 0, m_7, r_absw), 0x2001}, 0, 0, 0, 0x2700, 0x11, 0x2001, 4, 12,
         0x2700, 8, 0, 0},
        {"MOVE.L (0x0000:0x2001).L,D0", {move_op(size_l, m_dn, 0, m_7, r_absl), 0x0000, 0x2001}, 0, 0, 0, 0x2700, 0x11,
         0x2001, 6, 16, 0x2700, 8, 0, 0},
        {"MOVE.L (0x21,PC),D0", {move_op(size_l, m_dn, 0, m_7, r_pcdisp), 0x0021}, 0, 0, 0, 0x2700, 0x12, X + 0x23, 2,
         12, 0x2700, 8, 0, 0},
        {"MOVE.L D0,(A1)", {move_op(size_l, m_ind, 1, m_dn, 0)}, 0, 0x3001, 0x00008000, 0x2700, 0x01, 0x3001, 4, 8,
         0x2700, 9, 0x3001, 1},
        {"MOVE.L D0,(A1)+", {move_op(size_l, m_postinc, 1, m_dn, 0)}, 0, 0x3001, 0x00008000, 0x2700, 0x01, 0x3001, 4,
         8, 0x2700, 9, 0x3001, 1},
        {"MOVE.L #imm,(A1)+", {move_op(size_l, m_postinc, 1, m_7, r_imm), 0x0000, 0x8000}, 0, 0x3001, 0, 0x2700, 0x01,
         0x3001, 8, 16, 0x2700, 9, 0x3001, 1},
        {"MOVE.L (A0)+,(A1)+", {move_op(size_l, m_postinc, 1, m_postinc, 0)}, 0x2000, 0x3001, 0, 0x2700, 0x01, 0x3001,
         4, 16, 0x2708, 8, 0x2004, 1},
        {"MOVE.L D0,-(A1)", {move_op(size_l, m_predec, 1, m_dn, 0)}, 0, 0x1001, 0x00008000, 0x2700, 0x01, 0x0FFF, 4,
         12, 0x2700, 9, 0x1001, 1},
        {"MOVE.L (A0),-(A1) with A0 odd", {move_op(size_l, m_predec, 1, m_ind, 0)}, 0x2001, 0x1001, 0, 0x2700, 0x11,
         0x2001, 2, 8, 0x2700, 9, 0x1001, 0},
        {"MOVE.L D0,(1,A0)", {move_op(size_l, m_disp, 0, m_dn, 0), 0x0001}, 0x1000, 0, 0x00000001, 0x2705, 0x01,
         0x1001, 4, 12, 0x2705, 8, 0x1000, 1},
        {"MOVE.L (A2),(1,A0)", {move_op(size_l, m_disp, 0, m_ind, 2), 0x0001}, 0x1000, 0, 0, 0x2705, 0x01, 0x1001, 4,
         20, 0x2700, 8, 0x1000, 1},
        {"MOVE.L D0,(0x2001).W", {move_op(size_l, m_7, r_absw, m_dn, 0), 0x2001}, 0, 0, 0x00008000, 0x2700, 0x01,
         0x2001, 4, 12, 0x2700, 8, 0, 1},
        {"MOVE.L (A2),(0x0000:0x3001).L", {move_op(size_l, m_7, r_absl, m_ind, 2), 0x0000, 0x3001}, 0, 0, 0, 0x2700,
         0x01, 0x3001, 4, 20, 0x2708, 8, 0, 1},
        {"MOVE.L D0,(0x0000:0x3001).L", {move_op(size_l, m_7, r_absl, m_dn, 0), 0x0000, 0x3001}, 0, 0, 0x00008000,
         0x2700, 0x01, 0x3001, 6, 16, 0x2700, 8, 0, 1},
    };
    for (const row& r : rows) {
        for (const int32_t budget : {1 << 20, 1}) {
            SCOPED_TRACE(std::string(r.what) + (budget == 1 ? " one cycle per slice" : ""));
            load(r.words, r.sr_before);
            areg(0) = r.a0;
            areg(1) = r.a1;
            c().regs[10] = 0x2000;  // A2
            dreg(0) = r.d0;
            // The operand 0x00008000 tells the flag stages apart: its low word alone looks
            // negative, the whole long does not. A fault after the first stage leaves sr at
            // 0x2708, and one after both leaves 0x2700.
            b.poke_long(0x2000, 0x00008000);
            const uint16_t opcode = *r.words.begin();
            const auto out = run(budget);
            ASSERT_TRUE(took_address_error());
            const auto f = frame();
            EXPECT_EQ(f.status & 0x1F, r.status | 0x04);
            EXPECT_EQ(f.fault_address, r.fault);
            EXPECT_EQ(f.pc, X + r.pc);
            // In these long rows ird still holds the move's opcode, including those that write to
            // -(A1), where a word move already shows the next one.
            EXPECT_EQ(f.ird, opcode);
            EXPECT_EQ(f.sr, r.sr_at_fault);
            EXPECT_EQ(c().regs[r.check_slot], r.slot_after);
            EXPECT_EQ(accesses(0x01).size(), size_t(r.writes));
            EXPECT_EQ(out.cycles, r.cycles + address_error_cycles);
        }
    }
}

TEST_F(MoveTest, LongFlagStagesBetweenTheWrites) {
    // The operand 0x00010000: stage 1 (the low word) sets Z, stage 2 (the high word)
    // clears it again. Where a slice ends between the stages, sr shows stage 1: after
    // the high write of MOVE.L (A0),(A1), after the prefetch of MOVE.L (A0),-(A1); the
    // register order of (An) leaves sr as it was until the low write, and that of
    // (d16,An) makes stage 2 first, on the sr it found.
    struct row {
        const char* what;
        std::initializer_list<uint16_t> words;
        int32_t cycles;
        uint16_t want_ccr;
    };
    // The starting flags are N, V and C. After the high write to (8,A1) from D1 only N has gone,
    // giving 0x03, because that stage looks at the high word 0x0001 and leaves V and C. The low
    // word's stage then clears V and C and sets Z for its zero, giving 0x04.
    const row rows[] = {
        {"MOVE.L (A0),(A1) after the high write", {move_op(size_l, m_ind, 1, m_ind, 0)}, 12, 0x04},
        {"MOVE.L (A0),-(A1) after the prefetch", {move_op(size_l, m_predec, 1, m_ind, 0)}, 12, 0x04},
        {"MOVE.L (A0),(0,A1,D0.W) after the refill read", {move_op(size_l, m_index, 1, m_ind, 0), 0x0000}, 14, 0x04},
        {"MOVE.L D1,(A1) after the high write", {move_op(size_l, m_ind, 1, m_dn, 1)}, 4, 0x0B},
        {"MOVE.L D1,(A1) after the low write", {move_op(size_l, m_ind, 1, m_dn, 1)}, 8, 0x04},
        {"MOVE.L D1,(8,A1) after the high write", {move_op(size_l, m_disp, 1, m_dn, 1), 0x0008}, 8, 0x03},
        {"MOVE.L D1,(8,A1) after the low write", {move_op(size_l, m_disp, 1, m_dn, 1), 0x0008}, 12, 0x04},
        {"MOVE.L D1,(xxx).L before the high write", {move_op(size_l, m_7, r_absl, m_dn, 1), 0x0000, 0x3100}, 8, 0x04},
        {"MOVE.L D1,(xxx).L after the high write", {move_op(size_l, m_7, r_absl, m_dn, 1), 0x0000, 0x3100}, 12, 0x00},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // N, V and C set before (0x0B), Z clear.
        load(r.words, 0x270B);
        areg(0) = 0x3000;
        areg(1) = 0x3100;
        dreg(1) = 0x00010000;
        b.poke_long(0x3000, 0x00010000);
        // The exact cycles without one more end the slice behind the named access, so the core
        // stops inside the move. A substate other than 0 confirms it.
        run_for(r.cycles);
        EXPECT_NE(c().substate, 0);
        EXPECT_EQ(ccr(), r.want_ccr);
        // The rest of the move alone: the zero words behind its NOPs are ORI.B #0,D0.
        c().cycles = 64;
        // The state's handler is called directly and resumes at the stored substate. Using run()
        // with 64 cycles would go on through the NOPs into the zero words, and ORI.B #0 on a D0 of
        // 0 would set Z and hide the move's own result.
        c().partial_handlers[c().state](c());
        EXPECT_EQ(c().substate, 0);
        EXPECT_EQ(ccr(), 0x00);
    }
}

TEST_F(MoveTest, LongPredecrementSamplesTheInterruptBetweenItsWrites) {
    // -(An) makes the ending's transfer after the low word's write: an interrupt that
    // the low write raises is taken after the move, one the high write raises is not.
    // (An) takes both.
    struct row {
        const char* what;
        uint16_t opcode;
        uint32_t trigger;
        bool taken;
    };
    // With A1 at 0x3100 the long covers 0x30FC-0x30FF for -(A1) and 0x3100-0x3103 for (A1). The
    // triggers pick one word of it each, so the rows show on which side of the sampling point each
    // write falls.
    const row rows[] = {
        {"MOVE.L D0,-(A1), low write", move_op(size_l, m_predec, 1, m_dn, 0), 0x30FE, true},
        {"MOVE.L D0,-(A1), high write", move_op(size_l, m_predec, 1, m_dn, 0), 0x30FC, false},
        {"MOVE.L D0,(A1), high write", move_op(size_l, m_ind, 1, m_dn, 0), 0x3100, true},
        {"MOVE.L D0,(A1), low write", move_op(size_l, m_ind, 1, m_dn, 0), 0x3102, true},
    };
    raising_bus bus;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        load({r.opcode}, 0x2000);
        bus.b = &b;
        bus.trigger = r.trigger;
        c().callbacks.read = raising_bus::read;
        c().callbacks.write = raising_bus::write;
        c().callbacks.user = &bus;
        areg(1) = 0x3100;
        // Lowers the line that the row before raised, so that only this row's trigger can cause
        // the interrupt.
        c().set_input_line(6, 0);
        // Each of these moves takes 12 cycles, two writes and one prefetch. The thirteenth lets
        // the state chosen by the ending begin.
        run_for(12 + 1);
        EXPECT_EQ(c().state, r.taken ? uint16_t(state_interrupt) : uint16_t(state_nop));
    }
}

TEST_F(MoveTest, LongMovesLeaveTheTraceRequestForTheNextEnding) {
    const std::initializer_list<uint16_t> rows[] = {
        {move_op(size_l, m_dn, 1, m_dn, 0)},
        {move_op(size_l, m_ind, 1, m_ind, 0)},
        {move_op(size_l, m_predec, 1, m_dn, 0)},
        {move_op(size_l, m_disp, 1, m_ind, 0), 0x0008},
        {move_op(size_l, m_7, r_absw, m_dn, 0), 0x3100},
        {move_op(size_l, m_7, r_absl, m_ind, 0), 0x0000, 0x3100},
    };
    for (const auto& words : rows) {
        // Tracing is on through bit 15, and run() stops where the next instruction begins. That
        // instruction is still the NOP, and the trace request must be found waiting in next_state.
        load(words, 0xA700);
        areg(0) = 0x3000;
        areg(1) = 0x3100;
        const auto out = run();
        EXPECT_EQ(c().state, state_nop) << std::hex << *words.begin();
        EXPECT_EQ(c().next_state, 5u);
        EXPECT_FALSE(out.runaway);
    }
}
