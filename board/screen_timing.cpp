// Screen timing, the vblank and the board timers of the frame.
#include "board/w5_machine.h"

mv::emu_time_t w5_machine::time_until_pos(int line, int pixel) const {
    constexpr int64_t second = mv::attoseconds_per_second;
    const mv::emu_time_t since = mv::time_sub(scheduler.now(), vblank_start_time);
    int64_t cur;
    if (since.seconds == 0) cur = since.attoseconds;
    else if (since.seconds == -1) cur = since.attoseconds - second;
    else if (since.seconds < -1) cur = -second;
    else cur = second;

    const int64_t row = (line + 1) % 256;
    int64_t target = row * line_period + int64_t(pixel) * pixel_period;
    if (target <= cur + pixel_period / 2) target += frame_period;
    // cur is at most a second: a bounded number of frames.
    while (frame_period > 0 && target <= cur) target += frame_period;
    const int64_t delay = target - cur;
    return mv::emu_time_t{int32_t(delay / second), delay % second};
}

void w5_machine::vblank() {
    const mv::emu_time_t now = scheduler.now();
    vblank_start_time = now;
    vblank_end_time = mv::time_add(now, mv::time_from_attoseconds(vblank_length));
    frame_count++;
    if (video_enabled) video.screen_update();
    // Both interrupts only while the main CPU is not held in reset, halted or disabled.
    if (!(maincpu_exec.pending_suspend_flags & 0x53)) {
        maincpu_exec.set_input_line(2, mv::line_hold);
        timer_irq3->adjust(mv::time_from_cycles(irq3_delay_cycles, maincpu_exec.clock));
    }
    video.buffer_sprites();
    timer_vblank->adjust(time_until_pos(255, 0));
    timer_vblank_end->adjust(mv::time_sub(vblank_end_time, now));
    frame_done = true;
}

void w5_machine::line1_timer() { timer_line1->adjust(time_until_pos(0, 0)); }

void on_vblank(void*, int32_t) { w5_machine::instance->vblank(); }

void on_vblank_end(void*, int32_t) {}

void on_line1(void*, int32_t) { w5_machine::instance->line1_timer(); }

void on_irq3(void*, int32_t) { w5_machine::instance->maincpu_exec.set_input_line(3, mv::line_hold); }
