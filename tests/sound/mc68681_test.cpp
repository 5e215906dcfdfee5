// The DUART as the sound board uses it: register values, the output port and the
// signal processor's halt, the counter/timer in both modes and with both clocks, the
// interrupt to the sound CPU with its acknowledge, and the baud-rate sets.
#include <vector>

#include "duart_rig.h"

using namespace duart_test;

namespace {

class Duart : public DuartRig {
protected:
    void set_preset(uint16_t preset) {
        write(reg_ctu, uint8_t(preset >> 8));
        write(reg_ctl, uint8_t(preset));
    }
    uint16_t counter() { return uint16_t((read(reg_ctu) << 8) | read(reg_ctl)); }
    bool counter_ready() { return (read(reg_isr_imr) & isr_counter_ready) != 0; }
    uint8_t sound_line6() const { return m->audiocpu_exec.lines[6].state; }
};

TEST_F(Duart, RegisterValuesAfterReset) {
    EXPECT_EQ(read(2), 0xFF);
    EXPECT_EQ(read(10), 0x61);
    EXPECT_EQ(read(reg_ivr), 0x0F);
    EXPECT_EQ(read(reg_ip_opcr), 0xC0);
    EXPECT_EQ(read(reg_isr_imr), 0);
    EXPECT_EQ(read(reg_ipcr_acr), 0);
    write(reg_ivr, 0x44);
    EXPECT_EQ(read(reg_ivr), 0x44);
    // Only the low byte lane reaches the DUART.
    m->sound_write(duart_base + 2 * reg_ivr, 0x5500, 0xFF00);
    EXPECT_EQ(read(reg_ivr), 0x44);
    EXPECT_EQ(m->sound_read(duart_base + 2 * reg_ivr, 0xFF00), 0);
}

TEST_F(Duart, OutputPortHookSeesTheInvertedRegister) {
    std::vector<uint8_t> seen;
    m->duart.output_hook = [](void* user, uint8_t pins) { static_cast<std::vector<uint8_t>*>(user)->push_back(pins); };
    m->duart.hook_user = &seen;
    m->duart.reset();
    ASSERT_EQ(seen, std::vector<uint8_t>{0xFF});
    write(reg_start_set, 0x40);
    EXPECT_EQ(seen.back(), 0xBF);
    write(reg_start_set, 0x01);
    EXPECT_EQ(seen.back(), 0xBE);
    write(reg_stop_reset, 0x40);
    EXPECT_EQ(seen.back(), 0xFE);
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(Duart, OutputBitSixReleasesTheSignalProcessor) {
    EXPECT_EQ(m->dsp_halt, 1);  // the reset's pins are all high
    write(reg_start_set, 0x40);
    EXPECT_EQ(m->dsp_halt, 0);
    write(reg_stop_reset, 0x40);
    EXPECT_EQ(m->dsp_halt, 1);
    m->reset();
    EXPECT_EQ(m->duart.opr, 0);
    EXPECT_EQ(m->dsp_halt, 1);
}

// With OPCR bit 6 set, OP6 shows channel A's TxRDY, so the halt follows the transmitter.
TEST_F(Duart, OutputBitSixCanFollowTxRdyA) {
    write(reg_ip_opcr, 0x40);
    EXPECT_EQ(m->dsp_halt, 1);
    write(2, 0x04);  // transmitter A on
    EXPECT_EQ(m->duart.opr & 0x40, 0x40);
    EXPECT_EQ(m->dsp_halt, 0);
    write(2, 0x08);
    EXPECT_EQ(m->dsp_halt, 1);
}

struct timer_case {
    uint8_t acr;
    uint16_t preset;
    uint32_t clock;
};

void PrintTo(const timer_case& c, std::ostream* os) {
    *os << "ACR " << int(c.acr) << " preset " << c.preset << " at " << c.clock << " Hz";
}

class DuartTimer : public Duart, public ::testing::WithParamInterface<timer_case> {};

// Timer mode: the square wave changes every preset periods of the counter clock (a
// preset of 0 runs as 1); ISR bit 3 rises at each falling edge, once per period, and
// the stop-counter read clears it without stopping the wave.
TEST_P(DuartTimer, SquareWavePeriodAndCounterReady) {
    const timer_case& c = GetParam();
    run_for(3000000000000);  // start away from time 0
    set_preset(c.preset);
    const mv::emu_time_t t0 = now();
    write(reg_ipcr_acr, c.acr);
    const int64_t half = mv::time_from_cycles(c.preset ? c.preset : 1, c.clock).attoseconds;
    auto when = [&](int64_t halves) { return plus(t0, halves * half); };

    run_until(plus(when(1), -1));
    EXPECT_EQ(m->duart.square_wave, 0);
    run_until(when(1));
    EXPECT_EQ(m->duart.square_wave, 1);
    EXPECT_FALSE(counter_ready());
    run_until(plus(when(2), -1));
    EXPECT_FALSE(counter_ready());
    run_until(when(2));
    EXPECT_EQ(m->duart.square_wave, 0);
    EXPECT_TRUE(counter_ready());
    read(reg_stop_reset);
    EXPECT_FALSE(counter_ready());
    run_until(when(3));
    EXPECT_EQ(m->duart.square_wave, 1) << "stop counter does not stop the timer";
    EXPECT_FALSE(counter_ready());
    run_until(when(4));
    EXPECT_TRUE(counter_ready());
}

INSTANTIATE_TEST_SUITE_P(BothClocks, DuartTimer,
                         ::testing::Values(timer_case{0x60, 0x1000, 4000000}, timer_case{0x70, 0x1000, 250000},
                                           timer_case{0x60, 0, 4000000}, timer_case{0x40, 1, 4000000},
                                           timer_case{0x70, 0, 250000}, timer_case{0x70, 3, 250000}));

TEST_F(Duart, StartCounterRestartsTheWaveLow) {
    set_preset(0x0100);
    write(reg_ipcr_acr, 0x60);
    const int64_t half = mv::time_from_cycles(0x100, 4000000).attoseconds;
    run_until(at(half));
    ASSERT_EQ(m->duart.square_wave, 1);
    run_for(half / 2);
    const mv::emu_time_t t = now();
    read(reg_start_set);
    EXPECT_EQ(m->duart.square_wave, 0);
    run_until(plus(t, half - 1));
    EXPECT_EQ(m->duart.square_wave, 0);
    run_until(plus(t, half));
    EXPECT_EQ(m->duart.square_wave, 1);
}

// Counter mode: a start-counter read counts the preset down once, then ISR bit 3 and
// a restart at 0xFFFF; the counter reads the periods left; stop-counter stops it.
TEST_F(Duart, CounterModeOnBothClocks) {
    for (const timer_case c : {timer_case{0x30, 100, 250000}, timer_case{0x00, 100, 4000000}}) {
        SCOPED_TRACE(c.clock);
        SetUp();
        write(reg_ipcr_acr, c.acr);
        set_preset(c.preset);
        run_for(1000000000000);
        const mv::emu_time_t t0 = now();
        read(reg_start_set);
        const int64_t period = mv::time_from_cycles(1, c.clock).attoseconds;
        run_until(plus(t0, 10 * period));
        EXPECT_EQ(counter(), 90);
        run_until(plus(t0, 100 * period - 1));
        EXPECT_FALSE(counter_ready());
        run_until(plus(t0, 100 * period));
        EXPECT_TRUE(counter_ready());
        EXPECT_EQ(counter(), 0xFFFF);
        run_for(5 * period);
        EXPECT_EQ(counter(), 0xFFFA);
        read(reg_stop_reset);
        EXPECT_FALSE(counter_ready());
        EXPECT_FALSE(m->duart.counter_timer->enabled);
        run_for(100 * period);
        EXPECT_FALSE(counter_ready());
    }
}

// An interrupt taken by the sound CPU makes register 13 read bit 6 low until the
// cause is gone; the vector comes from IVR through the CPU-space acknowledge.
TEST_F(Duart, InterruptAcknowledgeAndRegister13) {
    write(reg_ivr, 0x47);
    write(reg_isr_imr, isr_counter_ready);
    set_preset(0x1000);
    write(reg_ipcr_acr, 0x60);
    const int64_t half = mv::time_from_cycles(0x1000, 4000000).attoseconds;
    run_until(at(2 * half - 1));
    EXPECT_EQ(sound_line6(), mv::line_clear);
    run_until(at(2 * half));
    EXPECT_EQ(m->duart.irq_output, 1);
    EXPECT_EQ(sound_line6(), mv::line_assert);
    EXPECT_EQ(read(reg_ip_opcr), 0xC0);
    EXPECT_EQ(acknowledge(), 0x47);
    EXPECT_EQ(read(reg_ip_opcr), 0x80);
    EXPECT_EQ(read(reg_ip_opcr), 0x80) << "until the cause is gone";
    read(reg_stop_reset);  // clears the counter-ready bit
    EXPECT_EQ(read(reg_ip_opcr), 0xC0);
    EXPECT_EQ(m->duart.irq_output, 0);
    run_for(1);
    EXPECT_EQ(sound_line6(), mv::line_clear);
}

TEST_F(Duart, MaskedSourcesRaiseNoInterrupt) {
    write(2, 0x04);  // TxRDY A
    EXPECT_EQ(m->duart.isr, isr_txrdy_a);
    EXPECT_EQ(m->duart.irq_output, 0);
    write(reg_isr_imr, isr_txrdy_a);
    EXPECT_EQ(m->duart.irq_output, 1);
    write(reg_isr_imr, 0);
    EXPECT_EQ(m->duart.irq_output, 0);
}

TEST_F(Duart, BaudRateSetsAndExternalClocks) {
    write(1, 0x0A);   // channel A: receiver 50, transmitter 7200 (set 1)
    write(9, 0xEF);   // channel B: external / 16 and external
    EXPECT_EQ(channel(0).receive_rate, 50u);
    EXPECT_EQ(channel(0).transmit_rate, 7200u);
    EXPECT_EQ(channel(1).receive_rate, 500000u / 16);
    EXPECT_EQ(channel(1).transmit_rate, 500000u);
    EXPECT_EQ(channel(1).transmit_half_bit, serial_half_bit(500000));
    write(reg_ipcr_acr, 0x80);  // set 2 for both channels at once
    EXPECT_EQ(channel(0).receive_rate, 75u);
    EXPECT_EQ(channel(0).transmit_rate, 1800u);
    EXPECT_EQ(channel(0).receive_half_bit, serial_half_bit(75));
    EXPECT_EQ(channel(1).receive_rate, 0u);
    EXPECT_TRUE(channel(1).transmit_half_bit.is_never());
    write(1, 0xDC);  // code 13 (counter/timer) and 12
    EXPECT_EQ(channel(0).receive_rate, 0u);
    EXPECT_EQ(channel(0).transmit_rate, 19200u);
}

// Counter mode may count channel A's transmit clock.
TEST_F(Duart, CounterOnChannelATransmitRate) {
    write(1, 0x0B);  // transmitter A at 9600
    write(reg_ipcr_acr, 0x10);
    set_preset(96);
    read(reg_start_set);
    const int64_t period = mv::time_from_cycles(1, 9600).attoseconds;
    run_until(at(96 * period - 1));
    EXPECT_FALSE(counter_ready());
    run_until(at(96 * period));
    EXPECT_TRUE(counter_ready());
}

}  // namespace

namespace {

// OPCR bits 4-7 each alone and in every mix: an output bit whose OPCR bit is set
// shows its interrupt source (OP4 RxRDY A, OP5 RxRDY B, OP6 TxRDY A, OP7 TxRDY B) at
// every evaluation; every other output bit keeps what the program set.
TEST_F(Duart, OutputBitsFollowOnlyTheSourcesTheirOpcrBitsSelect) {
    struct route {
        uint8_t opcr_bit, op_bit, isr_bit;
    };
    const route routes[] = {{0x10, 0x10, isr_rxrdy_a}, {0x20, 0x20, isr_rxrdy_b},
                            {0x40, 0x40, isr_txrdy_a}, {0x80, 0x80, isr_txrdy_b}};
    const uint8_t sources[] = {0x00, isr_txrdy_a, isr_rxrdy_a, isr_txrdy_b, isr_rxrdy_b, 0x33, 0xFF};
    for (unsigned nibble = 0; nibble < 16; nibble++) {
        const uint8_t opcr = uint8_t(nibble << 4);
        for (uint8_t set_by_program : {uint8_t(0x00), uint8_t(0xA5), uint8_t(0x5A), uint8_t(0xFF)}) {
            for (uint8_t isr : sources) {
                write(reg_ip_opcr, 0);
                write(reg_stop_reset, 0xFF);
                write(reg_start_set, set_by_program);
                write(reg_ip_opcr, opcr);
                m->duart.isr = isr;
                m->duart.update_irq();
                uint8_t want = set_by_program;
                for (const route& r : routes)
                    if (opcr & r.opcr_bit) want = (isr & r.isr_bit) ? uint8_t(want | r.op_bit) : uint8_t(want & ~r.op_bit);
                SCOPED_TRACE("OPCR " + std::to_string(opcr) + ", OPR " + std::to_string(set_by_program) + ", ISR " +
                             std::to_string(isr));
                EXPECT_EQ(m->duart.opr, want);
                EXPECT_EQ(m->dsp_halt, (want & 0x40) ? 0 : 1) << "the pins are the register inverted";
                if (HasFailure()) return;
            }
        }
    }
}

// OPCR bits 2-3 = 01, and only that code, give OP3 to the counter/timer: in counter
// mode each count's end sets it and the stop-counter read clears it; in timer mode it
// toggles with the square wave.
TEST_F(Duart, OutputBitThreeFollowsTheCounterOnlyForItsCode) {
    for (uint8_t code = 0; code < 4; code++) {
        for (bool timer_mode : {false, true}) {
            SCOPED_TRACE(std::to_string(code) + (timer_mode ? " in timer mode" : " in counter mode"));
            SetUp();
            write(reg_ip_opcr, uint8_t(code << 2));
            set_preset(10);
            const int64_t period = mv::time_from_cycles(10, 250000).attoseconds;
            const bool routed = code == 1;
            write(reg_ipcr_acr, timer_mode ? 0x70 : 0x30);  // clock / 16
            const mv::emu_time_t t0 = now();
            if (!timer_mode) read(reg_start_set);
            run_until(plus(t0, period));
            EXPECT_EQ(m->duart.opr & 0x08, routed ? 0x08 : 0) << "after the first event";
            if (timer_mode) {
                run_until(plus(t0, 2 * period));
                EXPECT_EQ(m->duart.opr & 0x08, 0) << "after the second event";
            } else {
                read(reg_stop_reset);
                EXPECT_EQ(m->duart.opr & 0x08, 0) << "after the stop";
            }
        }
    }
}

}  // namespace
