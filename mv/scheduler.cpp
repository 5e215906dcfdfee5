/*
 * Advances emulated time from one timer expiry to the next: timeslice gives devices cycles in
 * steps of at most one quantum, moves base_time to the point reached and then fires the timers
 * that are due. Timers sit in two linked lists, an active one in expiry order and an inactive one
 * for disabled or never-expiring timers. Arming a timer that becomes the earliest cuts the running
 * device short, so the step ends near that moment. Suspensions wait in pending flags until the
 * next step begins.
 */
#include "mv/scheduler.h"

#include "mv/exec_iface.h"

namespace mv {

// Leaves quantum at 0, not default_quantum, so it must be set before timeslice: with 0 the target
// equals base_time and the loop cannot advance. Timer pointers kept elsewhere dangle afterwards.
void scheduler::clear() {
    base_time = emu_time_t{};
    active_timers = inactive_timers = firing_timer = nullptr;
    firing_rearmed = 0;
    suspend_changes_pending = 1;
    execute_list = executing = nullptr;
    devices.clear();
    quantum = 0;
    free_timers.clear();
    owned.clear();
}

// Inside a device's run the time comes from that device, so a timer it arms counts from where it
// has got to, not from the start of the step.
emu_time_t scheduler::now() const {
    return executing ? executing->current_time() : base_time;
}

sched_timer* scheduler::new_timer() {
    owned.push_back(std::make_unique<sched_timer>());
    return owned.back().get();
}

// The expiry is still never here, so the timer lands in the inactive list until adjust arms it.
sched_timer* scheduler::timer_alloc(timer_callback cb, void* user_data, int32_t id) {
    sched_timer* t = new_timer();
    t->scheduler = this;
    t->callback = cb;
    t->user_data = user_data;
    t->id = id;
    t->start = now();
    timer_insert(t);
    return t;
}

// One-shot due at the current time. The timer is recycled through free_timers after firing, so no
// pointer to it is returned.
void scheduler::timer_set(timer_callback cb, void* user_data, int32_t param, int32_t id) {
    sched_timer* t;
    if (!free_timers.empty()) {
        t = free_timers.back();
        free_timers.pop_back();
    } else {
        t = new_timer();
    }
    *t = sched_timer{};
    t->scheduler = this;
    t->callback = cb;
    t->user_data = user_data;
    t->param = param;
    t->id = id;
    t->temporary = 1;
    t->period = emu_time_t::never;
    const emu_time_t n = now();
    t->start = t->expire = n;
    t->enabled = n.is_never() ? 0 : 1;
    timer_insert(t);
    if (executing && active_timers == t) abort_timeslice();
}

void scheduler::timer_insert(sched_timer* t) {
    if (t->expire.is_never() || !t->enabled) {
        t->listed = 0;
        t->prev = nullptr;
        t->next = inactive_timers;
        if (inactive_timers) inactive_timers->prev = t;
        inactive_timers = t;
        return;
    }
    t->listed = 1;
    sched_timer* prev = nullptr;
    sched_timer* cur = active_timers;
    // Equal expiries go after those already listed, so timers due together fire in the order they
    // were inserted.
    while (cur && !(t->expire < cur->expire)) {
        prev = cur;
        cur = cur->next;
    }
    t->prev = prev;
    t->next = cur;
    if (cur) cur->prev = t;
    if (prev) prev->next = t;
    else active_timers = t;
}

// Serves both lists: a timer without prev is matched against each head. It must run before expire
// or enabled decide a new place in timer_insert.
void scheduler::timer_unlink(sched_timer* t) {
    if (t->prev) t->prev->next = t->next;
    else if (active_timers == t) active_timers = t->next;
    else if (inactive_timers == t) inactive_timers = t->next;
    if (t->next) t->next->prev = t->prev;
    t->next = t->prev = nullptr;
}

// Zeroing the counter makes the device stop, and cycles_stolen records what it did not run. Given
// 1000 cycles with 400 left, stolen becomes 400 and timeslice computes 1000 - 0 - 400 = 600 run.
void scheduler::abort_timeslice() {
    if (!executing || !executing->icount) return;
    const int32_t n = *executing->icount;
    executing->cycles_running -= n;
    executing->cycles_stolen += n;
    *executing->icount = 0;
}

// Running devices come first, then suspended ones, each group in devices order: A, B (suspended),
// C gives A, C, B.
void scheduler::rebuild_execute_list() {
    exec_iface* head = nullptr;
    exec_iface** tail = &head;
    for (int pass = 0; pass < 2; pass++) {
        for (exec_iface* r : devices) {
            if ((r->suspend_flags == 0) == (pass == 0)) {
                *tail = r;
                tail = &r->next;
            }
        }
    }
    *tail = nullptr;
    execute_list = head;
}

void scheduler::apply_suspend_changes() {
    uint32_t changed = 0;
    for (exec_iface* r = execute_list; r; r = r->next) {
        changed |= r->suspend_flags ^ r->pending_suspend_flags;
        r->suspend_flags = r->pending_suspend_flags;
        // A one-slice suspension drops out of the pending flags as it takes effect, so the next
        // call lifts it. That is why any change leaves suspend_changes_pending at 1.
        r->pending_suspend_flags &= ~uint32_t(suspend_one_slice);
        r->eat_cycles = r->pending_eat_cycles;
    }
    if (changed) {
        rebuild_execute_list();
        suspend_changes_pending = 1;
    } else {
        suspend_changes_pending = 0;
    }
}

void scheduler::execute_timers() {
    while (active_timers && active_timers->expire <= base_time) {
        sched_timer* t = active_timers;
        const bool was_enabled = t->enabled;
        const bool one_shot = t->period.is_zero() || t->period.is_never();
        if (one_shot) t->enabled = 0;
        firing_rearmed = 0;
        firing_timer = t;
        if (was_enabled && t->callback) {
            t->callback(t->user_data, t->param);
            // adjust has already moved the timer to its new place; going on would unlink it and
            // overwrite the new expiry.
            if (firing_rearmed) continue;  // the callback's own arming placed it
        }
        timer_unlink(t);
        if (t->temporary) {
            t->callback = nullptr;
            free_timers.push_back(t);
            continue;
        }
        t->start = t->expire;
        // A fired one-shot ends unarmed; a periodic timer keeps whole periods from its first expiry.
        t->expire = one_shot ? emu_time_t::never : time_add(t->expire, t->period);
        timer_insert(t);
    }
    firing_timer = nullptr;
}

static void advance_local_time(exec_iface* r, int64_t ran) {
    if (ran <= 0) return;
    emu_time_t d;
    const uint64_t c = uint64_t(ran);
    // Whole seconds are split off so the product stays below one second's attoseconds and cannot
    // overflow. At a clock of 4,000,000, 6,000,000 cycles give 1 second plus 2,000,000 cycles'
    // worth.
    if (c >= r->clock) {
        const uint64_t secs = c / r->clock;
        d.seconds = secs >= uint64_t(never_seconds) ? never_seconds : int32_t(secs);
        d.attoseconds = int64_t(c % r->clock) * r->attoseconds_per_cycle;
    } else {
        d.attoseconds = int64_t(c) * r->attoseconds_per_cycle;
    }
    r->local_base_time = time_add(r->local_base_time, d);
}

void scheduler::timeslice() {
    if (!execute_list) rebuild_execute_list();
    while (active_timers && base_time < active_timers->expire) {
        emu_time_t target = time_add(base_time, time_from_attoseconds(quantum));
        if (active_timers->expire < target) target = active_timers->expire;
        if (suspend_changes_pending) apply_suspend_changes();

        for (exec_iface* r = execute_list; r; r = r->next) {
            // A suspended device with eat_cycles still uses up its cycles without its hook being
            // called; without it, its local time stands still.
            if (r->suspend_flags != 0 && !r->eat_cycles) continue;
            if (r->local_base_time.seconds > target.seconds) continue;
            int64_t delta = target.attoseconds - r->local_base_time.attoseconds;
            // Borrows a second across the boundary: from 1.9 s to 2.1 s is 0.1 - 0.9 + 1 = 0.2 s.
            // A delta left negative means the device is already ahead, and the next test skips it.
            if (delta < 0 && r->local_base_time.seconds < target.seconds) delta += attoseconds_per_second;
            if (delta < r->attoseconds_per_cycle) continue;
            const int32_t cycles = int32_t((uint64_t(delta) >> r->divshift) / r->divisor);
            r->cycles_running = cycles;
            int64_t ran;
            if (r->suspend_flags == 0) {
                r->cycles_stolen = 0;
                executing = r;
                *r->icount = cycles;
                r->run_hook(r->hook_data);
                ran = int64_t(cycles) - *r->icount - r->cycles_stolen;
            } else {
                ran = cycles;
            }
            r->total_cycles += ran;
            advance_local_time(r, ran);
            // A device that stops early pulls the target back, so those after it do not run past
            // that point; base_time is the floor, so time never goes backwards.
            if (r->local_base_time < target) target = r->local_base_time < base_time ? base_time : r->local_base_time;
        }
        executing = nullptr;
        base_time = target;
    }
    execute_timers();
}

void sched_timer::adjust(const emu_time_t& delay, int32_t p, const emu_time_t& per) {
    mv::scheduler* s = scheduler;
    // Tells execute_timers that the callback rearmed its own timer.
    if (s->firing_timer == this) s->firing_rearmed = 1;
    param = p;
    enabled = 1;
    const emu_time_t d = delay.seconds < 0 ? emu_time_t{} : delay;
    const emu_time_t n = s->now();
    start = n;
    expire = time_add(n, d);
    period = per;
    s->timer_unlink(this);
    s->timer_insert(this);
    if (s->executing && s->active_timers == this) s->abort_timeslice();
}

// The expiry is kept while disabled, so enabling again resumes the old deadline, even one already
// past.
bool sched_timer::enable(bool on) {
    const bool was = enabled != 0;
    if (was == on) return was;
    scheduler->timer_unlink(this);
    enabled = on ? 1 : 0;
    scheduler->timer_insert(this);
    return was;
}

emu_time_t sched_timer::remaining() const {
    const emu_time_t n = scheduler->now();
    if (expire <= n) return emu_time_t{};
    if (expire.is_never()) return emu_time_t::never;
    return time_sub(expire, n);
}

}  // namespace mv
