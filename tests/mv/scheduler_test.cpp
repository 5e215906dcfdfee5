#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_device.h"
#include "mv/exec_iface.h"
#include "mv/scheduler.h"

using namespace mv;

namespace {

struct fire_log {
    scheduler* s = nullptr;
    std::vector<std::pair<int, emu_time_t>> fired;  // (param, base time when fired)
};

void record_fire(void* user, int32_t param) {
    auto* log = static_cast<fire_log*>(user);
    log->fired.emplace_back(param, log->s->now());
}

emu_time_t us(int64_t micro) { return time_from_attoseconds(micro * 1000000000000LL); }

// A timer that keeps the slices short so tests can step time without devices.
struct sched_fixture : ::testing::Test {
    scheduler s;
    fire_log log;
    void SetUp() override {
        log.s = &s;
        s.quantum = scheduler::default_quantum;
    }
    // Runs time slices until `t` has been reached.
    void run_until(emu_time_t t) {
        sched_timer* stop = s.timer_alloc(nullptr, nullptr, 99);
        stop->adjust(time_sub(t, s.now()));
        while (s.base_time < t) s.timeslice();
    }
};

}  // namespace

TEST_F(sched_fixture, EqualExpiriesFireInArmingOrder) {
    sched_timer* a = s.timer_alloc(record_fire, &log, 1);
    sched_timer* b = s.timer_alloc(record_fire, &log, 2);
    sched_timer* c = s.timer_alloc(record_fire, &log, 3);
    b->adjust(us(10), 2);
    a->adjust(us(10), 1);
    c->adjust(us(5), 3);
    c->adjust(us(10), 3);  // re-armed to the others' expiry: goes behind them
    run_until(us(20));
    ASSERT_EQ(log.fired.size(), 3u);
    EXPECT_EQ(log.fired[0].first, 2);
    EXPECT_EQ(log.fired[1].first, 1);
    EXPECT_EQ(log.fired[2].first, 3);
    for (auto& f : log.fired) EXPECT_EQ(f.second, us(10));
}

TEST_F(sched_fixture, DelaysNegativeNeverAndRemaining) {
    sched_timer* t = s.timer_alloc(record_fire, &log, 1);
    EXPECT_TRUE(t->remaining().is_never());
    t->adjust(emu_time_t{-1, 0});
    EXPECT_EQ(t->expire, s.now());
    EXPECT_TRUE(t->listed);
    EXPECT_TRUE(t->remaining().is_zero());
    t->adjust(emu_time_t::never);
    EXPECT_FALSE(t->listed);
    EXPECT_TRUE(t->remaining().is_never());
    t->adjust(us(7));
    EXPECT_EQ(t->remaining(), us(7));
}

TEST_F(sched_fixture, PeriodicTimerKeepsWholePeriods) {
    sched_timer* late = s.timer_alloc(record_fire, &log, 0);
    sched_timer* t = s.timer_alloc(record_fire, &log, 7);
    late->adjust(us(20000), 0);              // same expiry, armed first: fires first
    t->adjust(us(20000), 7, us(20000));
    run_until(us(65000));
    std::vector<emu_time_t> periodic;
    for (auto& f : log.fired)
        if (f.first == 7) periodic.push_back(f.second);
    ASSERT_EQ(periodic.size(), 3u);
    EXPECT_EQ(periodic[0], us(20000));
    EXPECT_EQ(periodic[1], us(40000));
    EXPECT_EQ(periodic[2], us(60000));
    EXPECT_EQ(t->expire, us(80000));
}

TEST_F(sched_fixture, FiredOneShotEndsUnarmedAndCallbackRearmWins) {
    // A zero period is a one-shot too: it must not stay armed at its old expiry.
    sched_timer* zero = s.timer_alloc(record_fire, &log, 1);
    zero->adjust(us(3), 1, emu_time_t{});
    struct rearm { sched_timer* t; int left; };
    static rearm r;
    sched_timer* self = s.timer_alloc(
        [](void* p, int32_t) {
            auto* rr = static_cast<rearm*>(p);
            if (rr->left-- > 0) rr->t->adjust(time_from_attoseconds(1000000000000LL), 5);
        },
        &r, 2);
    r = {self, 2};
    self->adjust(us(1));
    run_until(us(10));
    EXPECT_FALSE(zero->listed);
    EXPECT_FALSE(zero->enabled);
    EXPECT_TRUE(zero->expire.is_never());
    EXPECT_EQ(zero->start, us(3));
    // Re-armed twice from its own callback (at 1 us and 2 us), then left to end.
    EXPECT_EQ(self->start, us(3));
    EXPECT_TRUE(self->expire.is_never());
    EXPECT_EQ(self->param, 5);
    ASSERT_EQ(log.fired.size(), 1u);
}

