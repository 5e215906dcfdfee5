// The machine-state blob: header, block order and sizes, the main CPU's image
// without host pointers, and round trips that resume exactly where they left off.
#include <functional>

#include "machine_fixture.h"
#include "machine_state_layout.h"

using namespace board_test;

namespace {

using L = state_layout;

TEST(StateFormat, HeaderAndItsCheck) {
    auto m = started_machine("ports_copy");
    const std::vector<uint8_t> blob = saved(*m);
    ASSERT_GE(blob.size(), 12u);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "ZIRP");
    EXPECT_EQ(get_le(blob, 4, 4), 2u);
    EXPECT_EQ(get_le(blob, 8, 4), state_build_word);
    EXPECT_TRUE(state_header_check(blob.data(), blob.size()));
    EXPECT_TRUE(state_header_check(blob.data(), 12));
    EXPECT_FALSE(state_header_check(blob.data(), 11));
    EXPECT_FALSE(state_header_check(nullptr, 0));
    for (size_t at : {0u, 3u, 4u, 8u, 11u}) {
        std::vector<uint8_t> bad(blob.begin(), blob.begin() + 12);
        bad[at] ^= 1;
        EXPECT_FALSE(state_header_check(bad.data(), bad.size())) << at;
    }
}

TEST(StateFormat, BlocksInOrderAtTheirSizes) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 2);
    m->main_ram[0x100] = 0x11223344;
    m->sound_ram[9] = 0xABCD;
    m->shared_ram[3] = 0x5E;
    m->palette_ram[1] = 0x00C0FFEE;
    m->pivot_ram[32767] = 0x7654;
    m->latch1 = 0x1357;
    m->frame_count = 0x0102030405060708;
    const std::vector<uint8_t> blob = saved(*m);
    const state_layout l = layout_of(blob);
    EXPECT_EQ(l.end, blob.size());

    EXPECT_EQ(get_time(blob, L::base_time), m->scheduler.base_time);
    EXPECT_EQ(int64_t(get_le(blob, L::quantum, 8)), w5_machine::board_quantum);
    EXPECT_EQ(get_le(blob, L::timer_count, 4), 11u);
    for (int i = 0; i < 11; i++) EXPECT_EQ(get_time(blob, L::timer(i) + 37), m->timers[size_t(i)]->expire) << i;
    // After a frame no line event is pending: only registered timers are active, in expiry order.
    size_t active = 0;
    for (const mv::sched_timer* t = m->scheduler.active_timers; t; t = t->next, active++) {
        ASSERT_LT(active, l.entries.size());
        ASSERT_GE(l.entries[active].index, 0);
        EXPECT_EQ(m->timers[size_t(l.entries[active].index)], t);
    }
    EXPECT_EQ(active, l.entries.size());

    EXPECT_EQ(get_le(blob, l.main_ram + 4 * 0x100, 4), 0x11223344u);
    EXPECT_EQ(blob[l.main_ram + 4 * 0x100], 0x44);  // host order: CPU byte 4i + 3 first
    EXPECT_EQ(get_le(blob, l.sound_ram + 18, 2), 0xABCDu);
    EXPECT_EQ(blob[l.shared_ram + 3], 0x5E);
    EXPECT_EQ(get_le(blob, l.palette_ram + 4, 4), 0x00C0FFEEu);
    EXPECT_EQ(get_le(blob, l.pivot_ram + 65534, 2), 0x7654u);
    EXPECT_EQ(get_le(blob, l.latch1, 2), 0x1357u);
    EXPECT_EQ(get_le(blob, l.frame_count, 8), 0x0102030405060708u);
    EXPECT_EQ(get_time(blob, l.vblank_start), m->vblank_start_time);
    EXPECT_EQ(get_le(blob, l.output_clock, 4), 29761u);
    EXPECT_EQ(int64_t(get_le(blob, l.output_clock + 8, 8)), 33601021471053);
    EXPECT_EQ(get_le(blob, l.output_clock + 24, 8), m->output_clock.count);
    EXPECT_EQ(l.pending, m->es5505_clock.count - m->output_clock.count);
    for (int i = 0; i < 10; i++) {
        float g;
        const uint32_t raw = uint32_t(get_le(blob, l.gains + 4 * size_t(i), 4));
        std::memcpy(&g, &raw, 4);
        EXPECT_EQ(g, m->gains[i]);
    }
    EXPECT_EQ(get_le(blob, l.eeprom, 2), m->eeprom.data[0]);
}

