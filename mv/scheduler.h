// The scheduler: base time, timers in expiry order and the devices it runs in
// sub-slices. Every ordering decision of the board's timing is made here.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "mv/emu_time.h"

namespace mv {

struct exec_iface;
struct scheduler;

using timer_callback = void (*)(void* user_data, int32_t param);

struct sched_timer {
    mv::scheduler* scheduler = nullptr;
    sched_timer* next = nullptr;
    sched_timer* prev = nullptr;
    timer_callback callback = nullptr;
    void* user_data = nullptr;
    int32_t param = 0;
    uint8_t enabled = 0;
    uint8_t temporary = 0;
    uint8_t listed = 0;  // 1 while in the active list
    emu_time_t period = emu_time_t::never;
    emu_time_t start{};
    emu_time_t expire = emu_time_t::never;
    int32_t id = 0;

    // Arms the timer to fire after `delay`, then every `period` (zero or never: one-shot).
    void adjust(const emu_time_t& delay, int32_t param = 0, const emu_time_t& period = emu_time_t::never);
    // Returns the previous state.
    bool enable(bool on);
    emu_time_t remaining() const;
};

struct scheduler {
    static constexpr int64_t default_quantum = attoseconds_per_second / 60;

    emu_time_t base_time{};
    sched_timer* active_timers = nullptr;
    sched_timer* inactive_timers = nullptr;
    sched_timer* firing_timer = nullptr;
    uint8_t firing_rearmed = 0;
    uint8_t suspend_changes_pending = 1;
    exec_iface* execute_list = nullptr;
    exec_iface* executing = nullptr;
    std::vector<exec_iface*> devices;
    int64_t quantum = 0;
    std::vector<sched_timer*> free_timers;

    scheduler() = default;
    scheduler(const scheduler&) = delete;
    scheduler& operator=(const scheduler&) = delete;

    // Back to a new scheduler: time zero, no devices, every timer destroyed.
    void clear();

    emu_time_t now() const;
    sched_timer* timer_alloc(timer_callback cb, void* user_data, int32_t id);
    void timer_set(timer_callback cb, void* user_data, int32_t param, int32_t id);
    void timeslice();
    void abort_timeslice();
    void rebuild_execute_list();

    void timer_insert(sched_timer* t);
    void timer_unlink(sched_timer* t);
    void apply_suspend_changes();
    void execute_timers();

    // Every timer this scheduler made, retired ones included, in creation order.
    const std::vector<std::unique_ptr<sched_timer>>& owned_timers() const { return owned; }
    // A fresh anonymous timer (used by the state loader to re-create pending ones).
    sched_timer* new_timer();

private:
    std::vector<std::unique_ptr<sched_timer>> owned;
};

}  // namespace mv
