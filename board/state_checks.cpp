// Checks of a loaded machine state. A blob is an untrusted file: every loaded value
// that orders timers, indexes a table, counts a loop, divides or shifts is checked
// against what the board itself can produce, so a bad blob is refused instead of
// hanging or faulting the emulation later.
#include <cmath>
#include <cstdio>

#include "board/maincpu_image.h"
#include "board/w5_machine.h"

namespace {

constexpr int64_t second = mv::attoseconds_per_second;
// Shortest period a periodic timer of the board uses: half a bit at 1 Mbit/s.
constexpr int64_t min_timer_period = 100000000000;  // 100 ns
// The ES5505 runs 1 to 32 voices: its sample rate lies between these.
constexpr uint32_t min_sample_rate = w5_machine::audiocpu_clock / 512;
constexpr uint32_t max_sample_rate = w5_machine::audiocpu_clock / 16;

bool refuse(char* error, size_t error_size, const char* why, const char* what = nullptr) {
    if (error && error_size) {
        if (what) std::snprintf(error, error_size, "%s: %s", what, why);
        else std::snprintf(error, error_size, "%s", why);
    }
    return false;
}

// A time the board can hold: non-negative, attoseconds in range, never only as itself.
bool time_ok(const mv::emu_time_t& t) {
    if (t.attoseconds < 0 || t.attoseconds >= second) return false;
    if (t.seconds < 0 || t.seconds > mv::never_seconds) return false;
    return t.seconds < mv::never_seconds || t.attoseconds == 0;
}

// |a - b| <= one second, for finite times.
bool within_a_second(const mv::emu_time_t& a, const mv::emu_time_t& b) {
    if (a.is_never() || b.is_never()) return false;
    const mv::emu_time_t d = a < b ? mv::time_sub(b, a) : mv::time_sub(a, b);
    return d.seconds == 0 || (d.seconds == 1 && d.attoseconds == 0);
}

bool exec_ok(const mv::exec_iface& e, const mv::emu_time_t& base, char* error, size_t error_size) {
    if (e.eat_cycles > 1 || e.pending_eat_cycles > 1) return refuse(error, error_size, "flag out of range", e.name);
    if (e.total_cycles < 0 || e.total_cycles > (int64_t(1) << 62))
        return refuse(error, error_size, "cycle total out of range", e.name);
    if (!time_ok(e.local_base_time) || !within_a_second(e.local_base_time, base))
        return refuse(error, error_size, "local time more than a second from the base time", e.name);
    for (const mv::input_line& l : e.lines) {
        if (l.state > mv::line_hold) return refuse(error, error_size, "input line state out of range", e.name);
        if (l.queue_count < 0 || l.queue_count > mv::input_queue_size)
            return refuse(error, error_size, "input line queue count outside 0-32", e.name);
        for (int32_t i = 0; i < l.queue_count; i++)
            if ((l.queue[i] & 0xFF) > mv::line_hold)
                return refuse(error, error_size, "queued input line state out of range", e.name);
    }
    return true;
}

// A sample clock as the board leaves it between time slices: its next sample no
// more than one period behind the base time (the output timer fires at every sample
// and the ES5505 is brought up to it there, so a run never lets either fall further
// behind; a clock far behind would be caught up in one burst), no more than a second
// ahead, and a count no run can exceed: the samples of the time so far at the highest
// rate. A count near 2^64 would otherwise wrap the board's comparisons.
bool clock_ok(const sample_clock& c, const mv::emu_time_t& base) {
    if (c.rate < min_sample_rate || c.rate > max_sample_rate) return false;
    if (c.period != (second + int64_t(c.rate) - 1) / int64_t(c.rate)) return false;
    if (c.second < 0 || c.index >= c.rate) return false;
    if (c.count > (uint64_t(base.seconds) + 2) * max_sample_rate) return false;
    const mv::emu_time_t at = c.position();
    return within_a_second(at, base) && mv::time_add(at, mv::time_from_attoseconds(c.period)) >= base;
}

bool pending_rate_ok(uint32_t r) { return r == 0 || (r >= min_sample_rate && r <= max_sample_rate); }

}  // namespace

