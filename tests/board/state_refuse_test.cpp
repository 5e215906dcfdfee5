// Bad machine-state blobs: every one is refused with a reason, and the machine then
// saves exactly the bytes it saved before the attempt. After every crafted blob,
// refused or accepted, what the machine saves a few frames on loads again: a state
// it takes must not lead it into one it refuses (rewind and quick saves would stop
// loading).
#include <cmath>
#include <deque>
#include <functional>

#include "machine_fixture.h"
#include "machine_state_layout.h"
#include "state_refuse_fixture.h"

using namespace board_test;

namespace {

using L = state_layout;

const char* const header_reason = "not a machine state of this build (header, version or build word differ)";

class StateRefuse : public state_refuse_fixture {};

TEST_F(StateRefuse, CutAtEveryBlockBoundary) {
    std::vector<size_t> cuts = lay.boundaries();
    cuts.push_back(lay.end - 1);
    cuts.push_back(1);
    cuts.push_back(11);
    for (size_t cut : cuts) {
        ASSERT_LT(cut, good.size());
        std::vector<uint8_t> blob(good.begin(), good.begin() + ptrdiff_t(cut));
        const std::string reason = cut < 12 ? header_reason : "";
        expect_refused(blob, reason, "cut at " + std::to_string(cut));
    }
    // And the machine still runs and loads its own blob afterwards.
    ASSERT_TRUE(m->load_state(good.data(), good.size()));
    m->run_frame();
    EXPECT_EQ(m->frame_count, 3u);
}

TEST_F(StateRefuse, HeaderMismatchTouchesNothing) {
    for (size_t at : {0u, 2u, 4u, 8u, 11u}) {
        std::vector<uint8_t> blob = good;
        blob[at] ^= 0x40;
        expect_refused(blob, header_reason, "header byte " + std::to_string(at));
    }
}

TEST_F(StateRefuse, UnstartedMachineRefusesEveryBlob) {
    w5_machine fresh;
    char err[200] = {};
    EXPECT_FALSE(fresh.load_state(good.data(), good.size(), err, sizeof(err)));
    EXPECT_STREQ(err, "the machine is not started");
    w5_machine::instance = m.get();
}

// One edit of a good blob and the words its refusal must give.
struct bad_blob {
    const char* what;
    const char* reason;
    std::function<void(std::vector<uint8_t>&, const state_layout&)> edit;
};

TEST_F(StateRefuse, OutOfRangeValues) {
    const size_t anon = [&] {
        for (const auto& e : lay.entries)
            if (e.index < 0) return e.offset;
        return size_t(0);
    }();
    ASSERT_NE(anon, 0u);
    const mv::emu_time_t base = get_time(good, L::base_time);
    auto cpu = [&](size_t offset) { return lay.cpu_image + offset; };

    const char* const not_the_models = "main CPU: cycle adjustment is not the 68EC020's";
    const bad_blob cases[] = {
        // scheduler and execution records
        {"quantum zero", "scheduler quantum is not the board's",
         [](auto& b, auto&) { put_le<int64_t>(b, L::quantum, 0); }},
        {"suspend-changes flag 2", "scheduler flag out of range", [](auto& b, auto&) { b[L::suspend_pending] = 2; }},
        {"base time attoseconds out of range", "scheduler base time out of range",
         [](auto& b, auto&) { put_le<int64_t>(b, L::base_time + 8, mv::attoseconds_per_second); }},
        {"queue count 33", "maincpu: input line queue count outside 0-32",
         [](auto& b, auto&) { put_le<int32_t>(b, L::line(0, 4) + 9, 33); }},
        {"queue count -1", "audiocpu: input line queue count outside 0-32",
         [](auto& b, auto&) { put_le<int32_t>(b, L::line(1, 6) + 9, -1); }},
        {"line state 3", "maincpu: input line state out of range", [](auto& b, auto&) { b[L::line(0, 2) + 8] = 3; }},
        {"queued state 7", "maincpu: queued input line state out of range",
         [](auto& b, auto&) { b[L::line(0, 5) + 13] = 7; }},
        {"eat-cycles byte 2", "audiocpu: flag out of range", [](auto& b, auto&) { b[L::exec(1) + 8] = 2; }},
        {"negative cycle total", "maincpu: cycle total out of range",
         [](auto& b, auto&) { put_le<int64_t>(b, L::exec(0) + 10, -5); }},
        {"local time two seconds ahead", "audiocpu: local time more than a second from the base time",
         [&](auto& b, auto&) { put_le<int32_t>(b, L::exec(1) + 18, base.seconds + 2); }},
        {"signal processor enabled", "the signal processor's record is not disabled",
         [](auto& b, auto&) {
             put_le<uint32_t>(b, L::exec(2), 0);
             put_le<uint32_t>(b, L::exec(2) + 4, 0);
         }},
        // timers
        {"ten registered timers", "the number of board timers differs",
         [](auto& b, auto&) { put_le<uint32_t>(b, L::timer_count, 10); }},
        {"timer enabled byte 2", "timer enabled flag out of range", [](auto& b, auto&) { b[L::timer(4)] = 2; }},
        {"timer period of 1 as", "timer period too short",
         [](auto& b, auto&) {
             put_time(b, L::timer(0) + 5, mv::time_from_attoseconds(1));
         }},
        {"active index 11", "an active timer names no board timer",
         [](auto& b, auto& l) { put_le<int32_t>(b, l.entries[0].offset, 11); }},
        {"active timer named twice", "an active timer is named twice",
         [](auto& b, auto& l) {
             const int32_t first = int32_t(get_le(b, l.entries[1].offset, 4));
             put_le<int32_t>(b, l.entries[2].offset, first);
         }},
        {"active count huge", "too many active timers",
         [](auto& b, auto&) { put_le<uint32_t>(b, L::active_count, 0xFFFFFFFF); }},
        {"line event on line 35", "input-line event names a line outside 0-34",
         [&](auto& b, auto&) { put_le<int32_t>(b, anon + 12, 35); }},
        {"line event on line -1", "input-line event names a line outside 0-34",
         [&](auto& b, auto&) { put_le<int32_t>(b, anon + 12, -1); }},
        {"line event enabled byte 2", "an active timer is not armed", [&](auto& b, auto&) { b[anon + 48] = 2; }},
        {"active timers out of order", "active timers not in expiry order after the base time",
         [](auto& b, auto& l) {
             // Swap two registered entries (4 bytes each) with different expiries.
             size_t a = 0, c = 0;
             for (const auto& e : l.entries) {
                 if (e.index < 0) continue;
                 if (!a) a = e.offset;
                 else if (!c) c = e.offset;
             }
             const int32_t x = int32_t(get_le(b, a, 4)), y = int32_t(get_le(b, c, 4));
             put_le<int32_t>(b, a, y);
             put_le<int32_t>(b, c, x);
         }},
        {"active timer before the base time", "active timers not in expiry order after the base time",
         [](auto& b, auto& l) {
             const int32_t first = l.entries[0].index < 0 ? int32_t(get_le(b, l.entries[1].offset, 4))
                                                          : int32_t(get_le(b, l.entries[0].offset, 4));
             const mv::emu_time_t base = get_time(b, L::base_time);
             put_time(b, L::timer(first) + 37, mv::time_sub(base, mv::time_from_attoseconds(1)));
         }},
        // main CPU
        {"supervisor flag 3", "main CPU: supervisor flag out of range",
         [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x0D8), 3); }},
        {"master flag 1", "main CPU: master flag out of range",
         [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x0DC), 1); }},
        {"interrupt mask 0x701", "main CPU: interrupt level out of range",
         [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x0F4), 0x701); }},
        {"model word 7", "main CPU: processor model is not the 68EC020",
         [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x044), 7); }},
        {"stop state 2", "main CPU: stop state out of range",
         [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x0FC), 2); }},
        {"run mode 3", "main CPU: run mode out of range", [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x110), 3); }},
        {"cache valid byte 2", "main CPU: instruction cache valid flag out of range",
         [&](auto& b, auto&) { b[cpu(0x6B0 + 5)] = 2; }},
        {"reset cycles huge", "main CPU: reset cycles out of range",
         [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x14C), 0x7FFFFFFF); }},
        {"shift cycles huge", not_the_models, [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x13C), 1 << 20); }},
        // The cycle constants are the model's: with MOVEM.l at -64 a slice ran without end.
        {"MOVEM.l cycles -64", not_the_models, [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x138), -64); }},
        {"Bcc.b not taken -1", not_the_models, [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x120), -1); }},
        {"Bcc.w not taken 1", not_the_models, [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x124), 1); }},
        {"DBcc taken -1", not_the_models, [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x128), -1); }},
        {"DBcc expired 3", not_the_models, [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x12C), 3); }},
        {"Scc true 2", not_the_models, [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x130), 2); }},
        {"MOVEM.w cycles 5", not_the_models, [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x134), 5); }},
        {"shift cycles 0", not_the_models, [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x13C), 0); }},
        {"RESET instruction 100 cycles", "main CPU: RESET instruction cycles are not the 68EC020's",
         [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x140), 100); }},
        {"status register mask 0", "main CPU: status register mask out of range",
         [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x108), 0); }},
        // devices
        {"sound CPU state 1535", "sound CPU state number out of range",
         [](auto& b, auto& l) { put_le<uint16_t>(b, l.sound_cpu + 180, 1535); }},
        {"DUART FIFO count 5", "DUART receive FIFO count out of range",
         [](auto& b, auto& l) { put_le<int32_t>(b, l.duart + 16 + 63 + 31, 5); }},
        {"DUART data bits 12", "serial data bits out of range", [](auto& b, auto& l) { b[l.duart + 16 + 1] = 12; }},
        {"ES5505 active voices 32", "ES5505 active-voice count out of range",
         [](auto& b, auto& l) { b[l.es5505 + 5] = 32; }},
        {"ES5505 voice number 40", "ES5505 voice number out of range",
         [](auto& b, auto& l) { b[l.es5505 + 13 + 3 * 128 + 120] = 40; }},
        {"ES5510 program counter 200", "ES5510 program counter out of range",
         [](auto& b, auto& l) { b[l.es5510 + 5] = 200; }},
        {"EEPROM state 6", "", [](auto& b, auto& l) { b[l.eeprom + 128] = 6; }},
        {"EEPROM chip select 2", "", [](auto& b, auto& l) { b[l.eeprom + 129] = 2; }},
        // board fields
        {"coin lockout 2", "board flag out of range", [](auto& b, auto& l) { b[l.coin_lockout + 1] = 2; }},
        {"signal processor halt 2", "board flag out of range", [](auto& b, auto& l) { b[l.dsp_halt] = 2; }},
        {"volume index 70", "volume index out of range", [](auto& b, auto& l) { b[l.mb87078_index + 2] = 70; }},
        {"gain NaN", "gain out of range",
         [](auto& b, auto& l) {
             const float nan = std::nanf("");
             uint32_t raw;
             std::memcpy(&raw, &nan, 4);
             put_le<uint32_t>(b, l.gains + 8, raw);
         }},
        {"gain 1e30", "gain out of range",
         [](auto& b, auto& l) {
             const float big = 1e30f;
             uint32_t raw;
             std::memcpy(&raw, &big, 4);
             put_le<uint32_t>(b, l.gains, raw);
         }},
        {"sample rate 0", "sample clock out of range",
         [](auto& b, auto& l) { put_le<uint32_t>(b, l.output_clock, 0); }},
        {"sample period not the rate's", "sample clock out of range",
         [](auto& b, auto& l) { put_le<int64_t>(b, l.es5505_clock + 8, 1000); }},
        {"sample clock ten seconds behind", "sample clock out of range",
         [&](auto& b, auto& l) { put_le<int32_t>(b, l.output_clock + 16, base.seconds - 10); }},
        {"pending rate 5", "pending sample rate out of range",
         [](auto& b, auto& l) { put_le<uint32_t>(b, l.pending_output_rate, 5); }},
        // Counts near 2^64 wrapped the lead of the ES5505 over the output: every ES5505
        // frame was dropped and the next save wrote about 2^64 pending frames.
        {"sample counts near 2^64", "sample clock out of range",
         [](auto& b, auto& l) {
             put_le<uint64_t>(b, l.es5505_clock + 24, ~uint64_t(0) - 4);
             put_le<uint64_t>(b, l.output_clock + 24, ~uint64_t(0) - 4);
         }},
        {"ES5505 1,024 frames behind the output", "the ES5505 runs more than 1,023 frames ahead of the output or behind it",
         [](auto& b, auto& l) { put_le<uint64_t>(b, l.output_clock + 24, get_le(b, l.es5505_clock + 24, 8) + 1024); }},
        // A clock behind the base time would be caught up in one burst.
        {"output clock two samples behind", "sample clock out of range",
         [](auto& b, auto& l) { put_le<uint32_t>(b, l.output_clock + 20, uint32_t(get_le(b, l.output_clock + 20, 4)) - 2); }},
        {"ES5505 clock two samples behind", "sample clock out of range",
         [](auto& b, auto& l) { put_le<uint32_t>(b, l.es5505_clock + 20, uint32_t(get_le(b, l.es5505_clock + 20, 4)) - 2); }},
        {"sound output timer a sample late", "the sound output timer is not armed for the next output sample",
         [](auto& b, auto&) {
             constexpr int sound_output = 10;  // timers 1-5, the DUART's 9-13, then 6
             const mv::emu_time_t at = get_time(b, L::timer(sound_output) + 37);
             put_time(b, L::timer(sound_output) + 37, mv::time_add(at, mv::time_from_attoseconds(1)));
         }},
        {"vblank start ahead of the base time", "frame timing out of range",
         [&](auto& b, auto& l) { put_time(b, l.vblank_start, mv::time_add(base, mv::time_from_attoseconds(1))); }},
    };
    for (const bad_blob& c : cases) {
        std::vector<uint8_t> blob = good;
        c.edit(blob, lay);
        expect_refused(blob, c.reason, c.what);
    }
}

