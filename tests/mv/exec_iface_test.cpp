/*
 * Checks how a device's execution record handles its clock, its input lines and its suspension
 * under the scheduler. A line change is queued first and reaches the device only when a flush
 * timer fires, so most fixture tests set lines, call settle() to let emulated time pass, and then
 * look at what the fake device recorded. The reset line takes a path of its own: it suspends the
 * record and later resets it instead of calling the device's line hook.
 */
#include <gtest/gtest.h>

#include "fake_device.h"
#include "mv/exec_iface.h"

using namespace mv;

namespace {

struct line_fixture : ::testing::Test {
    scheduler s;
    fake_device dev;
    sched_timer* far = nullptr;
    void SetUp() override {
        s.quantum = scheduler::default_quantum;
        dev.attach(s, "audiocpu", 15238090);
        far = s.timer_alloc(nullptr, nullptr, 9);
        // Due a full second ahead, far beyond the microseconds the tests run.
        far->adjust(emu_time_t{1, 0});
    }
    // Fires whatever is due now (the flush timers) without running far ahead.
    void settle() {
        // The timer only marks a point 1 us ahead. Its expiry is copied before the loop, so the
        // goal stays fixed once the timer has fired. The tests that count timers compare their
        // counts before calling this.
        sched_timer* t = s.timer_alloc(nullptr, nullptr, 98);
        t->adjust(time_from_attoseconds(1000000000000LL));  // 1 us
        emu_time_t until = t->expire;
        while (s.base_time < until) s.timeslice();
    }
};

}  // namespace

// The divisor is the attoseconds per cycle shifted right until it fits in 31 bits. At 16 MHz,
// 62,500,000,000 >> 4 is 3,906,250,000, still too large, and >> 5 gives 1,953,125,000; the slower
// 10 MHz clock needs a shift of 6.
TEST(ExecIface, AttachDerivesCycleFactors) {
    struct Case { uint32_t clock; int64_t per; uint8_t shift; uint32_t divisor; };
    const Case cases[] = {
        {16000000, 62500000000, 5, 1953125000},
        {15238090, 65625022558, 5, 2050781954},
        {10000000, 100000000000, 6, 1562500000},
    };
    for (const Case& c : cases) {
        scheduler s;
        exec_iface r;
        r.attach(&s, "x", c.clock);
        EXPECT_EQ(r.attoseconds_per_cycle, c.per);
        EXPECT_EQ(r.divshift, c.shift);
        EXPECT_EQ(r.divisor, c.divisor);
        // A freshly attached record is held in reset.
        EXPECT_EQ(r.suspend_flags, suspend_reset);
        EXPECT_EQ(r.lines[34].line, 34);
        ASSERT_EQ(s.devices.size(), 1u);
    }
}

TEST_F(line_fixture, TwoEventsShareOneFlushTimerAndApplyInOrder) {
    const size_t timers = s.owned_timers().size();
    dev.rec.set_input_line(6, line_assert);
    dev.rec.set_input_line(6, line_clear);
    EXPECT_EQ(s.owned_timers().size(), timers + 1);
    EXPECT_TRUE(dev.line_changes.empty());  // deferred to the timer
    settle();
    ASSERT_EQ(dev.line_changes.size(), 2u);
    EXPECT_EQ(dev.line_changes[0], std::make_pair(6, 1));
    EXPECT_EQ(dev.line_changes[1], std::make_pair(6, 0));
    EXPECT_EQ(dev.rec.lines[6].queue_count, 0);
}

TEST_F(line_fixture, HeldLineStaysUntilAcknowledged) {
    dev.rec.set_input_line(2, line_hold);
    settle();
    // Holding a line that is already held calls the device's hook again, hence two entries before
    // the acknowledge. A hold reaches the device as 1, like an assert.
    dev.rec.set_input_line(2, line_hold);
    settle();
    ASSERT_EQ(dev.line_changes.size(), 2u);
    EXPECT_EQ(dev.line_changes[1], std::make_pair(2, 1));
    EXPECT_EQ(dev.rec.irq_acknowledge(2), 0);
    EXPECT_EQ(dev.rec.irq_acknowledge(2), 0);  // second acknowledge changes nothing
    ASSERT_EQ(dev.line_changes.size(), 3u);
    EXPECT_EQ(dev.line_changes[2], std::make_pair(2, 0));
    EXPECT_EQ(dev.rec.lines[2].state, line_clear);
    // An asserted line stays asserted through an acknowledge.
    dev.rec.set_input_line(3, line_assert);
    settle();
    dev.rec.irq_acknowledge(3);
    EXPECT_EQ(dev.rec.lines[3].state, line_assert);
}