TEST(StateFormat, DeviceBlocksHaveTheirFixedSizes) {
    auto m = started_machine("ports_copy");
    struct {
        const char* name;
        size_t size;
        std::function<void(mv::state_writer&)> save;
    } blocks[] = {
        {"execution record", exec_block_size, [&](mv::state_writer& w) { exec_iface_save(m->maincpu_exec, w); }},
        {"sound CPU", 196, [&](mv::state_writer& w) { m->audiocpu.save_state(w); }},
        {"DUART", 224, [&](mv::state_writer& w) { m->duart.save_state(w); }},
        {"ES5505", 4301, [&](mv::state_writer& w) { m->es5505.save_state(w); }},
        {"ES5510", 2099433, [&](mv::state_writer& w) { m->es5510.save_state(w); }},
        {"EEPROM", 182, [&](mv::state_writer& w) { m->eeprom.save_state(w); }},
        {"video", w5_video::state_block_bytes, [&](mv::state_writer& w) { m->video.save_state(w); }},
    };
    for (const auto& b : blocks) {
        mv::state_writer w;
        b.save(w);
        EXPECT_EQ(w.size(), b.size) << b.name;
    }
    EXPECT_EQ(exec_block_size, 4977u);
}

// The state handed over in pieces is the blob, byte for byte.
TEST(StateFormat, PiecesMakeTheBlob) {
    auto m = started_machine("busy_loop");
    run_frames(*m, 30);
    const std::vector<uint8_t> blob = saved(*m);
    struct taken {
        std::vector<uint8_t> bytes;
        size_t pieces = 0;
    } got;
    m->save_state([](void* context, const uint8_t* bytes, size_t size) {
        auto& t = *static_cast<taken*>(context);
        t.bytes.insert(t.bytes.end(), bytes, bytes + size);
        t.pieces++;
    }, &got);
    EXPECT_EQ(got.bytes, blob);
    EXPECT_LT(got.pieces, 100u) << "small fields are gathered, not handed over one by one";
}