// The sample clock of a blob (the layout of sample_clock's fields) at another rate,
// moved as a running clock moves at a rate change.
void clock_to_rate(std::vector<uint8_t>& b, size_t at, uint32_t rate) {
    sample_clock c;
    c.rate = uint32_t(get_le(b, at, 4));
    c.period = int64_t(get_le(b, at + 8, 8));
    c.second = int32_t(get_le(b, at + 16, 4));
    c.index = uint32_t(get_le(b, at + 20, 4));
    c.count = get_le(b, at + 24, 8);
    c.change_rate(rate);
    put_le<uint32_t>(b, at, c.rate);
    put_le<int64_t>(b, at + 8, c.period);
    put_le<int32_t>(b, at + 16, c.second);
    put_le<uint32_t>(b, at + 20, c.index);
}

// The chip reports its rate to both clocks at once, so the board never has them apart.
// Each alone in range, two rates apart (in force or pending) drift the ES5505 away from
// the output by a frame every few samples, until the board's own saves are refused.
TEST_F(StateRefuse, SampleClocksAtTwoRates) {
    constexpr uint32_t other = 40000, third = 44100;
    constexpr int sound_output = 10;  // the output timer's place among the registered timers
    struct rates_case {
        const char* what;
        bool accepted;
        std::function<void(std::vector<uint8_t>&, const state_layout&)> edit;
    };
    const rates_case cases[] = {
        {"the ES5505 clock at another rate", false,
         [](auto& b, auto& l) { clock_to_rate(b, l.es5505_clock, other); }},
        {"the ES5505 to change rate, the output not", false,
         [](auto& b, auto& l) { put_le<uint32_t>(b, l.pending_es5505_rate, other); }},
        {"the output to change rate, the ES5505 not", false,
         [](auto& b, auto& l) { put_le<uint32_t>(b, l.pending_output_rate, other); }},
        {"the two to change to different rates", false,
         [](auto& b, auto& l) {
             put_le<uint32_t>(b, l.pending_es5505_rate, other);
             put_le<uint32_t>(b, l.pending_output_rate, third);
         }},
        {"both to change to one rate", true,
         [](auto& b, auto& l) {
             put_le<uint32_t>(b, l.pending_es5505_rate, other);
             put_le<uint32_t>(b, l.pending_output_rate, other);
         }},
        {"both at another rate", true,
         [](auto& b, auto& l) {
             clock_to_rate(b, l.es5505_clock, other);
             clock_to_rate(b, l.output_clock, other);
             sample_clock out;
             out.second = int32_t(get_le(b, l.output_clock + 16, 4));
             out.index = uint32_t(get_le(b, l.output_clock + 20, 4));
             out.period = int64_t(get_le(b, l.output_clock + 8, 8));
             put_time(b, L::timer(sound_output) + 37, mv::time_add(out.position(), mv::time_from_attoseconds(1)));
         }},
    };
    for (const rates_case& c : cases) {
        std::vector<uint8_t> blob = good;
        c.edit(blob, lay);
        if (!c.accepted) {
            expect_refused(blob, "the ES5505's and the output's sample rates differ", c.what);
            continue;
        }
        char err[200] = {};
        ASSERT_TRUE(m->load_state(blob.data(), blob.size(), err, sizeof(err))) << c.what << ": " << err;
        EXPECT_EQ(saved(*m), blob) << c.what;
        expect_own_saves_load(c.what);
    }
}