bool w5_machine::check_loaded_state(char* error, size_t error_size) const {
    const mv::emu_time_t base = scheduler.base_time;
    if (!time_ok(base) || base.is_never()) return refuse(error, error_size, "scheduler base time out of range");
    if (scheduler.suspend_changes_pending > 1) return refuse(error, error_size, "scheduler flag out of range");
    // The quantum is the board's own, set at configuration and never changed. A
    // shorter one hangs the emulation: a sub-slice shorter than a cycle runs no device
    // and moves time on by the quantum alone, so at one attosecond a single time slice
    // would take some 10^13 sub-slices to reach the next sound sample.
    if (scheduler.quantum != w5_machine::board_quantum)
        return refuse(error, error_size, "scheduler quantum is not the board's");

    for (const mv::exec_iface* e : {&maincpu_exec, &audiocpu_exec, &esp_exec})
        if (!exec_ok(*e, base, error, error_size)) return false;
    // The signal processor's record has no run hook: it must stay disabled.
    if (!(esp_exec.pending_suspend_flags & mv::suspend_disable) || esp_exec.suspend_flags == 0)
        return refuse(error, error_size, "the signal processor's record is not disabled");

    for (const mv::sched_timer* t : timers) {
        if (t->enabled > 1) return refuse(error, error_size, "timer enabled flag out of range");
        if (!time_ok(t->period) || !time_ok(t->start) || !time_ok(t->expire))
            return refuse(error, error_size, "timer time out of range");
        const bool periodic = !t->period.is_zero() && !t->period.is_never();
        if (periodic && t->period.seconds == 0 && t->period.attoseconds < min_timer_period)
            return refuse(error, error_size, "timer period too short");
    }

    // The active list: not empty, every timer armed, in expiry order, none before the
    // base time, and the vblank among them no later than a second ahead (it ends the frame).
    if (!scheduler.active_timers) return refuse(error, error_size, "no timer is active");
    bool vblank_active = false;
    mv::emu_time_t last = base;
    for (const mv::sched_timer* t = scheduler.active_timers; t; t = t->next) {
        if (t->temporary) {
            if (!time_ok(t->start) || !time_ok(t->expire))
                return refuse(error, error_size, "input-line event time out of range");
            if (t->param < 0 || t->param >= mv::input_line_count)
                return refuse(error, error_size, "input-line event names a line outside 0-34");
        }
        if (t->enabled != 1 || t->expire.is_never()) return refuse(error, error_size, "an active timer is not armed");
        if (t->expire < last) return refuse(error, error_size, "active timers not in expiry order after the base time");
        last = t->expire;
        if (t == timer_vblank) vblank_active = within_a_second(t->expire, base);
    }
    if (!vblank_active) return refuse(error, error_size, "the vblank timer is not armed within a second");

    if (!maincpu_state_check(maincpu, error, error_size)) return false;
    if (!audiocpu.check_loaded_state(error, error_size)) return false;
    if (!duart.check_loaded_state(error, error_size)) return false;
    if (!es5505.check_loaded_state(error, error_size)) return false;
    if (!es5510.check_loaded_state(error, error_size)) return false;

    if (eeprom.bit_count < 0) return refuse(error, error_size, "EEPROM bit count out of range");
    if (!time_ok(eeprom.busy_until) || !time_ok(eeprom.cs_rise_time))
        return refuse(error, error_size, "EEPROM time out of range");

    if (coin_lockout[0] > 1 || coin_lockout[1] > 1 || dsp_halt > 1)
        return refuse(error, error_size, "board flag out of range");
    for (uint8_t i : mb87078_index)
        if (i > 65 && i != 0x42) return refuse(error, error_size, "volume index out of range");
    for (uint16_t v : mb87078_reg)
        if (v > 0x1FF) return refuse(error, error_size, "volume register out of range");
    if (mb87078_latch > 0x1F || mb87078_data > 0x3F) return refuse(error, error_size, "volume latch out of range");
    for (float g : gains)
        if (!std::isfinite(g) || g < 0.0f || g > 255.0f / 32.0f) return refuse(error, error_size, "gain out of range");
    if (!clock_ok(es5505_clock, base) || !clock_ok(output_clock, base))
        return refuse(error, error_size, "sample clock out of range");
    if (!pending_rate_ok(pending_es5505_rate) || !pending_rate_ok(pending_output_rate))
        return refuse(error, error_size, "pending sample rate out of range");
    // The chip reports one rate to both clocks at once, so the board never has them
    // apart, in force or pending. Apart, the ES5505 drifts from the output by a
    // frame every few samples and a save a few frames on is refused.
    if (es5505_clock.rate != output_clock.rate || pending_es5505_rate != pending_output_rate)
        return refuse(error, error_size, "the ES5505's and the output's sample rates differ");
    // The board keeps the ES5505 at most ring_size - 1 frames ahead of the output, so
    // that every state it saves has few enough pending frames to load again; it never
    // falls as far behind.
    const int64_t lead = es5505_lead();
    if (lead > int64_t(ring_size - 1) || lead < -int64_t(ring_size - 1))
        return refuse(error, error_size, "the ES5505 runs more than 1,023 frames ahead of the output or behind it");
    // The output timer is what makes every sample: it must be armed for the output
    // clock's next sample (one attosecond after its time, as the board arms it), or
    // the sound would stop for good or come early.
    const mv::sched_timer* out = sound_output_timer;
    if (!out || !out->listed || out->enabled != 1 ||
        !(out->expire == mv::time_add(output_clock.position(), mv::time_from_attoseconds(1))))
        return refuse(error, error_size, "the sound output timer is not armed for the next output sample");

    if (!time_ok(last_rate_update) || !time_ok(vblank_end_time) || !time_ok(vblank_start_time) ||
        base < vblank_start_time || !within_a_second(vblank_start_time, base))
        return refuse(error, error_size, "frame timing out of range");
    return true;
}