// The state with its write marks is the blob too, the delay memory handed over
// whole beside its marks. The marks come only for the epoch the last such save
// returned, of this machine: then they show what was written since (nothing, or all
// of it after a reset); every save takes them and returns a new epoch.
TEST(StateFormat, TheStateWithItsMarksIsTheBlobAndTheMarksHoldOnlyForTheLastEpoch) {
    auto m = started_machine("busy_loop");
    auto other = started_machine("busy_loop");
    run_frames(*m, 3);
    struct taken {
        std::vector<uint8_t> bytes;
        size_t marked_calls = 0, marked_at = 0, marked_size = 0, block = 0;
        std::vector<uint8_t> marks;  // empty: none came
    };
    auto save = [](w5_machine& machine, uint64_t since, taken& t) {
        return machine.save_state_changes(
            [](void* context, const uint8_t* bytes, size_t size) {
                auto& got = *static_cast<taken*>(context);
                got.bytes.insert(got.bytes.end(), bytes, bytes + size);
            },
            [](void* context, const uint8_t* bytes, size_t size, const uint8_t* marks, size_t block) {
                auto& got = *static_cast<taken*>(context);
                got.marked_calls++;
                got.marked_at = got.bytes.size();
                got.marked_size = size;
                got.block = block;
                if (marks) got.marks.assign(marks, marks + (size + block - 1) / block);
                got.bytes.insert(got.bytes.end(), bytes, bytes + size);
            },
            &t, since);
    };
    constexpr size_t blocks = decltype(es5510_device::delay_written)::blocks;
    taken first;
    const uint64_t e1 = save(*m, 0, first);
    EXPECT_NE(e1, 0u);
    EXPECT_EQ(first.bytes, saved(*m));
    ASSERT_EQ(first.marked_calls, 1u);
    EXPECT_EQ(first.marked_at, layout_of(first.bytes).es5510 + 2138) << "the delay memory";
    EXPECT_EQ(first.marked_size, 2u * es5510_device::delay_words);
    EXPECT_EQ(first.block, 2u * decltype(es5510_device::delay_written)::block_words);
    EXPECT_TRUE(first.marks.empty()) << "no epoch asked for";

    taken again;
    const uint64_t e2 = save(*m, e1, again);
    EXPECT_EQ(again.bytes, first.bytes);
    EXPECT_EQ(again.marks, std::vector<uint8_t>(blocks, 0)) << "nothing written since";

    const struct {
        const char* what;
        std::function<uint64_t()> since;  // after what happened
        bool marks;
        uint8_t value;
    } cases[] = {
        {"the last epoch", [&] { return e2; }, true, 0},
        {"an older epoch", [&] { return e1; }, false, 0},
        {"another machine's epoch",
         [&] {
             taken t;
             return save(*other, 0, t);
         },
         false, 0},
        {"the last epoch, the signal processor reset since",
         [&] {
             taken t;
             const uint64_t e = save(*m, 0, t);
             m->es5510.reset();
             return e;
         },
         true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        taken t;
        const uint64_t since = c.since();
        const uint64_t e = save(*m, since, t);
        EXPECT_NE(e, 0u);
        EXPECT_NE(e, since);
        EXPECT_EQ(t.bytes, saved(*m));
        if (c.marks) {
            EXPECT_EQ(t.marks, std::vector<uint8_t>(blocks, c.value));
        } else {
            EXPECT_TRUE(t.marks.empty());
        }
    }
}

TEST(StateFormat, MainCpuImageHoldsNoHostPointers) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 1);
    // Make sure padding and reserved members hold something: they must still be saved as 0.
    m->maincpu.pad_041 = 0x5A;
    m->maincpu.reserved_188[7] = 0x77;
    m->maincpu.pad_16c = 0xFFFFFFFF;
    const std::vector<uint8_t> blob = saved(*m);
    const size_t img = layout_of(blob).cpu_image;
    auto zero = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; i++)
            if (blob[img + i] != 0) return false;
        return true;
    };
    EXPECT_TRUE(zero(0x000, 0x040));  // hooks, callbacks, instruction count
    EXPECT_TRUE(zero(0x170, 0x188));  // dispatch table pointers
    EXPECT_TRUE(zero(0x041, 0x042));
    EXPECT_TRUE(zero(0x043, 0x044));
    EXPECT_TRUE(zero(0x0C4, 0x0D0));
    EXPECT_TRUE(zero(0x115, 0x11D));
    EXPECT_TRUE(zero(0x16C, 0x170));
    EXPECT_TRUE(zero(0x188, 0x296));
    EXPECT_TRUE(zero(0x2A8, 0x2B0));
    EXPECT_EQ(get_le(blob, img + 0x040, 1), 1u);  // lines are levels
    EXPECT_EQ(get_le(blob, img + 0x044, 4), 8u);  // the 68EC020
    EXPECT_EQ(get_le(blob, img + 0x08C, 4), m->maincpu.pc);
    EXPECT_EQ(get_le(blob, img + 0x0D8, 4), m->maincpu.flag_s);
    EXPECT_EQ(get_le(blob, img + 0x108, 4), 0xF71Fu);
    EXPECT_EQ(get_le(blob, img + 0x148, 4), uint32_t(m->maincpu.cycles));
    EXPECT_EQ(get_le(blob, img + 0x2B0, 4), m->maincpu.icache_tag[0]);
    EXPECT_EQ(blob[img + 0x6B0 + 127], m->maincpu.icache_valid[127]);
}

