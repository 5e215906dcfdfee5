// The DUART's machine-state blocks: a character in flight and a running timer survive
// a save and load exactly, and loaded values that would index past a table, shift too
// far or arm a timer with a period no clock select gives are refused.
#include <functional>
#include <string>

#include "duart_rig.h"
#include "tests/board/machine_state_layout.h"

using namespace duart_test;
using board_test::put_le;
using board_test::own_save_refused;
using board_test::put_time;

namespace {

const int64_t half_9600 = serial_half_bit(9600).attoseconds;

class DuartState : public DuartRig {
protected:
    // Channel A sends 8O1 to itself at 9600 bit/s while the timer runs on channel B's
    // behalf and interrupts; the blob is taken in the middle of the character.
    void start_traffic() {
        setup_channel(0, 0x07, 0x80, 0xBB);
        setup_channel(1, 0x13, 0x80, 0xDD);
        write(6, 0x00);
        write(7, 0x80);
        write(5, 0x0A);   // counter ready and RxRDY A
        write(4, 0x60);   // timer mode, 4 MHz
        run_for(2000000000000);
        write(3, 0xB4);
        write(11, 0x3C);  // channel B is clocked by the timer
        run_for(9 * half_9600);
    }

    std::vector<uint8_t> saved() const {
        std::vector<uint8_t> blob;
        m->save_state(blob);
        return blob;
    }
};

TEST_F(DuartState, BlockSizes) {
    mv::state_writer w;
    m->duart.channel_a.serial_iface::save_state(w);
    EXPECT_EQ(w.size(), serial_iface::state_block_size);
    mv::state_writer c;
    m->duart.channel_a.save_state(c);
    EXPECT_EQ(c.size(), serial_iface::state_block_size + duart_channel::channel_block_size);
    mv::state_writer d;
    m->duart.save_state(d);
    EXPECT_EQ(d.size(), mc68681_device::state_block_size);
}

TEST_F(DuartState, CharacterInFlightSurvivesSaveAndLoad) {
    start_traffic();
    ASSERT_FALSE(channel(0).transmit_is_empty());
    ASSERT_TRUE(channel(0).receive_is_synchronised());
    ASSERT_FALSE(channel(1).transmit_is_empty());
    const mv::emu_time_t saved_at = now();
    const std::vector<uint8_t> mid = saved();

    const mv::emu_time_t end = plus(saved_at, 200 * half_9600);
    run_until(end);
    const std::vector<uint8_t> first = saved();
    ASSERT_EQ(channel(0).fifo_count, 1);

    char err[200] = {};
    ASSERT_TRUE(m->load_state(mid.data(), mid.size(), err, sizeof(err))) << err;
    EXPECT_EQ(m->scheduler.base_time, saved_at);
    EXPECT_FALSE(channel(0).transmit_is_empty());
    run_until(end);
    EXPECT_TRUE(saved() == first) << "the run after the load differs from the run before it";
    EXPECT_EQ(read(3), 0xB4);
    EXPECT_EQ(read(1) & sr_error_bits, 0);
}

struct bad_field {
    const char* what;
    const char* reason;
    std::function<void(std::vector<uint8_t>&, size_t duart)> edit;
};

// Offsets inside the DUART block: 16 bytes of the device, then per channel the engine
// block and the channel block.
constexpr size_t engine_a = 16;
constexpr size_t channel_a = engine_a + 63;
constexpr size_t engine_b = channel_a + 41;
constexpr size_t channel_b = engine_b + 63;

TEST_F(DuartState, OutOfRangeValuesAreRefused) {
    start_traffic();
    const std::vector<uint8_t> good = saved();
    const size_t duart = board_test::layout_of(good).duart;
    const std::vector<bad_field> cases = {
        {"FIFO read index 4", "FIFO index", [](auto& b, size_t d) { put_le<int32_t>(b, d + channel_a + 23, 4); }},
        {"FIFO write index -1", "FIFO index", [](auto& b, size_t d) { put_le<int32_t>(b, d + channel_b + 27, -1); }},
        {"FIFO count 5", "FIFO count", [](auto& b, size_t d) { put_le<int32_t>(b, d + channel_a + 31, 5); }},
        {"FIFO count -1", "FIFO count", [](auto& b, size_t d) { put_le<int32_t>(b, d + channel_b + 31, -1); }},
        {"FIFO count against its indexes", "FIFO indexes",
         [](auto& b, size_t d) { put_le<int32_t>(b, d + channel_a + 31, 2); }},
        {"start bits 2", "start or stop", [](auto& b, size_t d) { b[d + engine_a + 0] = 2; }},
        {"data bits 40", "data bits", [](auto& b, size_t d) { b[d + engine_b + 1] = 40; }},
        {"parity kind 5", "parity", [](auto& b, size_t d) { b[d + engine_a + 2] = 5; }},
        {"stop bits 3", "start or stop", [](auto& b, size_t d) { b[d + engine_a + 3] = 3; }},
        {"receive frame of 40 bits", "frame length", [](auto& b, size_t d) { b[d + engine_a + 8] = 40; }},
        {"receive bit count past the frame", "bit count", [](auto& b, size_t d) { b[d + engine_a + 7] = 12; }},
        {"transmit frame of 40 bits", "transmit frame", [](auto& b, size_t d) { b[d + engine_a + 18] = 40; }},
        {"transmit count at the total", "transmit frame",
         [](auto& b, size_t d) { b[d + engine_a + 17] = b[d + engine_a + 18]; }},
        {"receive state 8", "receive state", [](auto& b, size_t d) { b[d + engine_a + 6] = 8; }},
        {"clock level 2", "level", [](auto& b, size_t d) { put_le<int32_t>(b, d + engine_a + 55, 2); }},
        {"half bit of 1 as", "bit period", [](auto& b, size_t d) { put_time(b, d + engine_a + 19, at(1)); }},
        {"half bit negative", "bit period", [](auto& b, size_t d) { put_time(b, d + engine_b + 35, at(-5)); }},
        {"half bit of no clock select", "bit period",
         [](auto& b, size_t d) { put_time(b, d + engine_a + 35, serial_half_bit(9601)); }},
        {"bit rate 12345", "bit rate", [](auto& b, size_t d) { put_le<uint32_t>(b, d + channel_a + 6, 12345); }},
        {"bit rate 4 GHz", "bit rate", [](auto& b, size_t d) { put_le<uint32_t>(b, d + channel_b + 10, 4000000000u); }},
        {"MR pointer 2", "channel flag", [](auto& b, size_t d) { b[d + channel_a + 4] = 2; }},
        {"square wave 2", "DUART flag", [](auto& b, size_t d) { put_le<int32_t>(b, d + 9, 2); }},
        {"interrupt output 3", "DUART flag", [](auto& b, size_t d) { b[d + 13] = 3; }},
    };
    for (const bad_field& c : cases) {
        std::vector<uint8_t> blob = good;
        c.edit(blob, duart);
        ASSERT_NE(blob, good) << c.what;
        char err[200] = {};
        EXPECT_FALSE(m->load_state(blob.data(), blob.size(), err, sizeof(err))) << c.what;
        EXPECT_NE(std::string(err).find(c.reason), std::string::npos) << c.what << ": reason was \"" << err << "\"";
        EXPECT_TRUE(saved() == good) << c.what << ": the machine changed";
    }
    EXPECT_EQ(own_save_refused(*m, 4), "") << "after the refusals";
    // Values a clock select can give load: channel B's receiver on channel A's rate set.
    std::vector<uint8_t> blob = good;
    put_le<uint32_t>(blob, duart + channel_b + 10, 38400);
    put_time(blob, duart + engine_b + 19, serial_half_bit(38400));
    EXPECT_TRUE(m->load_state(blob.data(), blob.size()));
    EXPECT_EQ(own_save_refused(*m, 4), "") << "after the receiver on another rate";
}

}  // namespace
