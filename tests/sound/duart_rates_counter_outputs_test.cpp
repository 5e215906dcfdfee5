// The DUART's bit rates for every clock-select code of both rate sets, each as the
// channel's bit period; the counter's preset bytes, its one status bit and its one
// output bit; the timer's bit clock on channel B as on channel A; the output bits
// that follow interrupt sources, each by its own OPCR bit; and a machine state
// taken after an interrupt acknowledge.
#include <vector>

#include "duart_rig.h"

using namespace duart_test;

namespace {

class DuartRatesCounterOutputs : public DuartRig {};

// The MC68681's two rate sets (ACR bit 7 clear, set), codes 0-12; 134 stands for
// 134.5 bit/s, which the integer table rounds down.
struct rate_row {
    uint8_t code;
    uint32_t set1, set2;
};
constexpr rate_row rate_rows[] = {
    {0, 50, 75},       {1, 110, 110},    {2, 134, 134},     {3, 200, 150},   {4, 300, 300},
    {5, 600, 600},     {6, 1200, 1200},  {7, 1050, 2000},   {8, 2400, 2400}, {9, 4800, 4800},
    {10, 7200, 1800},  {11, 9600, 9600}, {12, 38400, 19200},
};

TEST_F(DuartRatesCounterOutputs, EveryClockSelectCodeOfBothSetsGivesItsRateInBothDirections) {
    for (int channel_no = 0; channel_no < 2; channel_no++) {
        for (const rate_row& row : rate_rows) {
            for (int set = 0; set < 2; set++) {
                const uint32_t want = set ? row.set2 : row.set1;
                write(0x4, set ? 0x80 : 0x00);
                // Receiver code in the high half, transmitter code in the low half.
                write(channel_reg(channel_no, reg_sr_csr), uint8_t(row.code << 4 | row.code));
                duart_channel& c = channel(channel_no);
                EXPECT_EQ(c.transmit_rate, want) << "channel " << channel_no << " set " << set + 1 << " code " << int(row.code);
                EXPECT_EQ(c.receive_rate, want) << "channel " << channel_no << " set " << set + 1 << " code " << int(row.code);
                // The rate a program sees: the channel's bit clock, two edges a bit.
                EXPECT_EQ(c.transmit_half_bit, serial_half_bit(want))
                    << "channel " << channel_no << " set " << set + 1 << " code " << int(row.code);
            }
        }
    }
}

TEST_F(DuartRatesCounterOutputs, TheCodesOfTheExternalClocksTakeThemOnlyInTheFirstSet) {
    // Channel A's external clock is 1 MHz, channel B's 500 kHz (the board's wiring).
    const uint32_t external[2] = {m->duart.external_clock[0], m->duart.external_clock[1]};
    ASSERT_NE(external[0], 0u);
    ASSERT_NE(external[1], external[0]);
    for (int channel_no = 0; channel_no < 2; channel_no++) {
        write(0x4, 0x00);
        write(channel_reg(channel_no, reg_sr_csr), 0xEE);
        EXPECT_EQ(channel(channel_no).transmit_rate, external[channel_no] / 16) << channel_no;
        write(channel_reg(channel_no, reg_sr_csr), 0xFF);
        EXPECT_EQ(channel(channel_no).transmit_rate, external[channel_no]) << channel_no;
        write(0x4, 0x80);
        EXPECT_EQ(channel(channel_no).transmit_rate, 0u) << channel_no;
        write(channel_reg(channel_no, reg_sr_csr), 0xEE);
        EXPECT_EQ(channel(channel_no).transmit_rate, 0u) << channel_no;
    }
}

// Counter mode on the 3.6864 MHz crystal / 16 (ACR 0x30): the preset's two bytes,
// written one after the other in either order, each keep the other, the count runs
// down from the whole preset, and its end sets ISR bit 3 and no other; the stop
// command clears it.
TEST_F(DuartRatesCounterOutputs, TheCounterRunsDownFromBothPresetBytesAndSetsOnlyItsStatusBit) {
    // The second row also enables IP0's change interrupt (ACR bit 0): no timer mode.
    struct order {
        const char* name;
        uint8_t acr;
        uint32_t first_reg, second_reg;
        uint8_t first, second;
    } orders[] = {{"upper then lower", 0x30, 0x6, 0x7, 0x12, 0x34}, {"lower then upper", 0x31, 0x7, 0x6, 0x34, 0x12}};
    for (const order& o : orders) {
        SetUp();
        write(0x4, o.acr);
        write(0xD, 0x04);  // OPCR: OP3 is the counter's output
        write(o.first_reg, o.first);
        write(o.second_reg, o.second);
        EXPECT_EQ(m->duart.counter_preset, 0x1234) << o.name;
        ASSERT_EQ(read(0x5) & 0x08, 0) << o.name;
        const uint8_t isr_before = read(0x5);
        read(0xE);  // start
        EXPECT_EQ(uint16_t(read(0x6) << 8 | read(0x7)), 0x1234) << o.name << ": the count at its start";
        const uint32_t clock = m->duart.clock / 16;
        const int64_t period = int64_t(1000000000000000000 / clock);  // attoseconds per count, rounded down
        const mv::emu_time_t started = now();
        run_until(plus(started, period * 0x1234 / 2));
        const uint16_t half = uint16_t(read(0x6) << 8 | read(0x7));
        EXPECT_GT(half, 0x1234 / 2 - 2) << o.name;
        EXPECT_LT(half, 0x1234 / 2 + 2) << o.name;
        EXPECT_EQ(read(0x5), isr_before) << o.name << ": nothing before the count ends";
        run_until(plus(started, period * (0x1234 + 1)));
        EXPECT_EQ(read(0x5), uint8_t(isr_before | 0x08)) << o.name << ": the counter-ready bit alone";
        EXPECT_EQ(m->duart.opr & 0x0F, 0x08) << o.name << ": OP3 alone";
        read(0xF);  // stop
        EXPECT_EQ(read(0x5), isr_before) << o.name;
        EXPECT_EQ(m->duart.opr & 0x0F, 0x00) << o.name;
    }
}

// Clock-select code 13 on channel B: the timer clocks it as it clocks channel A (the
// bit clock test of the channels), the first transmit edge on the 248th high level.
TEST_F(DuartRatesCounterOutputs, TheTimerClocksChannelBAsItClocksChannelA) {
    for (int ch = 0; ch < 2; ch++) {
        SetUp();
        setup_channel(ch, 0x13, 0x80, 0xDD);  // 8N1, local loopback
        write(0x6, 0x00);
        write(0x7, 0x01);  // preset 1
        write(0x4, 0x60);  // timer mode on the 4 MHz clock: a level change every 250 ns
        write(channel_reg(ch, reg_data), 0xC5);
        const int64_t step = 250000000000;
        auto high = [&](int64_t k) { return at((2 * k - 1) * step); };
        run_until(plus(high(248), -1));
        EXPECT_EQ(channel(ch).transmit_bit_count, 0) << ch;
        run_until(high(248));
        EXPECT_EQ(channel(ch).transmit_bit_count, 1) << ch;
        run_until(high(248 + 16));
        EXPECT_EQ(channel(ch).transmit_bit_count, 2) << ch;
        run_until(high(248 + 23 + 16 * 8));
        EXPECT_TRUE(read(channel_reg(ch, reg_sr_csr)) & sr_rxrdy) << ch;
        EXPECT_EQ(read(channel_reg(ch, reg_data)), 0xC5) << ch;
    }
}

// OP4-OP7 follow RxRDY A, RxRDY B, TxRDY A and TxRDY B, each where its own OPCR bit
// asks (bits 4-7); the others, and the configuration bits 0-3, leave the other
// outputs at what OPR holds.
TEST_F(DuartRatesCounterOutputs, EachOutputFollowsItsInterruptSourceByItsOwnConfigurationBit) {
    for (uint8_t follow : {0x10, 0x20, 0x40, 0x80}) {
        SetUp();
        write(0xE, 0xF0);  // set OP4-OP7 in OPR
        ASSERT_EQ(read(0x5), 0) << "no source is ready";
        write(0xD, uint8_t(follow | 0x0F));
        write(0x5, 0x00);  // IMR: the outputs are looked at again
        EXPECT_EQ(m->duart.opr & 0xF0, 0xF0 & ~follow) << std::hex << int(follow);
    }
}

// An acknowledged interrupt is a state a machine can be saved in, and loads again:
// a state taken before the acknowledge loaded over the acknowledged machine
// clears the flag, and one taken after it sets it again, as register 13 shows.
TEST_F(DuartRatesCounterOutputs, AStateTakenAfterAnAcknowledgeLoads) {
    write(0x6, 0x00);
    write(0x7, 0x10);
    write(0x5, 0x08);  // IMR: counter ready
    write(0x4, 0x30);  // counter mode, crystal / 16
    read(0xE);
    for (int i = 0; i < 1000 && !m->duart.irq_output; i++) run_for(1000000000000);
    ASSERT_EQ(m->duart.irq_output, 1);
    std::vector<uint8_t> before, after;
    m->save_state(before);
    acknowledge();
    ASSERT_EQ(m->duart.acknowledged, 1);
    m->save_state(after);
    ASSERT_NE(before, after);
    char err[200] = {};
    ASSERT_TRUE(m->load_state(before.data(), before.size(), err, sizeof err)) << err;
    EXPECT_EQ(m->duart.acknowledged, 0);
    EXPECT_EQ(read(0xD), 0xC0) << "not acknowledged";
    ASSERT_TRUE(m->load_state(after.data(), after.size(), err, sizeof err)) << err;
    EXPECT_EQ(m->duart.acknowledged, 1);
    EXPECT_EQ(read(0xD), 0x80) << "acknowledged";
}

}  // namespace