TEST(StateFormat, LoadKeepsTheLiveCpuHooksAndTables) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 2);
    std::vector<uint8_t> blob = saved(*m);
    const size_t img = layout_of(blob).cpu_image;
    for (size_t i = 0; i < 0x40; i++) blob[img + i] = 0xEE;
    for (size_t i = 0x170; i < 0x188; i++) blob[img + i] = 0xEE;
    run_frames(*m, 1);
    const uint64_t count = m->maincpu.interpreted_count;
    const auto* index = m->maincpu.handler_index;
    char err[160] = {};
    ASSERT_TRUE(m->load_state(blob.data(), blob.size(), err, sizeof(err))) << err;
    EXPECT_EQ(m->maincpu.read32, main_map_read);
    EXPECT_EQ(m->maincpu.write32, main_map_write);
    EXPECT_EQ(m->maincpu.fetch32, main_map_fetch);
    EXPECT_EQ(m->maincpu.irq_ack_callback, maincpu_irq_ack);
    EXPECT_EQ(m->maincpu.vector_callback, nullptr);
    EXPECT_EQ(m->maincpu.predecode_hook, nullptr);
    EXPECT_EQ(m->maincpu.handler_index, index);
    EXPECT_EQ(m->maincpu.interpreted_count, count);
    run_frames(*m, 1);  // and it runs on
    EXPECT_GT(m->maincpu.interpreted_count, count);
}

// ---- round trips -------------------------------------------------------------------

// Save A, run M frames, save B; load A, run M frames, save B': B' == B.
void expect_round_trip(w5_machine& m, int frames) {
    const std::vector<uint8_t> a = saved(m);
    char err[160] = {};
    ASSERT_TRUE(m.load_state(a.data(), a.size(), err, sizeof(err))) << err;
    EXPECT_EQ(saved(m), a) << "a loaded blob saves back to itself";
    run_frames(m, frames);
    const std::vector<uint8_t> b = saved(m);
    ASSERT_TRUE(m.load_state(a.data(), a.size(), err, sizeof(err))) << err;
    run_frames(m, frames);
    const std::vector<uint8_t> b2 = saved(m);
    ASSERT_EQ(b2.size(), b.size());
    size_t first_difference = 0;
    while (first_difference < b.size() && b[first_difference] == b2[first_difference]) first_difference++;
    EXPECT_EQ(first_difference, b.size()) << "first difference at " << first_difference;
}

TEST(StateRoundTrip, BusyProgramResumesExactly) {
    auto m = started_machine("ports_copy");
    m->input_word = 0x123;
    run_frames(*m, 3);
    expect_round_trip(*m, 4);
}

TEST(StateRoundTrip, InterruptsResumeExactly) {
    auto m = started_machine("vblank_count");
    run_frames(*m, 2);
    expect_round_trip(*m, 3);
    EXPECT_EQ(uint16_t(0u - m->maincpu.regs[2]), 4);
}

TEST(StateRoundTrip, RightAfterStartWithPendingLineEvents) {
    auto m = started_machine("sound_reset");
    // Reset queued the sound CPU's line 6 and RESET events on timers due now.
    int anonymous = 0;
    for (const mv::sched_timer* t = m->scheduler.active_timers; t; t = t->next) anonymous += t->temporary;
    ASSERT_EQ(anonymous, 2);
    const std::vector<uint8_t> a = saved(*m);
    run_frames(*m, 1);
    char err[160] = {};
    ASSERT_TRUE(m->load_state(a.data(), a.size(), err, sizeof(err))) << err;
    std::vector<const mv::sched_timer*> pending;
    for (const mv::sched_timer* t = m->scheduler.active_timers; t; t = t->next)
        if (t->temporary) pending.push_back(t);
    ASSERT_EQ(pending.size(), 2u);
    for (const mv::sched_timer* t : pending) {
        EXPECT_EQ(t->id, 1);
        EXPECT_EQ(t->user_data, &m->audiocpu_exec);
        EXPECT_EQ(t->callback, mv::input_line_flush);
        EXPECT_TRUE(t->expire.is_zero());
        EXPECT_EQ(t->enabled, 1);
    }
    EXPECT_EQ(pending[0]->param, 6);
    EXPECT_EQ(pending[1]->param, mv::line_reset);
    expect_round_trip(*m, 2);
}