TEST_F(line_fixture, ReleasingResetWithoutPendingResetOnlyRecordsTheState) {
    settle();  // the start-up reset reason is put out of force
    // A marker: a reset would set the count to 0. It is checked for nonzero, not for 77, because
    // cycles may be added while time passes.
    dev.rec.total_cycles = 77;
    dev.rec.set_input_line(line_reset, line_clear);
    settle();
    EXPECT_EQ(dev.resets, 0);
    EXPECT_EQ(dev.rec.lines[line_reset].state, line_clear);
    EXPECT_NE(dev.rec.total_cycles, 0);
}

TEST_F(line_fixture, ResetLineSuspendsThenReleaseResetsTheRecord) {
    dev.rec.set_input_line(line_reset, line_assert);
    settle();
    EXPECT_TRUE(dev.rec.pending_suspend_flags & suspend_reset);
    const int64_t before = dev.instructions;
    // Another marker, which must be back at 0 once the release has reset the record.
    dev.rec.lines[5].current_vector = 9;
    settle();
    settle();
    EXPECT_EQ(dev.instructions, before);  // held in reset: credited, not run
    const emu_time_t held_until = dev.rec.local_base_time;
    EXPECT_GT(held_until, emu_time_t{});
    dev.rec.set_input_line(line_reset, line_hold);  // hold releases too
    settle();
    EXPECT_EQ(dev.resets, 1);
    EXPECT_EQ(dev.rec.lines[5].current_vector, 0);
    EXPECT_FALSE(dev.rec.pending_suspend_flags & suspend_reset);
    settle();
    EXPECT_GT(dev.instructions, before);  // runs again from the current time
    EXPECT_TRUE(dev.line_changes.empty());  // line 33 never reaches the set-line hook
}

TEST_F(line_fixture, ThirtyThirdEventFlushesTheFirstThirtyTwoAtOnce) {
    for (int i = 0; i < 32; i++) dev.rec.set_input_line(4, i & 1 ? line_clear : line_assert);
    EXPECT_TRUE(dev.line_changes.empty());
    // Counted with the first queue's flush timer already there, so the one extra below is the
    // second queue's.
    const size_t timers = s.owned_timers().size();
    // The queue holds 32 events. The next one delivers them within this very call, ahead of the
    // timer, and then starts a new queue, so nothing is lost or reordered.
    dev.rec.set_input_line(4, line_assert);
    EXPECT_EQ(dev.line_changes.size(), 32u);
    EXPECT_EQ(dev.rec.lines[4].queue_count, 1);
    EXPECT_EQ(s.owned_timers().size(), timers + 1);  // a new flush timer for the new queue
    settle();
    EXPECT_EQ(dev.line_changes.size(), 33u);
    EXPECT_EQ(dev.line_changes.back(), std::make_pair(4, 1));
}

TEST_F(line_fixture, LocalTimeOfAnIdleRecordIgnoresItsCounter) {
    dev.rec.local_base_time = {0, 12345};
    // Leftover counts like these would shift the time if they were used, but they mean something
    // only while the record is executing.
    dev.counter = -50;
    dev.rec.cycles_running = 1000;
    EXPECT_EQ(dev.rec.local_time(), (emu_time_t{0, 12345}));
    EXPECT_FALSE(dev.rec.executing());
}

TEST(ExecIface, ResetOfDisabledRecordSuspendsWithEat) {
    scheduler s;
    exec_iface r;
    r.attach(&s, "esp", 10000000);
    r.disabled = 1;
    r.total_cycles = 5;
    r.reset();
    EXPECT_EQ(r.total_cycles, 0);
    // Compared whole, not by bit: the reset reason must be gone and only the disable reason left.
    // Eating cycles lets the record's time go on without running it.
    EXPECT_EQ(r.pending_suspend_flags, suspend_disable);
    EXPECT_EQ(r.pending_eat_cycles, 1);
}
