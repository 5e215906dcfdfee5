/*
 * Exercises the serial EEPROM through its three input lines, with emulated time moved by hand. A
 * rig turns port writes into line changes and builds commands from them, bit by bit; the tests
 * then compare the chip's protocol state, contents, dirty flag and busy time with what the
 * commands should have caused. Write and erase cycles outlast the commands that start them, so a
 * test that needs the chip ready lets time pass first. The later tests cover the byte image and
 * the saved state block, including blocks with damaged bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "board/serial_eeprom.h"
#include "mv/scheduler.h"
#include "mv/state_stream.h"

namespace {

constexpr int64_t step_as = 1000;  // emulated time between two port writes

// Drives the chip as the board's control port does: one write sets all three lines,
// passed on in the order data in, clock, chip select, each only when it changed.
struct eeprom_rig {
    // The tests move base_time directly, so time stands still between port writes unless the rig
    // advances it.
    mv::scheduler sched;
    serial_eeprom e;
    // Levels last passed to the chip. A test that changes the chip's lines behind the rig's back,
    // by a reset or a state load, has to bring these into step, or port will leave out a change
    // the chip needs to see.
    int di = 0, clk = 0, cs = 0;

    // The chip keeps a pointer to the rig's own scheduler, so the rig must stay where it was
    // built.
    eeprom_rig() { e.scheduler = &sched; }

    void advance(int64_t as) { sched.base_time = mv::time_add(sched.base_time, mv::time_from_attoseconds(as)); }
    void port(int new_di, int new_clk, int new_cs, bool tick = true) {
        if (new_di != di) e.di_write(uint32_t(new_di));
        if (new_clk != clk) e.clk_write(uint32_t(new_clk));
        if (new_cs != cs) e.cs_write(uint32_t(new_cs));
        di = new_di, clk = new_clk, cs = new_cs;
        // Time moves after the lines have changed, so the latest write happened one step_as before
        // now. The expected cycle ends below subtract that step.
        if (tick) advance(step_as);
    }
    void select() { port(0, 0, 1); }
    void deselect() { port(0, 0, 0); }
    // One bit on a rising clock edge; returns data out after the edge.
    int clock(int bit) {
        // The data bit is set up while the clock is low and held through the rising edge. Chip
        // select is kept at 1, so clocking a deselected chip also selects it.
        port(bit, 0, 1);
        port(bit, 1, 1);
        return e.do_read();
    }
    // Sends the highest of the n bits first and ignores data out: send(0x5, 3) clocks in 1, 0, 1.
    void send(uint32_t bits, int n) {
        for (int i = n - 1; i >= 0; i--) clock(int((bits >> i) & 1));
    }
    // Start bit and the 8 command bits.
    void command(uint32_t opcode, uint32_t addr) {
        select();
        clock(1);
        // Two opcode bits come first, then six address bits: a read of word 63 sends 10 111111, or
        // 0xBF. Opcode 0 takes its operation from the address field: 0x30 enables writes, 0x00
        // disables them, 0x10 writes all and 0x20 erases all. The chip stays selected so that data
        // can follow.
        send((opcode << 6) | (addr & 0x3F), 8);
    }
    void write_enable() { command(0, 0x30), deselect(); }
    void write_disable() { command(0, 0x00), deselect(); }
    // Deselecting after the last bit does not end the cycle it started. Call settle before the
    // next command if that one must be accepted.
    void write(uint32_t addr, uint16_t v) { command(1, addr), send(v, 16), deselect(); }
    void write_all(uint16_t v) { command(0, 0x10), send(v, 16), deselect(); }
    void erase(uint32_t addr) { command(3, addr), deselect(); }
    void erase_all() { command(0, 0x20), deselect(); }
    // The zero shown after the last address bit is not collected; the first clock here already
    // delivers bit 15.
    uint16_t read(uint32_t addr) {
        command(2, addr);
        uint16_t v = 0;
        for (int i = 0; i < 16; i++) v = uint16_t(v << 1 | clock(0));
        deselect();
        return v;
    }
    // Waits out any running cycle.
    void settle() { advance(10 * serial_eeprom::all_cycle); }
};

// Uses a bare chip with no scheduler set by the test: an idle chip must report ready, and data out
// at 1, on its own.
TEST(SerialEeprom, ConstructedErasedIdleAndWriteProtected) {
    serial_eeprom e;
    for (uint16_t w : e.data) EXPECT_EQ(w, 0xFFFF);
    EXPECT_EQ(e.state, eeprom_state::idle);
    EXPECT_EQ(e.writes_disabled, 1);
    EXPECT_EQ(e.command, eeprom_command::none);
    EXPECT_FALSE(e.nvram_dirty());
    EXPECT_EQ(e.do_read(), 1);
    EXPECT_TRUE(e.ready());
}

TEST(SerialEeprom, WriteNeedsWriteEnableAndRunsItsTimedCycle) {
    eeprom_rig r;
    // Writes are still disabled here, so a complete and well-formed write must leave no trace in
    // contents, dirty flag or busy time.
    r.write(5, 0xBEEF);
    EXPECT_EQ(r.e.data[5], 0xFFFF);
    EXPECT_EQ(r.e.state, eeprom_state::idle);
    EXPECT_FALSE(r.e.nvram_dirty());
    EXPECT_TRUE(r.e.busy_until.is_zero());

    r.write_enable();
    EXPECT_EQ(r.e.writes_disabled, 0);
    // Sent without the write helper so that the chip is still selected, and its busy state
    // visible, when it is checked.
    r.command(1, 5);
    r.send(0xBEEF, 16);
    const mv::emu_time_t started = mv::time_sub(r.sched.now(), mv::time_from_attoseconds(step_as));
    EXPECT_EQ(r.e.state, eeprom_state::busy);
    // The word changes when the cycle starts; the cycle governs just how long the chip stays busy.
    EXPECT_EQ(r.e.data[5], 0xBEEF);
    EXPECT_TRUE(r.e.nvram_dirty());
    // 1750000000000000 attoseconds are 1.75 milliseconds, counted from the clock edge of the last
    // data bit.
    EXPECT_EQ(r.e.busy_until, mv::time_add(started, mv::time_from_attoseconds(1750000000000000)));
    r.deselect();
    // Selecting the chip again during a cycle shows the cycle's progress on data out: 0 while it
    // runs, 1 once it is over.
    r.select();
    EXPECT_EQ(r.e.state, eeprom_state::wait_start);
    EXPECT_EQ(r.e.do_read(), 0);
    // A start bit while the cycle runs is ignored.
    r.clock(1);
    EXPECT_EQ(r.e.state, eeprom_state::wait_start);
    // Busy up to one attosecond before the end, ready at the end itself.
    r.sched.base_time = mv::time_sub(r.e.busy_until, mv::time_from_attoseconds(1));
    EXPECT_EQ(r.e.do_read(), 0);
    r.sched.base_time = r.e.busy_until;
    EXPECT_EQ(r.e.do_read(), 1);
    r.deselect();
    EXPECT_EQ(r.read(5), 0xBEEF);
}

// Expects 1 ms for an erase, 1.75 ms for a write and 8 ms for the two whole-chip commands. Each
// case ends on the clock edge that starts the cycle, so the start is one step before now.
TEST(SerialEeprom, CycleLengthsOfEraseAndWholeChipCommands) {
    struct cycle_case {
        const char* what;
        void (*run)(eeprom_rig&);
        int64_t length;
    };
    const cycle_case cases[] = {
        {"erase", [](eeprom_rig& r) { r.command(3, 9); }, 1000000000000000},
        {"erase all", [](eeprom_rig& r) { r.command(0, 0x20); }, 8000000000000000},
        {"write all", [](eeprom_rig& r) { r.command(0, 0x10), r.send(0x1234, 16); }, 8000000000000000},
        {"write", [](eeprom_rig& r) { r.command(1, 9), r.send(0x1234, 16); }, 1750000000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh chip for each case, as the previous one would still be in its cycle.
        eeprom_rig r;
        r.write_enable();
        c.run(r);
        EXPECT_EQ(r.e.state, eeprom_state::busy);
        EXPECT_EQ(r.e.busy_until, mv::time_add(mv::time_sub(r.sched.now(), mv::time_from_attoseconds(step_as)),
                                               mv::time_from_attoseconds(c.length)));
    }
}

// Write all can clear bits but not set them: 0xFFFF with 0x00FF gives 0x00FF, and that with 0xFF00
// gives 0x0000. It takes an erase to bring the ones back.
TEST(SerialEeprom, WholeChipWriteAndEraseCombineWithTheContents) {
    eeprom_rig r;
    r.write_enable();
    r.write_all(0x00FF);
    // Without this wait the next command's start bit would fall inside the cycle and be ignored.
    r.settle();
    for (uint16_t w : r.e.data) EXPECT_EQ(w, 0x00FF);
    r.write_all(0xFF00);
    r.settle();
    for (uint16_t w : r.e.data) EXPECT_EQ(w, 0x0000);
    r.erase_all();
    r.settle();
    for (uint16_t w : r.e.data) EXPECT_EQ(w, 0xFFFF);
    r.write(7, 0x0042);
    r.settle();
    r.erase(7);
    r.settle();
    EXPECT_EQ(r.e.data[7], 0xFFFF);
}

// Enables writes and then disables them, so the protection under test comes from the command and
// not from the state after construction.
TEST(SerialEeprom, WriteProtectedCommandsChangeNothing) {
    eeprom_rig r;
    // Set directly in the array, which leaves the dirty flag clear for the check at the end.
    r.e.data[3] = 0x1111;
    r.write_enable();
    r.write_disable();
    EXPECT_EQ(r.e.writes_disabled, 1);
    r.write(3, 0x2222);
    r.write_all(0x0000);
    r.erase(3);
    r.erase_all();
    EXPECT_EQ(r.e.data[3], 0x1111);
    // An untouched word as well, since write all and erase all would have reached it.
    EXPECT_EQ(r.e.data[4], 0xFFFF);
    EXPECT_EQ(r.e.state, eeprom_state::idle);
    EXPECT_FALSE(r.e.nvram_dirty());
    EXPECT_TRUE(r.e.busy_until.is_zero());
}

TEST(SerialEeprom, ReadShowsZeroThenTheWordThenOnes) {
    eeprom_rig r;
    r.e.data[63] = 0xA5C3;
    r.command(2, 63);
    EXPECT_EQ(r.e.state, eeprom_state::read_out);
    // The leading zero appears with the last address bit, before any clock for data.
    EXPECT_EQ(r.e.do_read(), 0);
    std::vector<int> bits;
    for (int i = 0; i < 20; i++) bits.push_back(r.clock(0));
    // The first 16 values are 0xA5C3 from the top bit down, 1010 0101 1100 0011; the four after
    // them are the ones that follow the word.
    const std::vector<int> want = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(bits, want);
    // However long the clock runs on, the line stays 1.
    int zeros = 0;
    for (int i = 0; i < 40; i++) zeros += r.clock(0) == 0;
    EXPECT_EQ(zeros, 0);
    // Clocking past the end must not move on to another word.
    EXPECT_EQ(r.e.address, 63u);
}

TEST(SerialEeprom, StartBitAtTheInstantChipSelectRisesIsIgnored) {
    // Clock and chip select rise in one port write: the clock is passed on first,
    // while the chip is still deselected.
    eeprom_rig r;
    r.port(1, 1, 1);
    EXPECT_EQ(r.e.state, eeprom_state::wait_start);
    r.port(1, 0, 1);
    EXPECT_EQ(r.e.state, eeprom_state::wait_start);

    // A rising edge at the very time chip select rose is ignored as well.
    eeprom_rig s;
    // Chip select rises without time moving on, so the clock edge in the next write carries the
    // same time.
    s.port(1, 0, 1, false);
    s.port(1, 1, 1);
    EXPECT_EQ(s.e.state, eeprom_state::wait_start);
    // Time has passed by now, so a second rising edge with data in at 1 counts as the start bit.
    s.port(1, 0, 1);
    s.port(1, 1, 1);
    EXPECT_EQ(s.e.state, eeprom_state::command);

    // Leading zeros before the start bit are ignored.
    eeprom_rig t;
    t.e.data[2] = 0x8001;
    t.select();
    t.clock(0);
    t.clock(0);
    EXPECT_EQ(t.e.state, eeprom_state::wait_start);
    t.clock(1);
    // 0x82 is 10 000010: a read of word 2, whose top bit is the 1 expected from the first clock.
    t.send(0x82, 8);
    EXPECT_EQ(t.e.state, eeprom_state::read_out);
    EXPECT_EQ(t.clock(0), 1);
}

TEST(SerialEeprom, LoweringChipSelectAbandonsTheOperation) {
    struct cut_case {
        const char* what;
        void (*run)(eeprom_rig&);
    };
    // The cuts fall after 5 of 8 command bits, 8 of 16 data bits, 15 of 16 bits of a write all,
    // and 4 of 16 bits of a read. The third is one bit short of starting its cycle.
    const cut_case cases[] = {
        {"inside the command", [](eeprom_rig& r) { r.select(), r.clock(1), r.send(0x1, 2), r.send(0x05, 3); }},
        {"inside the data", [](eeprom_rig& r) { r.command(1, 5), r.send(0xAB, 8); }},
        {"inside a write all", [](eeprom_rig& r) { r.command(0, 0x10), r.send(0x0, 15); }},
        {"inside a read", [](eeprom_rig& r) { r.command(2, 5), r.send(0, 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        eeprom_rig r;
        // With writes enabled, nothing but the missing bits keeps these operations from changing
        // the contents.
        r.write_enable();
        c.run(r);
        r.deselect();
        EXPECT_EQ(r.e.state, eeprom_state::idle);
        // Whatever the abandoned operation was, the next one starts afresh.
        r.select();
        // A chip still inside the old operation would take this bit as part of it; a fresh one
        // skips it as a leading zero.
        r.clock(0);
        EXPECT_EQ(r.e.state, eeprom_state::wait_start);
        r.deselect();
        for (uint16_t w : r.e.data) EXPECT_EQ(w, 0xFFFF);
        EXPECT_FALSE(r.e.nvram_dirty());
        EXPECT_EQ(r.read(5), 0xFFFF);
    }
}

TEST(SerialEeprom, ResetKeepsContentsAndDirtyButProtectsWrites) {
    eeprom_rig r;
    r.write_enable();
    r.write(1, 0x0101);
    // Chip select is high when reset is called, so the check for 0 below shows that reset itself
    // clears it.
    r.select();
    r.e.reset();
    EXPECT_EQ(r.e.data[1], 0x0101);
    EXPECT_TRUE(r.e.nvram_dirty());
    EXPECT_EQ(r.e.state, eeprom_state::idle);
    EXPECT_EQ(r.e.writes_disabled, 1);
    EXPECT_EQ(r.e.cs, 0);
    EXPECT_TRUE(r.e.busy_until.is_zero());
    // Reset acted on the chip alone. If the rig still held 1, the next select would pass no change
    // on and the chip would not see chip select rise.
    r.cs = 0;
    r.settle();
    // No write enable comes first, so this write is dropped because reset has restored the
    // protection.
    r.write(1, 0x0202);
    EXPECT_EQ(r.e.data[1], 0x0101);
}

// The image puts each word's high byte first, with word 63 in bytes 126 and 127. The state block
// begins with the same words, low byte first.
TEST(SerialEeprom, ImageIsBigEndianAndStateBlockLittleEndian) {
    serial_eeprom e;
    e.data[0] = 0x1234;
    e.data[63] = 0xABCD;
    const eeprom_image img = e.image();
    EXPECT_EQ(img[0], 0x12);
    EXPECT_EQ(img[1], 0x34);
    EXPECT_EQ(img[126], 0xAB);
    EXPECT_EQ(img[127], 0xCD);
    mv::state_writer w;
    e.save_state(w);
    ASSERT_EQ(w.size(), serial_eeprom::state_block_size);
    EXPECT_EQ(w.data[0], 0x34);
    EXPECT_EQ(w.data[1], 0x12);
}

TEST(SerialEeprom, NvramTransfersTakeExactlyTheImageAndClearDirty) {
    eeprom_rig r;
    uint8_t buf[200];
    for (size_t i = 0; i < sizeof buf; i++) buf[i] = uint8_t(i);

    // One byte short, one byte long and a null pointer are each refused before any word is
    // changed.
    EXPECT_FALSE(r.e.nvram_set(buf, 127));
    EXPECT_FALSE(r.e.nvram_set(buf, 129));
    EXPECT_FALSE(r.e.nvram_set(nullptr, 128));
    for (uint16_t w : r.e.data) EXPECT_EQ(w, 0xFFFF);

    r.e.dirty = 1;
    EXPECT_TRUE(r.e.nvram_set(buf, 128));
    EXPECT_FALSE(r.e.nvram_dirty());
    EXPECT_EQ(r.e.data[0], 0x0001);
    // Each byte of the buffer holds its own index, so word 63 is made of bytes 126 and 127, 0x7E
    // and 0x7F.
    EXPECT_EQ(r.e.data[63], 0x7E7F);

    uint8_t out[128] = {};
    r.e.dirty = 1;
    // A buffer one byte too small gets nothing, and the dirty flag stays set so that the change is
    // not lost.
    EXPECT_EQ(r.e.nvram_get(out, 127), 0u);
    EXPECT_TRUE(r.e.nvram_dirty());
    EXPECT_EQ(r.e.nvram_get(out, 128), 128u);
    EXPECT_FALSE(r.e.nvram_dirty());
    EXPECT_EQ(std::vector<uint8_t>(out, out + 128), std::vector<uint8_t>(buf, buf + 128));

    // Writing the same value again is still a change to report.
    r.write_enable();
    r.write(0, 0x0001);
    EXPECT_TRUE(r.e.nvram_dirty());
}

TEST(SerialEeprom, StateRoundTripResumesMidReadAndKeepsDirty) {
    eeprom_rig a;
    a.e.data[10] = 0x9C3A;
    a.write_enable();
    a.command(2, 10);
    // Five of the sixteen data bits are out when the state is saved.
    a.send(0, 5);
    mv::state_writer w;
    a.e.save_state(w);

    eeprom_rig b;
    // Time and the rig's line levels are not part of the chip's block, so they are copied over for
    // both rigs to produce the same edges.
    b.sched.base_time = a.sched.base_time;
    b.di = a.di, b.clk = a.clk, b.cs = a.cs;
    // Set before the load to show that loading leaves the flag alone.
    b.e.dirty = 1;
    mv::state_reader rd(w.data.data(), w.data.size());
    b.e.load_state(rd);
    EXPECT_FALSE(rd.error);
    EXPECT_EQ(rd.position, serial_eeprom::state_block_size);
    EXPECT_TRUE(b.e.nvram_dirty());
    EXPECT_EQ(b.e.writes_disabled, 0);
    // Covers the 11 bits still to come and three of the ones after the word.
    for (int i = 0; i < 14; i++) EXPECT_EQ(b.clock(0), a.clock(0)) << "edge " << i;

    mv::state_writer w2;
    b.e.save_state(w2);
    mv::state_writer w3;
    a.e.save_state(w3);
    // The blocks agree although b is dirty and a is not, so the flag has no place in the block.
    EXPECT_EQ(w2.data, w3.data);
}

// Each protocol state, and each command the chip can have decoded last, saved at that
// point and loaded into a chip at the same time and line levels: the load is clean,
// the block saves back to itself, and the two chips go on alike through the same
// port writes (a deselect, a read of the word the operation concerns, once any cycle
// has run out).
TEST(SerialEeprom, EveryProtocolStateAndCommandLoadsBackAndResumes) {
    struct point {
        const char* what;
        eeprom_state state;
        eeprom_command command;
        void (*reach)(eeprom_rig&);
    };
    using s = eeprom_state;
    using c = eeprom_command;
    // Each entry brings a fresh rig to one state and names the state and last decoded command
    // expected there; the lambdas capture nothing, so they convert to plain function pointers.
    const point points[] = {
        {"idle, nothing decoded", s::idle, c::none, [](eeprom_rig&) {}},
        {"waiting for the start bit", s::wait_start, c::none, [](eeprom_rig& r) { r.select(); }},
        {"inside the command", s::command, c::none, [](eeprom_rig& r) { r.select(), r.clock(1), r.send(0x5, 3); }},
        {"reading out", s::read_out, c::read, [](eeprom_rig& r) { r.command(2, 12), r.send(0, 6); }},
        {"shifting data in", s::data_in, c::write,
         [](eeprom_rig& r) { r.write_enable(), r.command(1, 12), r.send(0x3C, 6); }},
        {"busy with a write", s::busy, c::write,
         [](eeprom_rig& r) { r.write_enable(), r.command(1, 12), r.send(0x0FF0, 16); }},
        {"busy with an erase", s::busy, c::erase, [](eeprom_rig& r) { r.write_enable(), r.command(3, 12); }},
        {"after write disable", s::idle, c::write_disable, [](eeprom_rig& r) { r.write_disable(); }},
        {"after write enable", s::idle, c::write_enable, [](eeprom_rig& r) { r.write_enable(); }},
        {"busy with a write all", s::busy, c::write_all,
         [](eeprom_rig& r) { r.write_enable(), r.command(0, 0x10), r.send(0x0FF0, 16); }},
        {"busy with an erase all", s::busy, c::erase_all, [](eeprom_rig& r) { r.write_enable(), r.command(0, 0x20); }},
    };
    for (const point& p : points) {
        SCOPED_TRACE(p.what);
        eeprom_rig a;
        a.e.data[12] = 0x5A96;
        p.reach(a);
        // Checked first, because a round trip from some other state would prove nothing about this
        // one. A failure here ends the whole test, not just this point.
        ASSERT_EQ(a.e.state, p.state);
        ASSERT_EQ(a.e.command, p.command);
        mv::state_writer w;
        a.e.save_state(w);

        eeprom_rig b;
        b.sched.base_time = a.sched.base_time;
        b.di = a.di, b.clk = a.clk, b.cs = a.cs;
        mv::state_reader rd(w.data.data(), w.data.size());
        b.e.load_state(rd);
        EXPECT_FALSE(rd.error);
        EXPECT_EQ(b.e.state, p.state);
        EXPECT_EQ(b.e.command, p.command);
        mv::state_writer again;
        b.e.save_state(again);
        EXPECT_EQ(again.data, w.data);

        std::vector<int> out_a, out_b;
        for (eeprom_rig* r : {&a, &b}) {
            std::vector<int>& out = r == &a ? out_a : out_b;
            // Bits 0, 1, 0, 1, 0. From inside the command, the 1, 0, 1 already sent and these five
            // make 10 101010, a read of word 42. From shifting data in, they bring the count to 11
            // of 16, so no write starts.
            for (int i = 0; i < 5; i++) out.push_back(r->clock(i & 1));
            r->deselect();
            r->settle();
            out.push_back(r->read(12));
        }
        EXPECT_EQ(out_b, out_a);
        EXPECT_EQ(b.e.data, a.e.data);
    }
}

// Every code and level byte of the block at both sides of its edge: the last value
// the chip can hold loads, the first past it flags the reader.
TEST(SerialEeprom, EveryCodeAndLevelAtItsEdge) {
    struct edge {
        const char* what;
        size_t offset;
        uint8_t last_good, first_bad;
    };
    // The offsets begin at 128 because the 64 words take up the first 128 bytes of the block.
    const edge edges[] = {
        {"protocol state", 128, 5, 6},
        {"chip select", 129, 1, 2},
        {"clock", 130, 1, 2},
        {"data in", 131, 1, 2},
        {"write protect", 132, 1, 2},
        {"command", 133, 7, 8},
    };
    mv::state_writer w;
    serial_eeprom().save_state(w);
    for (const edge& e : edges) {
        for (const uint8_t v : {uint8_t(0), e.last_good, e.first_bad}) {
            SCOPED_TRACE(::testing::Message() << e.what << " " << int(v));
            std::vector<uint8_t> blob = w.data;
            blob[e.offset] = v;
            serial_eeprom chip;
            mv::state_reader rd(blob.data(), blob.size());
            chip.load_state(rd);
            EXPECT_EQ(rd.error, v == e.first_bad);
            // A refused block need not save back to itself, so the comparison is left to the
            // accepted values.
            if (v == e.first_bad) continue;
            mv::state_writer again;
            chip.save_state(again);
            EXPECT_EQ(again.data, blob);
        }
    }
}

TEST(SerialEeprom, DamagedStateBlocksAreFlagged) {
    serial_eeprom good;
    good.data[1] = 0x4321;
    mv::state_writer w;
    good.save_state(w);

    struct bad_case {
        const char* what;
        size_t offset;  // byte to change; size_t(-1): cut the block short
        uint8_t value;
    };
    // Cutting to 100 bytes ends the block within the data words. 0x80 in byte 137 sets the sign of
    // the bit count, and 0x7F in byte 165 makes the attoseconds about 9.15 x 10^18, where a second
    // has 10^18.
    const bad_case cases[] = {
        {"short block", size_t(-1), 0},
        {"state code", 128, 6},
        {"chip select level", 129, 2},
        {"write protect flag", 132, 9},
        {"command code", 133, 8},
        {"negative bit count", 137, 0x80},
        {"attoseconds beyond a second", 165, 0x7F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> blob = w.data;
        if (c.offset == size_t(-1))
            blob.resize(100);
        else
            blob[c.offset] = c.value;
        serial_eeprom e;
        mv::state_reader rd(blob.data(), blob.size());
        e.load_state(rd);
        EXPECT_TRUE(rd.error);
        // Whatever was damaged, the chip stays in a usable state.
        EXPECT_LE(uint8_t(e.state), uint8_t(eeprom_state::busy));
        EXPECT_LE(uint8_t(e.command), uint8_t(eeprom_command::erase_all));
        // A negative count must not survive the load, even though the reader has flagged the
        // block.
        EXPECT_GE(e.bit_count, 0);
    }
}

}  // namespace
