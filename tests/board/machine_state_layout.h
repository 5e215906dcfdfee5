// Where each block and field of a machine-state blob lies, found by walking the
// blob with the board's layout (the active timer list and the pending sound frames
// are the only parts of varying size), small helpers to edit a blob, and the check
// that a machine's own saves load again after a crafted one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/w5_machine.h"

namespace board_test {

struct state_layout {
    static constexpr size_t base_time = 12;
    static constexpr size_t suspend_pending = 28;
    static constexpr size_t quantum = 29;
    static constexpr size_t exec0 = 37;
    static constexpr size_t exec_size = 4977;
    static constexpr size_t line_size = 141;
    static constexpr size_t timer_count = 14968;
    static constexpr size_t timer0 = 14972;
    static constexpr size_t timer_size = 53;
    static constexpr size_t active_count = 15555;
    static constexpr size_t video_size = w5_video::state_block_bytes;

    struct entry {
        size_t offset;
        int32_t index;  // -1: an anonymous timer, 49 bytes in all
    };
    std::vector<entry> entries;
    size_t cpu_image = 0, sound_cpu = 0, esp_icount = 0, duart = 0, es5505 = 0, es5510 = 0, eeprom = 0;
    size_t main_ram = 0, sound_ram = 0, shared_ram = 0, palette_ram = 0, sprite_ram = 0, playfield_ram = 0;
    size_t text_ram = 0, char_ram = 0, line_ram = 0, pivot_ram = 0, playfield_ctrl = 0, video_ctrl = 0;
    size_t latch1 = 0, latch2 = 0, coin_lockout = 0, eeprom_lines = 0, mb87078_index = 0, mb87078_reg = 0;
    size_t mb87078_latch = 0, mb87078_data = 0, gains = 0, dsp_halt = 0, es5505_clock = 0, output_clock = 0;
    size_t pending_es5505_rate = 0, pending_output_rate = 0, pending_frames = 0, frames = 0;
    uint64_t pending = 0;
    size_t last_rate_update = 0, vblank_start = 0, vblank_end = 0, frame_count = 0, video = 0, end = 0;

    static size_t exec(int record) { return exec0 + size_t(record) * exec_size; }
    static size_t line(int record, int n) { return exec(record) + 42 + size_t(n) * line_size; }
    static size_t timer(int i) { return timer0 + size_t(i) * timer_size; }

    // Every block boundary, in blob order.
    std::vector<size_t> boundaries() const {
        std::vector<size_t> b = {state_header_size, base_time, suspend_pending, quantum};
        for (int i = 0; i < 3; i++) b.push_back(exec(i));
        b.push_back(timer_count);
        for (int i = 0; i < 11; i++) b.push_back(timer(i));
        b.push_back(active_count);
        for (const entry& e : entries) b.push_back(e.offset);
        for (size_t v : {cpu_image, sound_cpu, esp_icount, duart, es5505, es5510, eeprom, main_ram, sound_ram,
                         shared_ram, palette_ram, sprite_ram, playfield_ram, text_ram, char_ram, line_ram, pivot_ram,
                         playfield_ctrl, video_ctrl, latch1, latch2, coin_lockout, eeprom_lines, mb87078_index,
                         mb87078_reg, mb87078_latch, mb87078_data, gains, dsp_halt, es5505_clock, output_clock,
                         pending_es5505_rate, pending_output_rate, pending_frames, frames, last_rate_update,
                         vblank_start, vblank_end, frame_count, video})
            b.push_back(v);
        return b;
    }
};

inline uint64_t get_le(const std::vector<uint8_t>& blob, size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; i++) v |= uint64_t(blob[at + i]) << (8 * i);
    return v;
}

template <typename T>
void put_le(std::vector<uint8_t>& blob, size_t at, T value) {
    using U = std::make_unsigned_t<T>;
    const U u = U(value);
    for (size_t i = 0; i < sizeof(T); i++) blob[at + i] = uint8_t(uint64_t(u) >> (8 * i));
}

inline void put_time(std::vector<uint8_t>& blob, size_t at, const mv::emu_time_t& t) {
    put_le<int32_t>(blob, at, t.seconds);
    put_le<uint32_t>(blob, at + 4, 0);
    put_le<int64_t>(blob, at + 8, t.attoseconds);
}

