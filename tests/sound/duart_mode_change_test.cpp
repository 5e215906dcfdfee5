// The counter/timer across an ACR write that changes its mode bits, in a
// machine loaded from a state taken while the timer ran: leaving timer mode
// (bit 6) for counter mode stops the counter, so that it neither ends nor
// raises anything until the program starts it again; a write that keeps timer
// mode (another clock, other enables) or counter mode leaves it running.
#include <string>
#include <vector>

#include "duart_rig.h"

using namespace duart_test;

namespace {

constexpr uint16_t preset = 0x10;

struct mode_change {
    const char* what;
    uint8_t acr_before, acr_after;
    bool runs_on;
};

void PrintTo(const mode_change& c, std::ostream* os) { *os << c.what; }

class DuartModeChange : public DuartRig, public ::testing::WithParamInterface<mode_change> {
protected:
    bool counter_ready() { return (read(reg_isr_imr) & isr_counter_ready) != 0; }
    // Attoseconds per count of the counter's clock under an ACR.
    int64_t count_period(uint8_t acr) const {
        const uint32_t clock = ((acr >> 4) & 3) == 3 ? m->duart.clock / 16 : m->duart.clock;
        return int64_t(1000000000000000000 / clock) + 1;
    }
    uint16_t counter_value() { return uint16_t(read(reg_ctu) << 8 | read(reg_ctl)); }
    // The counter started in the ACR's mode with the counter-ready interrupt
    // unmasked and OP3 its output, saved halfway through its first count, and
    // loaded into a machine of its own.
    void load_running(uint8_t acr) {
        write(reg_ctu, uint8_t(preset >> 8));
        write(reg_ctl, uint8_t(preset));
        write(reg_isr_imr, isr_counter_ready);
        write(reg_ip_opcr, 0x04);
        write(reg_ipcr_acr, acr);
        read(reg_start_set);
        run_for(preset / 2 * count_period(acr));
        std::vector<uint8_t> blob;
        m->save_state(blob);
        SetUp();
        char err[200] = {};
        ASSERT_TRUE(m->load_state(blob.data(), blob.size(), err, sizeof err)) << err;
        ASSERT_EQ(m->duart.acr, acr);
    }
};

TEST_P(DuartModeChange, LeavingTimerModeStopsTheCounter) {
    const mode_change& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(load_running(c.acr_before));
    const uint16_t counted = counter_value();
    ASSERT_GT(counted, 0) << "the count was under way when the state was taken";
    ASSERT_LT(counted, preset) << "the count was under way when the state was taken";
    ASSERT_FALSE(counter_ready()) << "and had not ended";
    const uint8_t op3 = m->duart.opr & 0x08;
    write(reg_ipcr_acr, c.acr_after);
    // Longer than the counter's whole length on the slower clock.
    run_for(0x10001 * count_period(0x30));
    if (c.runs_on) {
        EXPECT_TRUE(counter_ready()) << "the counter ran on";
        return;
    }
    EXPECT_FALSE(counter_ready()) << "the counter stopped: it never ended";
    EXPECT_EQ(m->duart.irq_output, 0) << "and raised nothing";
    EXPECT_EQ(m->duart.opr & 0x08, op3) << "nor moved OP3";
    // The start command starts it again, from the preset on the counter mode's clock.
    read(reg_start_set);
    const mv::emu_time_t started = now();
    run_until(plus(started, (preset - 1) * count_period(c.acr_after)));
    EXPECT_FALSE(counter_ready()) << "before the preset's count";
    run_until(plus(started, (preset + 1) * count_period(c.acr_after)));
    EXPECT_TRUE(counter_ready()) << "at the preset's count";
    EXPECT_EQ(m->duart.opr & 0x08, 0x08) << "OP3 set by the count's end";
}

INSTANTIATE_TEST_SUITE_P(
    ModeBits, DuartModeChange,
    ::testing::Values(mode_change{"timer mode on the clock, to counter mode on the clock", 0x60, 0x00, false},
                      mode_change{"timer mode on the clock / 16, to counter mode on it", 0x70, 0x30, false},
                      mode_change{"timer mode on the clock, to counter mode on the clock / 16", 0x60, 0x30, false},
                      mode_change{"timer mode, to counter mode with input-change enables", 0x60, 0x0F, false},
                      mode_change{"timer mode kept, another clock", 0x60, 0x70, true},
                      mode_change{"timer mode kept, input-change enables added", 0x70, 0x7F, true},
                      mode_change{"counter mode kept, another clock", 0x30, 0x00, true}));

}  // namespace