TEST_F(sched_fixture, DisableAndEnableKeepExpiryOrder) {
    sched_timer* a = s.timer_alloc(record_fire, &log, 1);
    sched_timer* b = s.timer_alloc(record_fire, &log, 2);
    a->adjust(us(5), 1);
    b->adjust(us(8), 2);
    EXPECT_TRUE(a->enable(false));
    EXPECT_EQ(s.active_timers, b);
    EXPECT_FALSE(a->enable(true));
    EXPECT_EQ(s.active_timers, a);
    EXPECT_TRUE(a->enable(true));  // already enabled: nothing changes
    EXPECT_EQ(s.active_timers, a);
    EXPECT_EQ(a->next, b);
    run_until(us(10));
    ASSERT_EQ(log.fired.size(), 2u);
    EXPECT_EQ(log.fired[0].first, 1);
}

TEST_F(sched_fixture, AnonymousTimersAreRecycledLastRetiredFirst) {
    s.timer_set(record_fire, &log, 1, 1);
    s.timer_set(record_fire, &log, 2, 1);
    s.timer_set(record_fire, &log, 3, 1);
    run_until(us(1));
    ASSERT_EQ(log.fired.size(), 3u);
    EXPECT_EQ(log.fired[0].first, 1);
    EXPECT_EQ(log.fired[2].first, 3);
    ASSERT_EQ(s.free_timers.size(), 3u);
    sched_timer* last = s.free_timers.back();
    EXPECT_EQ(last->callback, nullptr);
    const size_t owned = s.owned_timers().size();
    s.timer_set(record_fire, &log, 4, 1);
    EXPECT_EQ(s.owned_timers().size(), owned);  // nothing allocated
    EXPECT_EQ(s.free_timers.size(), 2u);
    EXPECT_TRUE(last->temporary);
    EXPECT_EQ(last->param, 4);
}

TEST(Scheduler, WorkedExampleOfTheBoardsFirstSamples) {
    scheduler s;
    s.quantum = scheduler::default_quantum;
    fake_device main, sound, esp;
    main.attach(s, "maincpu", 16000000);
    sound.attach(s, "audiocpu", 15238090);
    esp.attach(s, "esp", 10000000);
    main.rec.run_hook = [](void* p) { static_cast<fake_device*>(p)->counter = 0; };  // uses its whole budget
    for (fake_device* d : {&main, &sound, &esp}) d->rec.suspend_flags = d->rec.pending_suspend_flags = 0;
    sound.rec.suspend_flags = sound.rec.pending_suspend_flags = suspend_reset;
    sound.rec.eat_cycles = sound.rec.pending_eat_cycles = 1;
    esp.rec.suspend_flags = esp.rec.pending_suspend_flags = suspend_disable;
    esp.rec.eat_cycles = esp.rec.pending_eat_cycles = 1;
    s.rebuild_execute_list();
    s.suspend_changes_pending = 0;
    s.base_time = {0, 1};

    struct seen_t { emu_time_t base, m, a, e; int64_t mc, ac, ec; bool fired = false; } seen;
    struct ctx_t { scheduler* s; fake_device *m, *a, *e; seen_t* seen; } ctx{&s, &main, &sound, &esp, &seen};
    sched_timer* t = s.timer_alloc(
        [](void* p, int32_t) {
            auto* c = static_cast<ctx_t*>(p);
            *c->seen = {c->s->base_time, c->m->rec.local_base_time, c->a->rec.local_base_time,
                        c->e->rec.local_base_time, c->m->rec.total_cycles, c->a->rec.total_cycles,
                        c->e->rec.total_cycles, true};
        },
        &ctx, 6);
    t->adjust(time_from_attoseconds(33601021471053LL));
    s.timeslice();

    ASSERT_TRUE(seen.fired);
    EXPECT_EQ(seen.base, time_from_attoseconds(33601021471054LL));
    // First sub-slice: 537 main cycles, 511 credited to the sound CPU, 335 to the esp;
    // second: one more cycle each for the sound CPU and the esp; third: nobody moves.
    EXPECT_EQ(seen.mc, 537);
    EXPECT_EQ(seen.m, time_from_attoseconds(33562500000000LL));
    EXPECT_EQ(seen.ac, 512);
    EXPECT_EQ(seen.a, time_from_attoseconds(33534386527138LL + 65625022558LL));
    EXPECT_EQ(seen.ec, 336);
    EXPECT_EQ(seen.e, time_from_attoseconds(33600000000000LL));
}