TEST_F(StateRefuse, ActiveListWithoutTheVblankOrEmpty) {
    expect_refused(with_active(good, lay, {}), "no timer is active", "empty active list");
    std::vector<state_layout::entry> keep;
    for (const auto& e : lay.entries)
        if (e.index != 2) keep.push_back(e);  // timer 3, the vblank, sits at position 2
    ASSERT_EQ(keep.size() + 1, lay.entries.size());
    expect_refused(with_active(good, lay, keep), "the vblank timer is not armed within a second", "vblank not active");
    // The same rebuild with every entry kept is the good blob itself.
    EXPECT_EQ(with_active(good, lay, lay.entries), good);
}

// Without the output timer in the active list no sample would come again.
TEST_F(StateRefuse, SoundOutputTimerNotActive) {
    std::vector<state_layout::entry> keep;
    for (const auto& e : lay.entries)
        if (e.index != 10) keep.push_back(e);  // timer 6 is the eleventh registered
    ASSERT_EQ(keep.size() + 1, lay.entries.size());
    expect_refused(with_active(good, lay, keep), "the sound output timer is not armed for the next output sample",
                   "output timer not active");
}

TEST_F(StateRefuse, RepeatedRefusalsDoNotGrowTheTimerPool) {
    std::vector<uint8_t> blob = good;
    blob[lay.dsp_halt] = 2;
    expect_refused(blob, "board flag out of range", "first");
    const size_t owned = m->scheduler.owned_timers().size();
    for (int i = 0; i < 20; i++) {
        char err[200];
        EXPECT_FALSE(m->load_state(blob.data(), blob.size(), err, sizeof(err)));
        ASSERT_TRUE(m->load_state(good.data(), good.size()));
    }
    EXPECT_EQ(m->scheduler.owned_timers().size(), owned);
}

