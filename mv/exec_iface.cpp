/*
 * Keeps the scheduler's record of a cycle-driven device: its clock, suspend requests and input
 * lines. Suspend, resume and reset only write pending fields, then flag the change and end the
 * running slice so the scheduler can act. Line changes are queued by set_input_line and delivered
 * to the hooks by a timer callback. attach must come first, as these paths use the scheduler
 * pointer.
 */
#include "mv/exec_iface.h"

#include <cstring>

namespace mv {

void exec_iface::attach(mv::scheduler* s, const char* n, uint32_t clk) {
    scheduler = s;
    clock = clk;
    std::strncpy(name, n, sizeof(name) - 1);
    name[sizeof(name) - 1] = 0;
    attoseconds_per_cycle = clk ? attoseconds_per_second / clk : 0;
    int64_t v = attoseconds_per_cycle;
    uint8_t shift = 0;
    // Halves the cycle length until it fits 31 bits, counting the halvings. At 16 MHz,
    // 62,500,000,000 attoseconds become divisor 1,953,125,000 with shift 5.
    while (v >= (int64_t(1) << 31)) {
        v >>= 1;
        shift++;
    }
    divisor = uint32_t(v);
    divshift = shift;
    suspend_flags = suspend_reset;
    for (int i = 0; i < input_line_count; i++) lines[i].line = i;
    s->devices.push_back(this);
}

bool exec_iface::executing() const { return scheduler && scheduler->executing == this; }

emu_time_t exec_iface::current_time() const {
    if (clock == 0) return emu_time_t::never;
    // The slice's budget less what is left of it: 1000 granted with 300 left means 700 used.
    int64_t used = int64_t(cycles_running) - (icount ? *icount : 0);
    if (used < 0) used = 0;
    return time_add(local_base_time, time_from_cycles(uint64_t(used), clock));
}

emu_time_t exec_iface::local_time() const { return executing() ? current_time() : local_base_time; }

void exec_iface::abort_timeslice() {
    if (executing()) scheduler->abort_timeslice();
}

void exec_iface::suspend(uint32_t reasons, bool eat) {
    pending_suspend_flags |= reasons;
    // Reasons add up over calls, but the eat choice of the latest call replaces the earlier one.
    pending_eat_cycles = eat ? 1 : 0;
    scheduler->suspend_changes_pending = 1;
    abort_timeslice();
}

void exec_iface::resume(uint32_t reasons) {
    pending_suspend_flags &= ~reasons;
    scheduler->suspend_changes_pending = 1;
    abort_timeslice();
}

void exec_iface::reset() {
    total_cycles = 0;
    if (disabled) {
        pending_suspend_flags |= suspend_disable;
        pending_eat_cycles = 1;
    } else if (clock == 0) {
        return;
    } else {
        pending_suspend_flags = 0;
    }
    scheduler->suspend_changes_pending = 1;
    abort_timeslice();
}

void exec_iface::clear_vectors() {
    for (input_line& l : lines) l.stored_vector = l.current_vector = 0;
}

void exec_iface::set_input_line(int line, int state) {
    if (line < 0 || line >= input_line_count) return;
    input_line& l = lines[line];
    // Delivering a full queue empties it, so was_empty is then true and the new event gets its own
    // timer. Later events share that timer.
    if (l.queue_count >= input_queue_size) flush_input_events(line);
    const bool was_empty = l.queue_count <= 0;
    if (l.queue_count < 0) l.queue_count = 0;
    // Packs the vector above the state byte: vector 0x45 with line_hold gives 0x4502.
    l.queue[l.queue_count++] = int32_t((uint32_t(l.stored_vector) << 8) | (uint32_t(state) & 0xFF));
    if (was_empty) scheduler->timer_set(input_line_flush, this, line, 1);
}

void exec_iface::flush_input_events(int line) {
    if (line < 0 || line >= input_line_count) return;
    input_line& l = lines[line];
    // The count is read afresh after every event: a hook may queue another one.
    for (int i = 0; i < l.queue_count && i < input_queue_size; i++) {
        const int32_t ev = l.queue[i];
        l.state = uint8_t(ev & 0xFF);
        l.current_vector = ev >> 8;
        if (line == line_reset) {
            if (l.state == line_assert) {
                pending_suspend_flags |= suspend_reset;
                pending_eat_cycles = 1;
                scheduler->suspend_changes_pending = 1;
                abort_timeslice();
            } else if (pending_suspend_flags & suspend_reset) {
                reset();
                if (reset_hook) reset_hook(hook_data);
                clear_vectors();
                // Needed because reset() leaves this bit set for a disabled device or one with no
                // clock.
                pending_suspend_flags &= ~uint32_t(suspend_reset);
                scheduler->suspend_changes_pending = 1;
                abort_timeslice();
            }
        } else if (set_line_hook) {
            if (l.state == line_clear) set_line_hook(hook_data, line, 0);
            else if (l.state == line_assert || l.state == line_hold) set_line_hook(hook_data, line, 1);
        }
    }
    l.queue_count = 0;
}

int32_t exec_iface::irq_acknowledge(int line) {
    if (line < 0 || line >= input_line_count) return 0;
    input_line& l = lines[line];
    const int32_t vector = l.current_vector;
    // A held line drops by itself once acknowledged; an asserted one stays until it is cleared.
    if (l.state == line_hold) {
        if (set_line_hook) set_line_hook(hook_data, line, 0);
        l.state = line_clear;
    }
    return vector;
}

void input_line_flush(void* user_data, int32_t param) {
    static_cast<exec_iface*>(user_data)->flush_input_events(param);
}

}  // namespace mv
