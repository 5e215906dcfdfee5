// The 196-byte state block: its layout, and the loaded values a load must refuse.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/m68000/m68000.h"

namespace {

std::vector<uint8_t> block_of(const m68000_device& d) {
    mv::state_writer w;
    d.save_state(w);
    return w.data;
}

// Assembles the little-endian value byte by byte, so the host's byte order does not matter. Each
// byte is widened before its shift, as 0x80 << 24 in plain int would reach the sign bit.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t o) {
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
uint16_t u16_at(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b[o] | b[o + 1] << 8); }

}  // namespace

TEST(StateBlock, FieldsStandAtTheirOffsets) {
    m68000_device d;
    d.start();
    // Each register gets its own value, so a swapped or shifted one shows: regs[16] holds
    // 0x11110010 and must appear at 16 * 4 = 64.
    for (int i = 0; i < 17; i++) d.regs[i] = 0x11110000u + uint32_t(i);
    d.pc = 0xA0A0A0A0;
    d.cycles_owed = 77;
    d.reg_index = 5;
    d.sr = 0x2715;
    d.fault_status = 0x1234;
    d.byte_latch = 0x9C;
    d.input_lines = 0x40;
    d.level7_from_line10 = 1;
    d.state = 981;
    d.substate = 6;
    d.next_state = 0x06000004;
    d.slice_end_cycles = -5;
    const std::vector<uint8_t> b = block_of(d);
    // An ASSERT, since the reads below index the vector unchecked and would run past the end of a
    // short block.
    ASSERT_EQ(b.size(), m68000_device::state_block_size);
    EXPECT_EQ(u32_at(b, 0), 0x11110000u);
    EXPECT_EQ(u32_at(b, 64), 0x11110010u);
    EXPECT_EQ(u32_at(b, 72), 0xA0A0A0A0u);
    EXPECT_EQ(u32_at(b, 108), 77u);
    EXPECT_EQ(u32_at(b, 116), 5u);
    EXPECT_EQ(u16_at(b, 122), 0x2715);
    EXPECT_EQ(u16_at(b, 152), 0x1234);
    EXPECT_EQ(b[154], 0x9C);
    // The fields are packed without alignment: this 32-bit value starts at the odd offset 155,
    // right behind the byte at 154.
    EXPECT_EQ(u32_at(b, 155), 0x40u);
    EXPECT_EQ(b[171], 1);
    EXPECT_EQ(u16_at(b, 180), 981);
    EXPECT_EQ(u16_at(b, 182), 6);
    EXPECT_EQ(u32_at(b, 184), 0x06000004u);
    // -5 in two's complement is 0xFFFFFFFB; offsets 192 to 195 are the last four of the 196 bytes.
    EXPECT_EQ(u32_at(b, 192), 0xFFFFFFFBu);
}

TEST(StateBlock, SavesAreStableAndTheReservedFieldsStayZero) {
    m68000_device d;
    d.start();
    const std::vector<uint8_t> a = block_of(d), b = block_of(d);
    EXPECT_EQ(a, b);
    for (size_t o = 104; o < 108; o++) EXPECT_EQ(a[o], 0) << o;
    for (size_t o = 172; o < 180; o++) EXPECT_EQ(a[o], 0) << o;
}

TEST(StateBlock, TheStackPointerFollowsTheLoadedSupervisorBit) {
    m68000_device d, e;
    d.start();
    e.start();
    d.sr = 0x2000;
    // This index contradicts sr: 0x2000 has the supervisor bit set, which calls for 16. A load
    // that copied a saved 15 would leave it in e and fail the checks below.
    d.sp_index = 15;
    const std::vector<uint8_t> b = block_of(d);
    mv::state_reader r(b.data(), b.size());
    e.load_state(r);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(e.sp_index, 16u);
    EXPECT_EQ(block_of(e)[96], 16);
}

TEST(StateBlock, ValuesTheCoreCannotRunFromAreRefused) {
    struct bad {
        const char* what;
        void (*apply)(m68000_device&);
    };
    // Each case changes a freshly started device that has just passed the check, so the refusal
    // comes from that change alone. apply is a plain function pointer, so the lambdas cannot
    // capture.
    const bad cases[] = {
        {"state 1535", [](m68000_device& d) { d.state = 1535; }},
        {"odd substate", [](m68000_device& d) { d.state = state_nop; d.substate = 1; }},
        {"substate past the state's labels", [](m68000_device& d) { d.state = state_nop; d.substate = 4; }},
        {"substate of the halt", [](m68000_device& d) { d.state = state_halted; d.substate = 2; }},
        {"next state 6", [](m68000_device& d) { d.next_state = 6; }},
        {"next state level 0", [](m68000_device& d) { d.next_state = 0x00000004; }},
        {"next state level 8", [](m68000_device& d) { d.next_state = 0x08000004; }},
        {"pending interrupt 5", [](m68000_device& d) { d.pending_interrupt = 5; }},
        {"pending interrupt with stray bits", [](m68000_device& d) { d.pending_interrupt = 0x06010004; }},
        {"irq level 8", [](m68000_device& d) { d.irq_level = 8; }},
        {"level-7 latch 2", [](m68000_device& d) { d.level7_latch = 2; }},
        {"line-10 flag 2", [](m68000_device& d) { d.level7_from_line10 = 2; }},
        {"slice-end request 2", [](m68000_device& d) { d.slice_end_request = 2; }},
        {"saved slice cycles without a request", [](m68000_device& d) { d.slice_end_cycles = 100; }},
        {"huge saved slice cycles", [](m68000_device& d) {
             // With a request set, the rule of the case before cannot be what refuses this device;
             // the size of the saved count must be.
             d.slice_end_request = 1;
             d.slice_end_cycles = 0x7FFFFFFF;
         }},
        {"register index 17", [](m68000_device& d) { d.reg_index = 17; }},
        {"negative debt", [](m68000_device& d) { d.cycles_owed = -1; }},
        {"debt no instruction can leave", [](m68000_device& d) { d.cycles_owed = 100000; }},
    };
    for (const bad& k : cases) {
        m68000_device d;
        d.start();
        char error[128] = "";
        ASSERT_TRUE(d.check_loaded_state(error, sizeof error));
        k.apply(d);
        EXPECT_FALSE(d.check_loaded_state(error, sizeof error)) << k.what;
        EXPECT_NE(error[0], 0) << k.what;
    }
    // What a running core leaves is accepted.
    m68000_device d;
    d.start();
    // Values close to those refused above: an even substate, a pending interrupt with level 7 in
    // its top byte, and a debt of 131 where 100000 is too much.
    d.state = state_trap;
    d.substate = 14;
    d.next_state = 5;
    d.pending_interrupt = 0x07000004;
    d.irq_level = 7;
    d.cycles_owed = 131;
    char error[128] = "";
    EXPECT_TRUE(d.check_loaded_state(error, sizeof error)) << error;
}