inline mv::emu_time_t get_time(const std::vector<uint8_t>& blob, size_t at) {
    return mv::emu_time_t{int32_t(get_le(blob, at, 4)), int64_t(get_le(blob, at + 8, 8))};
}

// A state the machine takes must not lead it into one it refuses (rewind snapshots and
// quick saves would stop loading): runs `frames` frames from what the machine holds,
// loading its own save after each. The first refusal, as "frame N: reason", or "".
inline std::string own_save_refused(w5_machine& m, int frames) {
    std::vector<uint8_t> own;
    for (int i = 1; i <= frames; i++) {
        m.run_frame();
        m.save_state(own);
        char err[200] = {};
        if (!m.load_state(own.data(), own.size(), err, sizeof err)) return "frame " + std::to_string(i) + ": " + err;
    }
    return "";
}

inline state_layout layout_of(const std::vector<uint8_t>& blob) {
    state_layout l;
    const uint32_t active = uint32_t(get_le(blob, state_layout::active_count, 4));
    size_t at = state_layout::active_count + 4;
    for (uint32_t i = 0; i < active; i++) {
        const int32_t index = int32_t(get_le(blob, at, 4));
        l.entries.push_back({at, index});
        at += index < 0 ? 49 : 4;
    }
    auto take = [&](size_t& field, size_t n) {
        field = at;
        at += n;
    };
    take(l.cpu_image, 1840);
    take(l.sound_cpu, m68000_device::state_block_size);
    take(l.esp_icount, 4);
    take(l.duart, mc68681_device::state_block_size);
    take(l.es5505, es5505_device::state_block_size);
    take(l.es5510, es5510_device::state_block_size);
    take(l.eeprom, serial_eeprom::state_block_size);
    take(l.main_ram, 131072);
    take(l.sound_ram, 65536);
    take(l.shared_ram, 2048);
    take(l.palette_ram, 32768);
    take(l.sprite_ram, 65536);
    take(l.playfield_ram, 49152);
    take(l.text_ram, 8192);
    take(l.char_ram, 8192);
    take(l.line_ram, 65536);
    take(l.pivot_ram, 65536);
    take(l.playfield_ctrl, 16);
    take(l.video_ctrl, 16);
    take(l.latch1, 2);
    take(l.latch2, 2);
    take(l.coin_lockout, 2);
    take(l.eeprom_lines, 1);
    take(l.mb87078_index, 4);
    take(l.mb87078_reg, 8);
    take(l.mb87078_latch, 1);
    take(l.mb87078_data, 1);
    take(l.gains, 40);
    take(l.dsp_halt, 1);
    take(l.es5505_clock, 32);
    take(l.output_clock, 32);
    take(l.pending_es5505_rate, 4);
    take(l.pending_output_rate, 4);
    take(l.pending_frames, 8);
    l.pending = get_le(blob, l.pending_frames, 8);
    take(l.frames, size_t(l.pending) * 32);
    take(l.last_rate_update, 16);
    take(l.vblank_start, 16);
    take(l.vblank_end, 16);
    take(l.frame_count, 8);
    take(l.video, state_layout::video_size);
    l.end = at;
    return l;
}

// The blob with its pending ES5505 frames replaced by n frames whose accumulators
// count up: accumulator i of frame k (the k-th oldest) holds 8k + i.
inline std::vector<uint8_t> with_pending_frames(const std::vector<uint8_t>& blob, const state_layout& l, uint64_t n) {
    std::vector<uint8_t> b(blob.begin(), blob.begin() + ptrdiff_t(l.pending_frames));
    const size_t at = b.size();
    b.resize(at + 8 + n * 32);
    put_le<uint64_t>(b, at, n);
    for (uint64_t k = 0; k < n; k++)
        for (int i = 0; i < 8; i++)
            put_le<int32_t>(b, at + 8 + size_t(k) * 32 + 4 * size_t(i), int32_t(k * 8 + uint64_t(i)));
    b.insert(b.end(), blob.begin() + ptrdiff_t(l.last_rate_update), blob.end());
    return b;
}

}  // namespace board_test
