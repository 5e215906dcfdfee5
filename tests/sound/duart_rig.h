// A started board without a ROM set, its DUART reached the way the sound CPU reaches
// it (the sound map, low byte lane), and emulated time advanced on the board's own
// scheduler to exact instants.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "board/w5_machine.h"

namespace duart_test {

constexpr uint32_t duart_base = 0x280000;
constexpr uint16_t low_lane = 0x00FF;

// Channel registers: channel A at 0-3, channel B at 8-11.
enum : uint32_t { reg_mr = 0, reg_sr_csr = 1, reg_cr = 2, reg_data = 3 };
constexpr uint32_t channel_reg(int channel, uint32_t reg) { return uint32_t(channel) * 8 + reg; }
// The device's own registers, by what a read and a write reach.
enum : uint32_t {
    reg_ipcr_acr = 4,
    reg_isr_imr = 5,
    reg_ctu = 6,
    reg_ctl = 7,
    reg_ivr = 12,
    reg_ip_opcr = 13,
    reg_start_set = 14,
    reg_stop_reset = 15,
};

inline mv::emu_time_t at(int64_t attoseconds) { return mv::time_from_attoseconds(attoseconds); }
inline mv::emu_time_t plus(const mv::emu_time_t& t, int64_t attoseconds) {
    return attoseconds < 0 ? mv::time_sub(t, at(-attoseconds)) : mv::time_add(t, at(attoseconds));
}

class DuartRig : public ::testing::Test {
protected:
    void SetUp() override {
        m = std::make_unique<w5_machine>();
        m->start();
    }

    void write(uint32_t reg, uint8_t value) { m->sound_write(duart_base + 2 * reg, value, low_lane); }
    uint8_t read(uint32_t reg) { return uint8_t(m->sound_read(duart_base + 2 * reg, low_lane)); }
    // The sound CPU's level-6 acknowledge cycle.
    uint8_t acknowledge() { return uint8_t(m->sound_read(0x01FFFFFC, low_lane)); }

    mv::emu_time_t now() const { return m->scheduler.now(); }

    // Runs the board until emulated time `t`: every event due at or before `t` has
    // happened, none after it.
    void run_until(const mv::emu_time_t& t) {
        ASSERT_TRUE(now() <= t);
        bool reached = false;
        // A fresh probe each time: a state load rebuilds the scheduler's lists from
        // the board's own timers only.
        mv::sched_timer* probe = m->scheduler.timer_alloc(
            [](void* user, int32_t) { *static_cast<bool*>(user) = true; }, &reached, 99);
        probe->adjust(mv::time_sub(t, now()));
        for (int guard = 0; !reached && guard < 100000000; guard++) m->scheduler.timeslice();
        ASSERT_TRUE(reached);
        ASSERT_EQ(m->scheduler.base_time, t);
    }
    void run_for(int64_t attoseconds) { run_until(plus(now(), attoseconds)); }

    // Channel set-up: mode registers through command 1, clock select, enables.
    void setup_channel(int channel, uint8_t mr1, uint8_t mr2, uint8_t csr) {
        write(channel_reg(channel, reg_cr), 0x10);
        write(channel_reg(channel, reg_mr), mr1);
        write(channel_reg(channel, reg_mr), mr2);
        write(channel_reg(channel, reg_sr_csr), csr);
        write(channel_reg(channel, reg_cr), 0x05);  // receiver and transmitter on
    }

    duart_channel& channel(int n) { return n ? m->duart.channel_b : m->duart.channel_a; }

    std::unique_ptr<w5_machine> m;
};

}  // namespace duart_test

namespace mv {
inline void PrintTo(const emu_time_t& t, std::ostream* os) { *os << "(" << t.seconds << " s, " << t.attoseconds << " as)"; }
}  // namespace mv
