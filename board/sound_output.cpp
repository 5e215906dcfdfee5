// The sound output path: the ES5505 stream generated on demand into a ring of
// frames, one output sample per firing of timer 6 mixed through the MB87078 gains,
// and the 20 ms rate update.
//
// The mix is single-precision arithmetic in the order written, each product rounded
// on its own: this file is built without fast-math and without contraction of a
// multiply and an add into one instruction (board/CMakeLists.txt), so every build
// gives the same samples bit for bit.
#include <cmath>
#include <cstring>

#include "board/w5_machine.h"

namespace {

// (int) of a float, truncated toward zero; out-of-range values saturate instead of
// being undefined.
int32_t float_to_int(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

constexpr float scale15 = 1.0f / 32768.0f;
constexpr float input_gain = 0.18f;

}  // namespace

void w5_machine::build_gain_table() {
    for (int i = 0; i <= 64; i++) gain_table[i] = std::pow(10.0, i * -0.5 / 20.0);
    gain_table[65] = 0.0;
}

void w5_machine::mb87078_gain_changed(int channel, uint32_t percent) {
    const float g = float(percent & 0xFF) / 32.0f;
    if (channel == 2)
        for (int i = 0; i < 10; i += 2) gains[i] = g;
    else if (channel == 3)
        for (int i = 1; i < 10; i += 2) gains[i] = g;
}

void w5_machine::mb87078_update() {
    for (int ch = 0; ch < 4; ch++) {
        const uint16_t reg = mb87078_reg[ch];
        uint8_t index;
        if (!(reg & 0x40)) index = 65;
        else if (reg & 0x100) index = 64;
        else if (reg & 0x80) index = 0;
        else index = uint8_t(~reg & 0x3F);
        if (index == mb87078_index[ch]) continue;
        mb87078_index[ch] = index;
        if (ch >= 2) mb87078_gain_changed(ch, uint32_t(int(100.0 * gain_table[index] + 0.5)) & 0xFF);
    }
}

void w5_machine::mb87078_reset() {
    for (uint16_t& r : mb87078_reg) r = 0x7F;
    mb87078_update();
}

void w5_machine::mb87078_write(int select, uint8_t byte) {
    if (select == 1) {
        mb87078_latch = byte & 0x1F;
        return;
    }
    mb87078_data = byte & 0x3F;
    mb87078_reg[mb87078_latch & 3] = uint16_t(((mb87078_latch << 4) & 0x1C0) | mb87078_data);
    mb87078_update();
}

void w5_machine::arm_sound_output() {
    const mv::emu_time_t now = scheduler.now();
    const mv::emu_time_t next = mv::time_add(output_clock.position(), mv::time_from_attoseconds(1));
    sound_output_timer->adjust(mv::time_sub(next, now));
}

void w5_machine::rate_update() {
    last_rate_update = scheduler.now();
    // Both clocks keep their time across the change (see sample_clock::change_rate):
    // left at their old index, a faster rate would put the position up to a second
    // into the past (one firing emitting thousands of samples) and a slower one up to
    // a second into the future (no sample until then), and the two clocks, advanced
    // at different moments, would drift apart by as much.
    if (pending_es5505_rate) {
        es5505_clock.change_rate(pending_es5505_rate);
        pending_es5505_rate = 0;
    }
    if (pending_output_rate) {
        output_clock.change_rate(pending_output_rate);
        pending_output_rate = 0;
        arm_sound_output();
    }
}

void w5_machine::es5505_generate(uint64_t n) {
    // Every frame is made, also those a later one of the same call overwrites in the
    // ring: each steps the voices, their filters and their loop interrupts.
    for (uint64_t i = 0; i < n; i++) {
        es5505_frame& f = es5505_ring[(es5505_clock.count - n + i) & (ring_size - 1)];
        f = es5505_frame{};
        es5505.generate_frame(f);
    }
}

uint64_t w5_machine::pending_frames() const {
    const int64_t lead = es5505_lead();
    return lead <= 0 ? 0 : uint64_t(lead < int64_t(ring_size - 1) ? lead : int64_t(ring_size - 1));
}

void w5_machine::es5505_sync() {
    uint64_t n = es5505_clock.advance(scheduler.now());
    // The ES5505 runs ahead of the output by at most ring_size - 1 frames: more could
    // not be kept (the ring would overwrite frames not yet played) nor saved (a state
    // with more pending frames is refused). With both clocks at one rate it leads by
    // a frame at most; only a stalled output gets here, and the chip then waits for it.
    // The counts are compared by their wrapping difference, so no count, however
    // large, turns the comparison round.
    const int64_t over = es5505_lead() - int64_t(ring_size - 1);
    if (over > 0) {
        const uint64_t dropped = uint64_t(over) < n ? uint64_t(over) : n;
        es5505_clock.count -= dropped;
        n -= dropped;
    }
    es5505_generate(n);
}

void w5_machine::sound_output_tick() {
    const mv::emu_time_t now = scheduler.now();
    const uint64_t c = output_clock.count;
    const uint64_t n = output_clock.advance(now);
    if (n) {
        es5505_sync();
        const float* g = gains;
        for (uint64_t k = 0; k < n; k++) {
            const es5505_frame& f = es5505_ring[(c + k) & (ring_size - 1)];
            const float dl = ((float(f.pair[0][0]) * scale15) * (g[0] * input_gain)) * 0.0625f;
            const float dr = ((float(f.pair[0][1]) * scale15) * (g[1] * input_gain)) * 0.0625f;
            for (int j = 0; j < 6; j++) {
                const float x = (float(f.pair[1 + j / 2][j & 1]) * scale15) * (g[2 + j] * input_gain);
                es5510.serial_in(j, int16_t(uint16_t(uint32_t(float_to_int(x * 2048.0f)))));
            }
            if (!dsp_halt) es5510.run_sample();
            const float o6 = float(es5510.serial_out(6));
            const float o7 = float(es5510.serial_out(7));
            samples.push_back(((dl + o6 * scale15) * g[8]) * 0.5f);
            samples.push_back(((dr + o7 * scale15) * g[9]) * 0.5f);
        }
    }
    arm_sound_output();
}

void on_rate_update(void*, int32_t) { w5_machine::instance->rate_update(); }

void on_sound_output(void*, int32_t) { w5_machine::instance->sound_output_tick(); }

void on_es5505_sync(void*) { w5_machine::instance->es5505_sync(); }

// A reported rate that differs from the clock's becomes pending until the next rate
// update; one equal to it cancels a rate reported before and not yet applied, so a
// change undone within 20 ms leaves the clock at the rate the chip runs at.
void on_es5505_rate(void*, uint32_t rate) {
    w5_machine* m = w5_machine::instance;
    m->pending_es5505_rate = rate != m->es5505_clock.rate ? rate : 0;
}

void on_output_rate(void*, uint32_t rate) {
    w5_machine* m = w5_machine::instance;
    m->pending_output_rate = rate != m->output_clock.rate ? rate : 0;
}

void on_duart_output(void*, uint8_t value) { w5_machine::instance->dsp_halt = (value >> 6) & 1; }