TEST(Scheduler, TimerArmedInsideASliceEndsItAndOthersCatchUp) {
    scheduler s;
    s.quantum = scheduler::default_quantum;
    fake_device a, b;
    a.attach(s, "a", 16000000);
    b.attach(s, "b", 15238090);
    sched_timer* far = s.timer_alloc(nullptr, nullptr, 1);
    far->adjust(us(1000));
    static emu_time_t armed_at, fired_at, b_time_at_fire;
    static sched_timer* line_timer;
    struct ctx_t { scheduler* s; fake_device* b; } ctx{&s, &b};
    line_timer = s.timer_alloc(
        [](void* p, int32_t) {
            auto* c = static_cast<ctx_t*>(p);
            fired_at = c->s->now();
            b_time_at_fire = c->b->rec.local_base_time;
        },
        &ctx, 2);
    a.on_instruction = [&s](fake_device& d) {
        if (d.instructions == 100) {
            armed_at = s.now();
            line_timer->adjust(emu_time_t{});  // becomes the first timer: the slice ends
        }
    };
    b.step = 1;  // whole cycles, so b can stop exactly short of the target
    while (fired_at.is_zero() && s.base_time < us(1000)) s.timeslice();
    EXPECT_EQ(armed_at, time_from_cycles(400, 16000000));
    EXPECT_EQ(a.instructions, 101);  // stopped right after the arming instruction
    EXPECT_EQ(a.rec.local_base_time, time_from_cycles(404, 16000000));
    // b catches up to where a stopped, in whole cycles, and the timer fires there,
    // before anyone runs beyond that point.
    EXPECT_LE(b_time_at_fire, a.rec.local_base_time);
    EXPECT_GT(time_add(b_time_at_fire, time_from_cycles(1, 15238090)), a.rec.local_base_time);
    EXPECT_EQ(fired_at, b_time_at_fire);
    EXPECT_GE(fired_at, armed_at);
    EXPECT_EQ(a.run_calls, 1);
}

TEST(Scheduler, SuspendedDeviceAdvancesOnlyWhenEatingCycles) {
    scheduler s;
    s.quantum = scheduler::default_quantum;
    fake_device run, held, eats;
    run.attach(s, "run", 1000000);
    held.attach(s, "held", 1000000);
    eats.attach(s, "eats", 1000000);
    held.rec.suspend(0x01, false);
    eats.rec.suspend(0x01, true);
    run.rec.pending_suspend_flags = 0;
    sched_timer* t = s.timer_alloc(nullptr, nullptr, 1);
    t->adjust(us(100));
    while (s.base_time < us(100)) s.timeslice();
    EXPECT_EQ(held.run_calls, 0);
    EXPECT_TRUE(held.rec.local_base_time.is_zero());
    EXPECT_EQ(eats.run_calls, 0);
    EXPECT_EQ(eats.rec.local_base_time, us(100));
    EXPECT_EQ(eats.rec.total_cycles, 100);
    EXPECT_EQ(run.rec.total_cycles, 100);
    EXPECT_EQ(run.rec.local_base_time, eats.rec.local_base_time);
}

// The one-sub-slice reason keeps a device out of the next sub-slice only: it runs
// from the one after, and catches up with the others.
TEST(Scheduler, OneSubSliceSuspendLastsOneSubSlice) {
    scheduler s;
    s.quantum = 10 * 1000000000000LL;  // 10 us: ten sub-slices to the timer
    fake_device d;
    d.attach(s, "d", 1000000);
    d.rec.suspend(suspend_one_slice, false);
    sched_timer* t = s.timer_alloc(nullptr, nullptr, 1);
    t->adjust(us(100));
    while (s.base_time < us(100)) s.timeslice();
    EXPECT_EQ(d.rec.pending_suspend_flags, 0u);
    EXPECT_EQ(d.rec.suspend_flags, 0u);
    EXPECT_GE(d.run_calls, 1);
    EXPECT_EQ(d.rec.total_cycles, 100);
    EXPECT_EQ(d.rec.local_base_time, us(100));
}

// A device a little short of a whole second runs on across it: its distance to a
// target in the next second is the exact one.
TEST(Scheduler, ABudgetRunsAcrossASecondBoundary) {
    scheduler s;
    s.quantum = scheduler::default_quantum;
    fake_device d;
    d.attach(s, "d", 1000000);
    const emu_time_t start{0, attoseconds_per_second - 40 * 1000000000000LL};  // 40 us before 1 s
    s.base_time = start;
    d.rec.local_base_time = start;
    sched_timer* t = s.timer_alloc(nullptr, nullptr, 1);
    t->adjust(us(100));
    const emu_time_t end{1, 60 * 1000000000000LL};
    ASSERT_EQ(t->expire, end);
    while (s.base_time < end) s.timeslice();
    EXPECT_EQ(d.rec.total_cycles, 100);
    EXPECT_EQ(d.rec.local_base_time, end);
}
