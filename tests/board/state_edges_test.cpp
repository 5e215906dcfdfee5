// Loaded values at both sides of every edge the loader checks besides the times: the
// last value the board can hold loads (and saves back to the same blob), the first one
// past it is refused for that edge's own reason. Input lines, the volume chip, the
// pending sound frames in both directions, and the main CPU's flags, levels and latches.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "state_refuse_fixture.h"

using namespace board_test;

namespace {

using L = state_layout;

class StateEdges : public state_refuse_fixture {};

void put_float(std::vector<uint8_t>& b, size_t at, float v) {
    uint32_t raw;
    std::memcpy(&raw, &v, 4);
    put_le<uint32_t>(b, at, raw);
}

TEST_F(StateEdges, InputLinesAndTheVolumeChip) {
    size_t anon = 0;
    for (const auto& e : lay.entries)
        if (e.index < 0) anon = e.offset;
    ASSERT_NE(anon, 0u);
    // The good blob has one assert queued on main CPU line 5 (its flush timer is the
    // anonymous entry); line 4 is idle.
    ASSERT_EQ(get_le(good, L::line(0, 5) + 9, 4), 1u);
    const size_t idle_line = L::line(0, 4), queued_line = L::line(0, 5);
    const std::string line_reason = "maincpu: input line state out of range";
    const std::string queued_reason = "maincpu: queued input line state out of range";
    const std::string count_reason = "maincpu: input line queue count outside 0-32";
    const std::string event_line_reason = "input-line event names a line outside 0-34";
    auto byte_at = [](size_t at, uint8_t v) { return [=](std::vector<uint8_t>& b) { b[at] = v; }; };
    auto u16_at = [](size_t at, uint16_t v) { return [=](std::vector<uint8_t>& b) { put_le<uint16_t>(b, at, v); }; };
    auto i32_at = [](size_t at, int32_t v) { return [=](std::vector<uint8_t>& b) { put_le<int32_t>(b, at, v); }; };
    // A line holding a full queue of n asserts.
    auto full_queue = [=](int n) {
        return [=](std::vector<uint8_t>& b) {
            put_le<int32_t>(b, idle_line + 9, n);
            for (int k = 0; k < mv::input_queue_size; k++) put_le<int32_t>(b, idle_line + 13 + 4 * size_t(k), 1);
        };
    };
    const std::vector<edge_case> cases = {
        {"a line asserted", "", byte_at(idle_line + 8, mv::line_assert)},
        {"a line held", "", byte_at(idle_line + 8, mv::line_hold)},
        {"a line in state 3", line_reason, byte_at(idle_line + 8, 3)},
        {"a queued clear", "", byte_at(queued_line + 13, mv::line_clear)},
        {"a queued hold", "", byte_at(queued_line + 13, mv::line_hold)},
        {"a queued state 3", queued_reason, byte_at(queued_line + 13, 3)},
        // Slots past the count are not events: whatever they hold loads.
        {"a slot past the count holding state 7", "", byte_at(queued_line + 13 + 4, 7)},
        {"a queue of 32 events", "", full_queue(32)},
        {"a queue of 33 events", count_reason, full_queue(33)},
        {"a line event on line 34", "", i32_at(anon + 12, 34)},
        {"a line event on line 0", "", i32_at(anon + 12, 0)},
        {"a line event on line 35", event_line_reason, i32_at(anon + 12, 35)},
        // The volume chip: indexes 0-64, 65 (off) and 0x42 (none computed yet).
        {"volume index 64", "", byte_at(lay.mb87078_index + 2, 64)},
        {"volume index 65", "", byte_at(lay.mb87078_index + 2, 65)},
        {"volume index 0x42", "", byte_at(lay.mb87078_index + 3, 0x42)},
        {"volume index 67", "volume index out of range", byte_at(lay.mb87078_index + 1, 67)},
        {"volume register 0x1FF", "", u16_at(lay.mb87078_reg + 2, 0x1FF)},
        {"volume register 0x200", "volume register out of range", u16_at(lay.mb87078_reg + 6, 0x200)},
        {"volume latch 0x1F", "", byte_at(lay.mb87078_latch, 0x1F)},
        {"volume latch 0x20", "volume latch out of range", byte_at(lay.mb87078_latch, 0x20)},
        {"volume data 0x3F", "", byte_at(lay.mb87078_data, 0x3F)},
        {"volume data 0x40", "volume latch out of range", byte_at(lay.mb87078_data, 0x40)},
        {"gain 255/32", "", [&](auto& b) { put_float(b, lay.gains + 4, 255.0f / 32.0f); }},
        {"gain just above 255/32", "gain out of range",
         [&](auto& b) { put_float(b, lay.gains + 4, std::nextafter(255.0f / 32.0f, 8.0f)); }},
        {"gain 0", "", [&](auto& b) { put_float(b, lay.gains + 36, 0.0f); }},
        {"gain just below 0", "gain out of range",
         [&](auto& b) { put_float(b, lay.gains + 36, std::nextafter(0.0f, -1.0f)); }},
    };
    run_edges(cases);
}

// The ES5505 runs up to 1,023 frames ahead of the output, and a state then holds those
// frames, oldest first from the output's count; it may be as far behind. A blob at
// either edge loads and saves back to itself, one frame past either is refused.
TEST_F(StateEdges, PendingSoundFramesInBothDirections) {
    const uint64_t es = get_le(good, lay.es5505_clock + 24, 8);
    const uint64_t out = get_le(good, lay.output_clock + 24, 8);
    ASSERT_LE(es - out, 1u) << "the good blob keeps the two counts together";
    const std::string lead_reason = "the ES5505 runs more than 1,023 frames ahead of the output or behind it";
    // The ES5505 `ahead` frames ahead (negative: behind), with as many pending frames
    // as a state of it holds.
    auto lead = [&](int64_t ahead) {
        return [=, this](std::vector<uint8_t>& b) {
            const uint64_t frames = ahead <= 0 ? 0 : uint64_t(std::min<int64_t>(ahead, 1023));
            b = with_pending_frames(b, lay, frames);
            put_le<uint64_t>(b, lay.es5505_clock + 24, ahead >= 0 ? out + uint64_t(ahead) : es);
            put_le<uint64_t>(b, lay.output_clock + 24, ahead >= 0 ? out : es + uint64_t(-ahead));
        };
    };
    const std::vector<edge_case> cases = {
        {"three frames ahead", "", lead(3)},
        {"1,023 frames ahead", "", lead(1023)},
        {"1,024 frames ahead", lead_reason, lead(1024)},
        {"1,023 frames behind", "", lead(-1023)},
        {"1,024 frames behind", lead_reason, lead(-1024)},
    };
    run_edges(cases);
    // Loaded, the oldest pending frame sits in the output's next slot.
    std::vector<uint8_t> blob = good;
    lead(3)(blob);
    ASSERT_TRUE(m->load_state(blob.data(), blob.size()));
    for (uint64_t k = 0; k < 3; k++)
        EXPECT_EQ(m->es5505_ring[(out + k) & 1023].pair[0][0], int32_t(8 * k)) << k;
}

TEST_F(StateEdges, MainCpuFlagsLevelsAndLatches) {
    auto cpu = [&](size_t offset, size_t bytes, uint32_t v) {
        const size_t at = lay.cpu_image + offset;
        return [=](std::vector<uint8_t>& b) {
            for (size_t i = 0; i < bytes; i++) b[at + i] = uint8_t(v >> (8 * i));
        };
    };
    const std::string p = "main CPU: ";
    // The good blob holds the top value of some fields already (the program waits in
    // STOP, in supervisor mode, its last access a word read): their rows start from
    // the blob of the row that loads the other value.
    auto edited = [&](const std::function<void(std::vector<uint8_t>&)>& edit) {
        std::vector<uint8_t> b = good;
        edit(b);
        return b;
    };
    const std::vector<uint8_t> user_mode = edited(cpu(0x0D8, 4, 0));
    const std::vector<uint8_t> running = edited(cpu(0x0FC, 4, 0));
    const std::vector<uint8_t> long_access = edited(cpu(0x29A, 1, 0));
    const std::vector<uint8_t> write_access = edited(cpu(0x298, 2, 0));
    const std::vector<edge_case> cases = {
        {"SFC 7", "", cpu(0x0B0, 4, 7)},
        {"SFC 8", p + "function code register out of range", cpu(0x0B0, 4, 8)},
        {"DFC 7", "", cpu(0x0B4, 4, 7)},
        {"DFC 8", p + "function code register out of range", cpu(0x0B4, 4, 8)},
        {"T1 set", "", cpu(0x0D0, 4, 0x8000)},
        {"T1 as T0's bit", p + "trace flag T1 out of range", cpu(0x0D0, 4, 0x4000)},
        {"T0 set", "", cpu(0x0D4, 4, 0x4000)},
        {"T0 as T1's bit", p + "trace flag T0 out of range", cpu(0x0D4, 4, 0x8000)},
        {"S clear", "", cpu(0x0D8, 4, 0)},
        {"S set", "", cpu(0x0D8, 4, 4), &user_mode},
        {"S as M's bit", p + "supervisor flag out of range", cpu(0x0D8, 4, 2)},
        {"M set", "", cpu(0x0DC, 4, 2)},
        {"M as S's bit", p + "master flag out of range", cpu(0x0DC, 4, 4)},
        {"interrupt mask 7", "", cpu(0x0F4, 4, 0x700)},
        {"interrupt mask 8", p + "interrupt level out of range", cpu(0x0F4, 4, 0x800)},
        {"interrupt level 7", "", cpu(0x0F8, 4, 0x700)},
        {"interrupt level 0x780", p + "interrupt level out of range", cpu(0x0F8, 4, 0x780)},
        {"running", "", cpu(0x0FC, 4, 0)},
        {"stopped", "", cpu(0x0FC, 4, 1), &running},
        {"stop state 2", p + "stop state out of range", cpu(0x0FC, 4, 2)},
        {"run mode 2", "", cpu(0x110, 4, 2)},
        {"run mode 3", p + "run mode out of range", cpu(0x110, 4, 3)},
        {"lines not levels", p + "model flags out of range", cpu(0x040, 1, 0)},
        {"an FPU", p + "model flags out of range", cpu(0x042, 1, 1)},
        {"a PMMU", p + "model flags out of range", cpu(0x114, 1, 1)},
        {"registers saved for a restart", "", cpu(0x11D, 1, 1)},
        {"restart flag 2", p + "flag out of range", cpu(0x11D, 1, 2)},
        {"restart pending", "", cpu(0x11F, 1, 1)},
        {"restart pending 2", p + "flag out of range", cpu(0x11F, 1, 2)},
        {"NMI pending", "", cpu(0x168, 4, 1)},
        {"NMI pending 2", p + "flag out of range", cpu(0x168, 4, 2)},
        {"address error pending", "", cpu(0x154, 4, 1)},
        {"address error pending 2", p + "flag out of range", cpu(0x154, 4, 2)},
        {"both traces pending", "", cpu(0x150, 4, 0xC000)},
        {"trace pending 0x2000", p + "pending trace out of range", cpu(0x150, 4, 0x2000)},
        {"trace pending 0x10000", p + "pending trace out of range", cpu(0x150, 4, 0x10000)},
        {"long access", "", cpu(0x29A, 1, 0)},
        {"word access", "", cpu(0x29A, 1, 2), &long_access},
        {"access size 3", p + "access latch out of range", cpu(0x29A, 1, 3)},
        {"a write access", "", cpu(0x298, 2, 0)},
        {"a read access", "", cpu(0x298, 2, 1), &write_access},
        {"access read 2", p + "access latch out of range", cpu(0x298, 2, 2)},
        {"cache entry valid", "", cpu(0x6B0 + 127, 1, 1)},
        {"cache valid 2", p + "instruction cache valid flag out of range", cpu(0x6B0 + 127, 1, 2)},
        {"reset cycles 255", "", cpu(0x14C, 4, 255)},
        {"reset cycles 256", p + "reset cycles out of range", cpu(0x14C, 4, 256)},
        {"reset cycles -1", p + "reset cycles out of range", cpu(0x14C, 4, 0xFFFFFFFF)},
    };
    run_edges(cases);
}

// The quantum is the board's own: any other is refused, the shortest ones above all,
// which would hang the next frame (a quantum of an attosecond takes some 10^13
// sub-slices to each sound sample). No frame is run here on a blob that loads.
TEST_F(StateEdges, QuantumIsTheBoardsOwn) {
    constexpr int64_t board = w5_machine::board_quantum;
    ASSERT_EQ(int64_t(get_le(good, L::quantum, 8)), board);
    for (const int64_t q : {int64_t(1), int64_t(1000000000), board - 1, board + 1, mv::attoseconds_per_second,
                            int64_t(0), int64_t(-1), INT64_MAX}) {
        SCOPED_TRACE(q);
        std::vector<uint8_t> blob = good;
        put_le<int64_t>(blob, L::quantum, q);
        char err[200] = {};
        const bool loaded = m->load_state(blob.data(), blob.size(), err, sizeof(err));
        EXPECT_FALSE(loaded);
        EXPECT_STREQ(err, "scheduler quantum is not the board's");
        if (loaded) {
            ASSERT_TRUE(m->load_state(good.data(), good.size()));
        }
        EXPECT_EQ(saved(*m), good);
    }
}

}  // namespace
