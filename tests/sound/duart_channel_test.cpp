// DUART channels on the board's scheduler: mode registers, frames sent and received
// in local loopback with their timing in half bits, the receive FIFO, the error
// modes and the transmitter's status bits.
#include <string>

#include "duart_rig.h"

using namespace duart_test;

namespace {

constexpr uint8_t loopback = 0x80;   // MR2 channel mode 10
constexpr uint8_t two_stop = 0x08;   // MR2 bit 3
constexpr uint8_t csr_9600 = 0xBB;   // code 11 of set 1, both directions
constexpr uint8_t csr_external = 0xFF;  // the channel's external clock (1 MHz on channel A)

const int64_t half_9600 = serial_half_bit(9600).attoseconds;
const int64_t half_1m = serial_half_bit(1000000).attoseconds;

class DuartChannel : public DuartRig {
protected:
    uint8_t sr(int ch = 0) { return read(channel_reg(ch, reg_sr_csr)); }

    // Sends one byte through channel A and waits until the transmitter is empty again
    // (in loopback the byte is then in the FIFO).
    void send(uint8_t byte, int64_t half) {
        ASSERT_TRUE(sr() & sr_txrdy);
        write(reg_data, byte);
        for (int i = 0; i < 64 && !(sr() & sr_txemt); i++) run_for(half);
        ASSERT_TRUE(sr() & sr_txemt);
    }
};

TEST_F(DuartChannel, HalfBitPeriodIsHalfTheBitRoundedUp) {
    EXPECT_TRUE(serial_half_bit(0).is_never());
    EXPECT_EQ(serial_half_bit(1), at(500000000000000000));
    EXPECT_EQ(serial_half_bit(9600), at(52083333333333));  // 10^18 / 9600 = 104166666666666
    EXPECT_EQ(serial_half_bit(3), at(166666666666666667));
    EXPECT_EQ(serial_half_bit(1000000), at(500000000000));
}

TEST_F(DuartChannel, ModeRegistersShareOneIndexUntilCommandOne) {
    for (int ch = 0; ch < 2; ch++) {
        const uint32_t mr = channel_reg(ch, reg_mr);
        const uint32_t cr = channel_reg(ch, reg_cr);
        SCOPED_TRACE(ch ? "channel B" : "channel A");
        write(mr, 0x13);
        write(mr, 0x07);
        EXPECT_EQ(channel(ch).mr1, 0x13);
        EXPECT_EQ(channel(ch).mr2, 0x07);
        write(mr, 0x0F);  // a third write goes to MR2 again
        EXPECT_EQ(channel(ch).mr1, 0x13);
        EXPECT_EQ(channel(ch).mr2, 0x0F);
        EXPECT_EQ(read(mr), 0x0F);
        write(cr, 0x10);  // command 1: back to MR1
        EXPECT_EQ(read(mr), 0x13);
        EXPECT_EQ(read(mr), 0x0F);  // the read moved the pointer to MR2
        EXPECT_EQ(read(mr), 0x0F);
        write(cr, 0x10);
        write(mr, 0x02);
        EXPECT_EQ(channel(ch).mr1, 0x02);
        EXPECT_EQ(channel(ch).mr2, 0x0F);
        // The frame follows the mode registers: 7 data bits, even parity, two stop bits.
        EXPECT_EQ(channel(ch).data_bits, 7);
        EXPECT_EQ(channel(ch).parity_kind, parity_even);
        EXPECT_EQ(channel(ch).stop_bits, 2);
        EXPECT_EQ(channel(ch).receive_bits_per_frame, 10);
    }
    // A board reset points both back at MR1 and sets the 8N1 frame.
    m->reset();
    EXPECT_EQ(m->duart.channel_a.mr_pointer, 0);
    EXPECT_EQ(m->duart.channel_b.receive_bits_per_frame, 9);
}

TEST_F(DuartChannel, FixedReadValues) {
    EXPECT_EQ(read(channel_reg(0, reg_cr)), 0xFF);
    EXPECT_EQ(read(channel_reg(1, reg_cr)), 0x61);
}

struct frame_case {
    const char* name;
    uint8_t mr1, mr2;
    int bits_per_frame;  // data + parity + stop: the samples after the start bit
    uint8_t byte;
    uint8_t received;
};

void PrintTo(const frame_case& c, std::ostream* os) { *os << c.name; }

class LoopbackFrame : public DuartChannel, public ::testing::WithParamInterface<frame_case> {};

// The byte goes out one bit per two half bits from the first rising clock level, half
// a bit after the THR write; the receiver locks on the start bit and samples every
// later bit in its middle, so the frame is complete 2 x bits + 2 half bits after the
// write, and the transmitter is empty one half bit later, after the idle bit.
TEST_P(LoopbackFrame, ArrivesWithItsTimingInHalfBits) {
    const frame_case& c = GetParam();
    setup_channel(0, c.mr1, uint8_t(loopback | c.mr2), csr_9600);
    ASSERT_EQ(channel(0).receive_bits_per_frame, c.bits_per_frame);
    EXPECT_EQ(sr() & (sr_txrdy | sr_txemt), sr_txrdy | sr_txemt);
    run_for(1000000000000);  // 1 us
    const mv::emu_time_t t0 = now();
    const int64_t h = half_9600;
    auto when = [&](int64_t halves) { return plus(t0, halves * h); };

    write(reg_data, c.byte);
    EXPECT_EQ(sr() & (sr_txrdy | sr_txemt), 0);

    run_until(plus(when(3), -1));
    EXPECT_FALSE(sr() & sr_txrdy);
    run_until(when(3));  // the second bit has gone
    EXPECT_TRUE(sr() & sr_txrdy);

    const int64_t complete = 2 * c.bits_per_frame + 2;
    run_until(plus(when(complete), -1));
    EXPECT_FALSE(sr() & sr_rxrdy);
    EXPECT_FALSE(sr() & sr_txemt);
    run_until(when(complete));
    EXPECT_TRUE(sr() & sr_rxrdy);
    EXPECT_FALSE(sr() & sr_txemt);
    EXPECT_TRUE(channel(0).receive_timer->expire.is_never()) << "the receive clock stops with the frame";
    EXPECT_TRUE(m->duart.isr & isr_rxrdy_a);

    run_until(plus(when(complete + 1), -1));
    EXPECT_FALSE(sr() & sr_txemt);
    run_until(when(complete + 1));
    EXPECT_TRUE(sr() & sr_txemt);
    EXPECT_TRUE(channel(0).transmit_timer->expire.is_never()) << "the transmit clock stops when empty";

    EXPECT_EQ(sr() & sr_error_bits, 0);
    EXPECT_EQ(read(reg_data), c.received);
    EXPECT_FALSE(sr() & sr_rxrdy);
    EXPECT_FALSE(m->duart.isr & isr_rxrdy_a);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LoopbackFrame,
    ::testing::Values(frame_case{"8N1", 0x13, 0, 9, 0xA5, 0xA5},
                      frame_case{"8N2", 0x13, two_stop, 10, 0x3C, 0x3C},
                      frame_case{"7E1", 0x02, 0, 9, 0xDA, 0x5A},
                      // Parity over the five bits sent, not the unsent high ones.
                      frame_case{"5O2", 0x04, two_stop, 8, 0xFF, 0x1F},
                      frame_case{"6M1", 0x0D, 0, 8, 0x2A, 0x2A},
                      frame_case{"8S2", 0x0B, two_stop, 11, 0xC3, 0xC3},
                      frame_case{"8O1", 0x07, 0, 10, 0x00, 0x00},
                      frame_case{"7 multidrop", 0x1A, 0, 8, 0x7F, 0x7F}),
    [](const ::testing::TestParamInfo<frame_case>& i) {
        std::string n;
        for (const char* p = i.param.name; *p; p++) n += (*p == ' ') ? '_' : *p;
        return n;
    });

TEST_F(DuartChannel, FifoFullAndOverrun) {
    setup_channel(0, 0x13, loopback, csr_external);
    ASSERT_EQ(channel(0).receive_half_bit, at(half_1m));
    for (uint8_t b : {0x11, 0x22}) send(b, half_1m);
    EXPECT_EQ(sr() & (sr_rxrdy | sr_ffull), sr_rxrdy);
    send(0x33, half_1m);
    EXPECT_EQ(sr() & (sr_rxrdy | sr_ffull), sr_rxrdy | sr_ffull) << "three characters fill the FIFO";
    send(0x44, half_1m);
    EXPECT_EQ(channel(0).fifo_count, 4);
    EXPECT_FALSE(sr() & sr_overrun);
    send(0x55, half_1m);
    EXPECT_EQ(channel(0).fifo_count, 4);
    EXPECT_TRUE(sr() & sr_overrun) << "a fifth character with four held";

    EXPECT_EQ(read(reg_data), 0x11);
    EXPECT_TRUE(sr() & sr_ffull) << "three are still held";
    EXPECT_EQ(read(reg_data), 0x22);
    EXPECT_FALSE(sr() & sr_ffull);
    EXPECT_EQ(read(reg_data), 0x33);
    EXPECT_EQ(read(reg_data), 0x55) << "the fifth replaced the fourth";
    EXPECT_FALSE(sr() & sr_rxrdy);
    EXPECT_EQ(read(reg_data), 0x00);  // empty
    EXPECT_TRUE(sr() & sr_overrun) << "overrun stays until reset error status";
    write(reg_cr, 0x40);
    EXPECT_FALSE(sr() & sr_overrun);
}

TEST_F(DuartChannel, FfullInterruptSelect) {
    setup_channel(0, 0x53, loopback, csr_external);  // MR1 bit 6: the interrupt follows FFULL
    send(0x01, half_1m);
    send(0x02, half_1m);
    EXPECT_TRUE(sr() & sr_rxrdy);
    EXPECT_FALSE(m->duart.isr & isr_rxrdy_a);
    send(0x03, half_1m);
    EXPECT_TRUE(m->duart.isr & isr_rxrdy_a);
    read(reg_data);
    EXPECT_FALSE(m->duart.isr & isr_rxrdy_a);
}

// A parity error made by switching the receiver's parity while a character is on the
// line; in character mode the SR error bits are those of the FIFO's head, in block
// mode they add up until reset error status.
TEST_F(DuartChannel, ErrorBitsInCharacterAndBlockMode) {
    for (const uint8_t block : {uint8_t(0), uint8_t(0x20)}) {
        SCOPED_TRACE(block ? "block mode" : "character mode");
        SetUp();
        const uint8_t odd = uint8_t(0x07 | block), even = uint8_t(0x03 | block);
        setup_channel(0, odd, loopback, csr_external);
        write(reg_data, 0x41);
        run_for(4 * half_1m);  // start bit and first data bit are out
        write(reg_cr, 0x10);
        write(reg_mr, even);
        for (int i = 0; i < 64 && !(sr() & sr_txemt); i++) run_for(half_1m);
        EXPECT_EQ(sr() & sr_error_bits, sr_parity_error);
        EXPECT_EQ(channel(0).fifo[0] >> 8, sr_parity_error);
        write(reg_cr, 0x10);
        write(reg_mr, odd);
        send(0x42, half_1m);
        EXPECT_EQ(channel(0).fifo[1] >> 8, 0) << "the error does not carry over";
        EXPECT_EQ(read(reg_data), 0x41);
        EXPECT_EQ(sr() & sr_error_bits, block ? sr_parity_error : 0);
        EXPECT_EQ(read(reg_data), 0x42);
        write(reg_cr, 0x40);
        EXPECT_EQ(sr() & sr_error_bits, 0);
    }
}

TEST_F(DuartChannel, TransmitterEnableAndDisable) {
    EXPECT_EQ(sr() & (sr_txrdy | sr_txemt), 0);
    EXPECT_EQ(m->duart.isr, 0);
    write(reg_cr, 0x04);
    EXPECT_EQ(sr() & (sr_txrdy | sr_txemt), sr_txrdy | sr_txemt);
    EXPECT_EQ(m->duart.isr, isr_txrdy_a);
    write(channel_reg(1, reg_cr), 0x04);
    EXPECT_EQ(m->duart.isr, isr_txrdy_a | isr_txrdy_b);
    write(reg_cr, 0x08);
    EXPECT_EQ(sr() & (sr_txrdy | sr_txemt), 0);
    EXPECT_EQ(m->duart.isr, isr_txrdy_b);
    write(reg_data, 0x55);  // ignored without TxRDY
    EXPECT_TRUE(channel(0).transmit_is_empty());
    write(channel_reg(1, reg_cr), 0x30);  // reset transmitter
    EXPECT_EQ(m->duart.isr, 0);
    EXPECT_EQ(channel(1).bits_since_load, 255);
}

TEST_F(DuartChannel, ModeWithBitSixKeepsTxRdyClear) {
    setup_channel(0, 0x13, 0x40, csr_9600);  // automatic echo
    EXPECT_FALSE(sr() & sr_txrdy);
    EXPECT_FALSE(m->duart.isr & isr_txrdy_a);
    write(reg_data, 0x12);
    EXPECT_TRUE(channel(0).transmit_is_empty());
}

TEST_F(DuartChannel, ClockSelectWhileSendingEmptiesTheTransmitter) {
    setup_channel(0, 0x13, loopback, csr_9600);
    write(reg_data, 0x5A);
    run_for(5 * half_9600);
    ASSERT_FALSE(channel(0).transmit_is_empty());
    ASSERT_TRUE(channel(0).receive_is_synchronised());
    write(reg_sr_csr, csr_9600);
    EXPECT_TRUE(channel(0).transmit_is_empty());
    EXPECT_TRUE(channel(0).transmit_timer->expire.is_never());
    EXPECT_TRUE(channel(0).receive_timer->expire.is_never());
    EXPECT_FALSE(channel(0).receive_is_synchronised());
    run_for(40 * half_9600);
    EXPECT_EQ(channel(0).fifo_count, 0);
}

TEST_F(DuartChannel, DisablingTheTransmitterMidCharacterFinishesIt) {
    setup_channel(0, 0x13, loopback, csr_external);
    write(reg_data, 0x66);
    run_for(6 * half_1m);
    write(reg_cr, 0x08);
    EXPECT_EQ(sr() & (sr_txrdy | sr_txemt), 0);
    run_for(100 * half_1m);
    EXPECT_EQ(channel(0).fifo_count, 1);
    EXPECT_EQ(read(reg_data), 0x66);
    EXPECT_TRUE(channel(0).transmit_timer->expire.is_never());
}

// A mode that keeps TxRDY clear, entered while a character goes out, ends the
// transmission with that character: the holding register is sent again only when a
// byte was written to it.
TEST_F(DuartChannel, ModeWithoutTxRdyEntersMidCharacterAndSendsNoRepeat) {
    setup_channel(0, 0x13, 0x00, csr_external);
    write(reg_data, 0x66);
    run_for(6 * half_1m);
    write(reg_cr, 0x10);
    write(reg_mr, 0x13);
    write(reg_mr, 0x40);  // automatic echo
    EXPECT_FALSE(sr() & sr_txrdy);
    run_for(100 * half_1m);
    EXPECT_TRUE(channel(0).transmit_is_empty());
    EXPECT_TRUE(channel(0).transmit_timer->expire.is_never());
    EXPECT_FALSE(sr() & sr_txrdy);
}

TEST_F(DuartChannel, HoldingByteFollowsBackToBack) {
    setup_channel(0, 0x13, loopback, csr_external);
    write(reg_data, 0x01);
    run_for(3 * half_1m);
    ASSERT_TRUE(sr() & sr_txrdy);
    write(reg_data, 0x02);  // waits in THR
    EXPECT_EQ(channel(0).holding_waiting, 1);
    EXPECT_FALSE(sr() & sr_txrdy);
    // The first frame's 11 bits end at 21 half bits; the second starts two half bits later.
    run_until(at(21 * half_1m));
    EXPECT_EQ(channel(0).holding_waiting, 0);
    EXPECT_EQ(channel(0).transmit_bit_count, 0);
    run_until(at(23 * half_1m));
    EXPECT_EQ(channel(0).transmit_bit_count, 1);
    for (int i = 0; i < 64 && !(sr() & sr_txemt); i++) run_for(half_1m);
    EXPECT_EQ(read(reg_data), 0x01);
    EXPECT_EQ(read(reg_data), 0x02);
}

TEST_F(DuartChannel, BreakInLoopbackPushesAReceivedBreak) {
    setup_channel(1, 0x13, loopback, csr_9600);
    write(channel_reg(1, reg_cr), 0x60);  // start break
    EXPECT_TRUE(m->duart.isr & isr_break_b);
    EXPECT_EQ(channel(1).fifo_count, 1);
    EXPECT_EQ(read(channel_reg(1, reg_sr_csr)) & (sr_rxrdy | sr_received_break), sr_rxrdy | sr_received_break);
    write(channel_reg(1, reg_cr), 0x50);  // reset break-change interrupt
    EXPECT_FALSE(m->duart.isr & isr_break_b);
    write(channel_reg(1, reg_cr), 0x70);  // stop break
    EXPECT_TRUE(m->duart.isr & isr_break_b);
    EXPECT_EQ(channel(1).break_state, 0);
}

// Clock-select code 13 takes the bit clock from the counter/timer: 16 of its high
// levels per bit, the first transmit edge on the 248th high level (the divider starts
// at 0 and wraps), the receiver sampling 24 high levels after the start bit and then
// every 16.
TEST_F(DuartChannel, BitClockFromTheCounterTimer) {
    setup_channel(0, 0x13, loopback, 0xDD);
    EXPECT_TRUE(channel(0).transmit_half_bit.is_never());
    write(0x6, 0x00);
    write(0x7, 0x01);  // preset 1
    write(0x4, 0x60);  // timer mode on the 4 MHz clock: a level change every 250 ns
    write(reg_data, 0xC5);  // after the ACR write, which empties the transmitters
    const int64_t step = 250000000000;
    auto high = [&](int64_t k) { return at((2 * k - 1) * step); };
    run_until(plus(high(248), -1));
    EXPECT_EQ(channel(0).transmit_bit_count, 0);
    run_until(high(248));
    EXPECT_EQ(channel(0).transmit_bit_count, 1);
    run_until(plus(high(248 + 16), -1));
    EXPECT_EQ(channel(0).transmit_bit_count, 1);
    run_until(high(248 + 16));
    EXPECT_EQ(channel(0).transmit_bit_count, 2);
    const int64_t last_sample = 248 + 23 + 16 * 8;  // nine samples of an 8N1 frame
    run_until(plus(high(last_sample), -1));
    EXPECT_FALSE(sr() & sr_rxrdy);
    run_until(high(last_sample));
    EXPECT_TRUE(sr() & sr_rxrdy);
    EXPECT_EQ(read(reg_data), 0xC5);
}

}  // namespace