TEST(StateRoundTrip, WithAQueuedMainCpuLineEvent) {
    auto m = started_machine("vblank_count");
    run_frames(*m, 1);
    m->maincpu_exec.set_input_line(5, mv::line_assert);
    const mv::sched_timer* flush = m->scheduler.active_timers;
    ASSERT_TRUE(flush->temporary);
    EXPECT_EQ(flush->user_data, &m->maincpu_exec);
    expect_round_trip(*m, 2);
}

// Bit-bangs a write of `value` to `word` through control port 4 between frames;
// returns with the write cycle running.
void eeprom_write_between_frames(w5_machine& m, uint8_t word, uint16_t value) {
    auto port4 = [&](uint32_t lines) { m.control_write(4, lines, 0xFF); };
    auto bit = [&](int v) {
        port4(0x10 | uint32_t(v) << 2);
        port4(0x18 | uint32_t(v) << 2);
    };
    auto command = [&](int opcode, int address) {
        port4(0x00);
        port4(0x10);
        m.run_frame();  // the start bit must come after chip select rose
        bit(1);
        bit(opcode >> 1 & 1);
        bit(opcode & 1);
        for (int i = 5; i >= 0; i--) bit(address >> i & 1);
    };
    command(0, 0x30);  // write enable
    command(1, word);
    for (int i = 15; i >= 0; i--) bit(value >> i & 1);
    port4(0x00);
}

TEST(StateRoundTrip, WithAnEepromWriteCycleRunning) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 1);
    eeprom_write_between_frames(*m, 9, 0xBEEF);
    ASSERT_EQ(m->eeprom.data[9], 0xBEEF);
    ASSERT_FALSE(m->eeprom.ready());
    ASSERT_GT(m->eeprom.busy_until, m->scheduler.base_time);
    m->control_write(4, 0x10, 0xFF);  // chip select up: data out shows the busy cycle
    EXPECT_EQ(m->eeprom.do_read(), 0);
    expect_round_trip(*m, 2);
    EXPECT_EQ(m->eeprom.do_read(), 1);
}

TEST(StateRoundTrip, ExtraBytesAfterTheVideoBlockAreIgnored) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 2);
    std::vector<uint8_t> blob = saved(*m);
    const std::vector<uint8_t> original = blob;
    blob.insert(blob.end(), 100, 0xCC);
    run_frames(*m, 1);
    ASSERT_TRUE(m->load_state(blob.data(), blob.size()));
    EXPECT_EQ(saved(*m), original);
}

TEST(StateRoundTrip, PendingSoundFramesUpToTheRingSizeLessOne) {
    auto m = started_machine("ports_copy");
    run_frames(*m, 2);
    const std::vector<uint8_t> blob = saved(*m);
    const state_layout l = layout_of(blob);
    auto with_pending = [&](uint64_t n) {
        std::vector<uint8_t> b(blob.begin(), blob.begin() + ptrdiff_t(l.pending_frames));
        const size_t at = b.size();
        b.resize(at + 8);
        put_le<uint64_t>(b, at, n);
        for (uint64_t k = 0; k < n; k++)
            for (int i = 0; i < 8; i++) {
                const size_t p = b.size();
                b.resize(p + 4);
                put_le<int32_t>(b, p, int32_t(k * 8 + uint64_t(i)));
            }
        b.insert(b.end(), blob.begin() + ptrdiff_t(l.last_rate_update), blob.end());
        return b;
    };
    std::vector<uint8_t> ok = with_pending(1023);
    char err[160] = {};
    ASSERT_TRUE(m->load_state(ok.data(), ok.size(), err, sizeof(err))) << err;
    const uint64_t out = m->output_clock.count;
    EXPECT_EQ(m->es5505_ring[(out + 1022) & 1023].pair[3][1], int32_t(1022 * 8 + 7));
    EXPECT_EQ(m->es5505_ring[out & 1023].pair[0][1], 1);
    const std::vector<uint8_t> before = saved(*m);
    std::vector<uint8_t> too_many = with_pending(1024);
    EXPECT_FALSE(m->load_state(too_many.data(), too_many.size(), err, sizeof(err)));
    EXPECT_NE(std::string(err).find("pending sound frames"), std::string::npos) << err;
    EXPECT_EQ(saved(*m), before);
}

}  // namespace