// Loads that succeed walk the old timer lists too: every pending line-event timer,
// wherever it stands in the active list, goes back to the free list, so loading
// the same blob again and again (as rewind does) keeps the pool at one size.
TEST_F(StateRefuse, RepeatedLoadsReturnEveryLineEventTimer) {
    // Move the anonymous entry behind the first registered one, due at that one's
    // expiry, so the loaded active list holds a registered timer before it.
    std::vector<state_layout::entry> order;
    state_layout::entry anon_entry{};
    for (const auto& e : lay.entries) {
        if (e.index < 0) anon_entry = e;
        else order.push_back(e);
    }
    ASSERT_LT(anon_entry.index, 0);
    ASSERT_FALSE(order.empty());
    order.insert(order.begin() + 1, anon_entry);
    std::vector<uint8_t> blob = with_active(good, lay, order);
    const mv::emu_time_t first_expiry = get_time(good, L::timer(order[0].index) + 37);
    const size_t anon_at = L::active_count + 4 + 4;  // behind the count and the first entry
    ASSERT_EQ(int32_t(get_le(blob, anon_at, 4)), -1);
    put_time(blob, anon_at + 32, first_expiry);  // index, id, device, param, start, then the expiry

    char err[200] = {};
    ASSERT_TRUE(m->load_state(blob.data(), blob.size(), err, sizeof(err))) << err;
    ASSERT_FALSE(m->scheduler.active_timers->temporary);
    ASSERT_TRUE(m->scheduler.active_timers->next->temporary);
    const size_t owned = m->scheduler.owned_timers().size();
    const size_t free_count = m->scheduler.free_timers.size();
    for (int i = 0; i < 10; i++) ASSERT_TRUE(m->load_state(blob.data(), blob.size(), err, sizeof(err))) << err;
    EXPECT_EQ(m->scheduler.owned_timers().size(), owned);
    EXPECT_EQ(m->scheduler.free_timers.size(), free_count);
    // A refusal after such a state puts it back with the same pool.
    std::vector<uint8_t> bad = blob;
    bad[lay.dsp_halt] = 2;  // the reorder kept every offset from the CPU image on
    EXPECT_FALSE(m->load_state(bad.data(), bad.size(), err, sizeof(err)));
    EXPECT_EQ(m->scheduler.owned_timers().size(), owned);
    EXPECT_EQ(saved(*m), blob);
    // Every timer is in exactly one place: a list or the free list.
    size_t listed = 0;
    for (mv::sched_timer* t = m->scheduler.active_timers; t; t = t->next) listed++;
    for (mv::sched_timer* t = m->scheduler.inactive_timers; t; t = t->next) listed++;
    EXPECT_EQ(listed + m->scheduler.free_timers.size(), owned);
    expect_own_saves_load("the line event behind a registered timer");
}

}  // namespace

// Every time the loader checks, at its exact bound: the value at the bound loads (and
// saves again to the same blob), the value one attosecond or one unit past it is
// refused for that bound's own reason, not a later check's.
TEST_F(StateRefuse, TimeBoundsAtTheirEdges) {
    // Past the first second, so that the bounds behind the base time are reachable too,
    // with a line event queued again.
    run_frames(*m, 60);
    m->maincpu_exec.set_input_line(5, mv::line_clear);
    good = saved(*m);
    lay = layout_of(good);
    constexpr int64_t second = mv::attoseconds_per_second;
    const mv::emu_time_t base = get_time(good, L::base_time);
    const mv::emu_time_t one_second = mv::time_from_attoseconds(second);
    const mv::emu_time_t one_as = mv::time_from_attoseconds(1);
    ASSERT_GE(base.seconds, 1);
    auto seconds_of = [](std::vector<uint8_t>& b, size_t at, int32_t v) { put_le<int32_t>(b, at, v); };
    auto attos_of = [](std::vector<uint8_t>& b, size_t at, int64_t v) { put_le<int64_t>(b, at + 8, v); };
    // A registered timer that is not active, whose times nothing else orders.
    const int registered = int(get_le(good, L::timer_count, 4));
    int idle = -1;
    for (int i = 0; i < registered && idle < 0; i++) {
        bool active = false;
        for (const auto& e : lay.entries) active = active || e.index == i;
        if (!active) idle = i;
    }
    ASSERT_GE(idle, 0);
    size_t anon = 0;
    for (const auto& e : lay.entries)
        if (e.index < 0) anon = e.offset;
    ASSERT_NE(anon, 0u);
    // The first active timer's expiry: the earliest the base time may be behind.
    const int32_t first_index = int32_t(get_le(good, lay.entries[0].offset, 4));
    const size_t first_expiry = first_index < 0 ? lay.entries[0].offset + 32 : L::timer(first_index) + 37;
    ASSERT_EQ(get_time(good, first_expiry), base) << "the queued line event is due now";
    // The vblank (timer 3, at position 2) moved to the end of the active list.
    std::vector<state_layout::entry> vblank_last;
    for (const auto& e : lay.entries)
        if (e.index != 2) vblank_last.push_back(e);
    for (const auto& e : lay.entries)
        if (e.index == 2) vblank_last.push_back(e);
    const std::vector<uint8_t> vblank_moved = with_active(good, lay, vblank_last);
    ASSERT_EQ(vblank_moved.size(), good.size());
    // The good blob's vblank starts at the base time: that row starts from the blob
    // of the row a second behind.
    std::vector<uint8_t> vblank_start_behind = good;
    put_time(vblank_start_behind, lay.vblank_start, mv::time_sub(base, one_second));

    const char* const base_reason = "scheduler base time out of range";
    const char* const order_reason = "active timers not in expiry order after the base time";
    const char* const timer_reason = "timer time out of range";
    const char* const event_reason = "input-line event time out of range";
    const char* const frame_reason = "frame timing out of range";
    // The EEPROM's reader refuses its own times as it reads them.
    const char* const eeprom_reason = "the state ends early or holds a value out of range";
    const std::string local_reason = ": local time more than a second from the base time";
    std::vector<edge_case> cases = {
        {"base time attoseconds 10^18", base_reason, [&](auto& b) { attos_of(b, L::base_time, second); }},
        {"base time attoseconds -1", base_reason, [&](auto& b) { attos_of(b, L::base_time, -1); }},
        {"base time seconds -1", base_reason, [&](auto& b) { seconds_of(b, L::base_time, -1); }},
        {"base time never", base_reason, [&](auto& b) { put_time(b, L::base_time, mv::emu_time_t::never); }},
        {"base time one attosecond past the first expiry", order_reason,
         [&](auto& b) { put_time(b, L::base_time, mv::time_add(base, one_as)); }},
        // The good blob has the first active timer at the base time already: the edge
        // moved an attosecond on, both together.
        {"first active timer at the base time, both an attosecond later", "",
         [&](auto& b) {
             put_time(b, L::base_time, mv::time_add(base, one_as));
             put_time(b, first_expiry, mv::time_add(base, one_as));
         }},
        {"first active timer an attosecond before the base time", order_reason,
         [&](auto& b) { put_time(b, first_expiry, mv::time_sub(base, one_as)); }},
        {"vblank a second ahead", "",
         [&](auto& b) { put_time(b, L::timer(2) + 37, mv::time_add(base, one_second)); }, &vblank_moved},
        {"vblank a second and an attosecond ahead", "the vblank timer is not armed within a second",
         [&](auto& b) { put_time(b, L::timer(2) + 37, mv::time_add(mv::time_add(base, one_second), one_as)); },
         &vblank_moved},
        {"vblank start at the base time", "", [&](auto& b) { put_time(b, lay.vblank_start, base); },
         &vblank_start_behind},
        {"vblank start an attosecond after the base time", frame_reason,
         [&](auto& b) { put_time(b, lay.vblank_start, mv::time_add(base, one_as)); }},
    };
    cases.push_back({"vblank start a second behind", "",
                     [&](auto& b) { put_time(b, lay.vblank_start, mv::time_sub(base, one_second)); }});
    cases.push_back({"vblank start a second and an attosecond behind", frame_reason, [&](auto& b) {
                         put_time(b, lay.vblank_start, mv::time_sub(mv::time_sub(base, one_second), one_as));
                     }});
    // Each execution record's local time: a second either side of the base time.
    const char* const names[] = {"maincpu", "audiocpu", "esp"};
    for (int r = 0; r < 3; r++) {
        const size_t at = L::exec(r) + 18;
        const std::string who = names[r];
        const std::string reason = who + local_reason;
        cases.push_back({who + " local time a second ahead", "",
                         [=](auto& b) { put_time(b, at, mv::time_add(base, one_second)); }});
        cases.push_back({who + " local time a second and an attosecond ahead", reason,
                         [=](auto& b) { put_time(b, at, mv::time_add(mv::time_add(base, one_second), one_as)); }});
        cases.push_back({who + " local time attoseconds 10^18", reason, [=](auto& b) { attos_of(b, at, second); }});
        cases.push_back({who + " local time attoseconds -1", reason, [=](auto& b) { attos_of(b, at, -1); }});
        cases.push_back({who + " local time a second behind", "",
                         [=](auto& b) { put_time(b, at, mv::time_sub(base, one_second)); }});
        cases.push_back({who + " local time a second and an attosecond behind", reason, [=](auto& b) {
                             put_time(b, at, mv::time_sub(mv::time_sub(base, one_second), one_as));
                         }});
    }
    // Times held only as times: the last attosecond of a second and "never" load, one
    // past either is refused. Each registered timer field of an idle timer, the queued
    // line event's start, the frame-timing stamps and the EEPROM's two times.
    struct plain_time {
        std::string what;
        size_t at;
        std::string reason;
        bool never_allowed;
    };
    const plain_time plain[] = {
        {"idle timer period", L::timer(idle) + 5, timer_reason, true},
        {"idle timer start", L::timer(idle) + 21, timer_reason, true},
        {"idle timer expiry", L::timer(idle) + 37, timer_reason, true},
        {"line event start", anon + 16, event_reason, false},
        {"last rate update", lay.last_rate_update, frame_reason, false},
        {"vblank end", lay.vblank_end, frame_reason, false},
        {"EEPROM busy time", lay.eeprom + 150, eeprom_reason, false},
        {"EEPROM chip-select time", lay.eeprom + 166, eeprom_reason, false},
    };
    // An idle timer's period and expiry are "never" in the good blob already: the
    // row that loads "never" starts from the blob of the row at attoseconds 0.
    std::deque<std::vector<uint8_t>> off_never;
    for (const plain_time& p : plain) {
        const size_t at = p.at;
        auto set = [at](int32_t seconds, int64_t attoseconds) {
            return [=](std::vector<uint8_t>& b) { put_time(b, at, mv::emu_time_t{seconds, attoseconds}); };
        };
        cases.push_back({p.what + " attoseconds 10^18 - 1", "", set(1, second - 1)});
        cases.push_back({p.what + " attoseconds 10^18", p.reason, set(1, second)});
        cases.push_back({p.what + " attoseconds 0", "", set(1, 0)});
        cases.push_back({p.what + " attoseconds -1", p.reason, set(1, -1)});
        cases.push_back({p.what + " seconds 0", "", set(0, second - 1)});
        cases.push_back({p.what + " seconds -1", p.reason, set(-1, 0)});
        if (p.never_allowed) {
            off_never.push_back(good);
            set(1, 0)(off_never.back());
            cases.push_back({p.what + " never", "", [=](auto& b) { put_time(b, at, mv::emu_time_t::never); },
                             &off_never.back()});
            cases.push_back({p.what + " never and an attosecond", p.reason, [=](auto& b) {
                                 put_time(b, at, mv::emu_time_t::never);
                                 attos_of(b, at, 1);
                             }});
            cases.push_back({p.what + " a second past never", p.reason,
                             [=](auto& b) { seconds_of(b, at, mv::never_seconds + 1); }});
        }
    }
    // The shortest period a periodic timer may have: half a bit at 1 Mbit/s.
    constexpr int64_t shortest = 100000000000;
    cases.push_back({"idle timer period 100 ns", "",
                     [=](auto& b) { put_time(b, L::timer(idle) + 5, mv::time_from_attoseconds(shortest)); }});
    cases.push_back({"idle timer period 100 ns less an attosecond", "timer period too short",
                     [=](auto& b) { put_time(b, L::timer(idle) + 5, mv::time_from_attoseconds(shortest - 1)); }});

    run_edges(cases);
    // The blobs the edges start from load and save back whole themselves.
    std::vector<const std::vector<uint8_t>*> starts = {&good, &vblank_moved, &vblank_start_behind};
    for (const std::vector<uint8_t>& b : off_never) starts.push_back(&b);
    for (const std::vector<uint8_t>* from : starts) {
        ASSERT_TRUE(m->load_state(from->data(), from->size()));
        EXPECT_EQ(saved(*m), *from);
    }
}
