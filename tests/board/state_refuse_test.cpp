// Bad machine-state blobs: every one is refused with a reason, and the machine then
// saves exactly the bytes it saved before the attempt. After every crafted blob,
// refused or accepted, what the machine saves a few frames on loads again: a state
// it takes must not lead it into one it refuses (rewind and quick saves would stop
// loading).
#include <cmath>
#include <functional>

#include "machine_fixture.h"
#include "machine_state_layout.h"

using namespace board_test;

namespace {

using L = state_layout;

class StateRefuse : public ::testing::Test {
protected:
    void SetUp() override {
        m = started_machine("vblank_count");
        run_frames(*m, 2);
        // A queued main-CPU line event gives the blob an anonymous timer entry.
        m->maincpu_exec.set_input_line(5, mv::line_assert);
        good = saved(*m);
        lay = layout_of(good);
    }

    // Loads the blob, expects a refusal whose reason mentions `reason`, and expects
    // the machine to be as it was.
    void expect_refused(const std::vector<uint8_t>& blob, const std::string& reason, const std::string& what) {
        char err[200] = {};
        EXPECT_FALSE(m->load_state(blob.data(), blob.size(), err, sizeof(err))) << what;
        EXPECT_NE(std::string(err).find(reason), std::string::npos) << what << ": reason was \"" << err << "\"";
        const bool unchanged = saved(*m) == good;
        EXPECT_TRUE(unchanged) << what << ": the machine changed";
        // A refusal that left the good state byte for byte leaves nothing new to run
        // on from: that state is run on once per test.
        if (!unchanged || !good_runs_on) expect_own_saves_load(what);
        good_runs_on = good_runs_on || unchanged;
    }

    // Its own saves a few frames on load again; then the good blob goes back.
    void expect_own_saves_load(const std::string& what) {
        EXPECT_EQ(own_save_refused(*m, 8), "") << what << ": a later save of the machine is refused";
        ASSERT_TRUE(m->load_state(good.data(), good.size())) << what;
    }

    bool good_runs_on = false;
    std::unique_ptr<w5_machine> m;
    std::vector<uint8_t> good;
    state_layout lay;
};

TEST_F(StateRefuse, CutAtEveryBlockBoundary) {
    std::vector<size_t> cuts = lay.boundaries();
    cuts.push_back(lay.end - 1);
    cuts.push_back(1);
    cuts.push_back(11);
    for (size_t cut : cuts) {
        ASSERT_LT(cut, good.size());
        std::vector<uint8_t> blob(good.begin(), good.begin() + ptrdiff_t(cut));
        const std::string reason = cut < 12 ? "header" : "";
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
        expect_refused(blob, "header", "header byte " + std::to_string(at));
    }
}

TEST_F(StateRefuse, UnstartedMachineRefusesEveryBlob) {
    w5_machine fresh;
    char err[200] = {};
    EXPECT_FALSE(fresh.load_state(good.data(), good.size(), err, sizeof(err)));
    EXPECT_NE(std::string(err).find("not started"), std::string::npos) << err;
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

    const bad_blob cases[] = {
        // scheduler and execution records
        {"quantum zero", "quantum", [](auto& b, auto&) { put_le<int64_t>(b, L::quantum, 0); }},
        {"suspend-changes flag 2", "flag", [](auto& b, auto&) { b[L::suspend_pending] = 2; }},
        {"base time attoseconds out of range", "base time",
         [](auto& b, auto&) { put_le<int64_t>(b, L::base_time + 8, mv::attoseconds_per_second); }},
        {"queue count 33", "0-32", [](auto& b, auto&) { put_le<int32_t>(b, L::line(0, 4) + 9, 33); }},
        {"queue count -1", "0-32", [](auto& b, auto&) { put_le<int32_t>(b, L::line(1, 6) + 9, -1); }},
        {"line state 3", "state", [](auto& b, auto&) { b[L::line(0, 2) + 8] = 3; }},
        {"queued state 7", "queued", [](auto& b, auto&) { b[L::line(0, 5) + 13] = 7; }},
        {"eat-cycles byte 2", "flag", [](auto& b, auto&) { b[L::exec(1) + 8] = 2; }},
        {"negative cycle total", "cycle total", [](auto& b, auto&) { put_le<int64_t>(b, L::exec(0) + 10, -5); }},
        {"local time two seconds ahead", "local time",
         [&](auto& b, auto&) { put_le<int32_t>(b, L::exec(1) + 18, base.seconds + 2); }},
        {"signal processor enabled", "signal processor",
         [](auto& b, auto&) {
             put_le<uint32_t>(b, L::exec(2), 0);
             put_le<uint32_t>(b, L::exec(2) + 4, 0);
         }},
        // timers
        {"ten registered timers", "number of board timers", [](auto& b, auto&) { put_le<uint32_t>(b, L::timer_count, 10); }},
        {"timer enabled byte 2", "enabled", [](auto& b, auto&) { b[L::timer(4)] = 2; }},
        {"timer period of 1 as", "period",
         [](auto& b, auto&) {
             put_time(b, L::timer(0) + 5, mv::time_from_attoseconds(1));
         }},
        {"active index 11", "names no board timer",
         [](auto& b, auto& l) { put_le<int32_t>(b, l.entries[0].offset, 11); }},
        {"active timer named twice", "named twice",
         [](auto& b, auto& l) {
             const int32_t first = int32_t(get_le(b, l.entries[1].offset, 4));
             put_le<int32_t>(b, l.entries[2].offset, first);
         }},
        {"active count huge", "too many", [](auto& b, auto&) { put_le<uint32_t>(b, L::active_count, 0xFFFFFFFF); }},
        {"line event on line 35", "0-34", [&](auto& b, auto&) { put_le<int32_t>(b, anon + 12, 35); }},
        {"line event on line -1", "0-34", [&](auto& b, auto&) { put_le<int32_t>(b, anon + 12, -1); }},
        {"line event enabled byte 2", "not armed", [&](auto& b, auto&) { b[anon + 48] = 2; }},
        {"active timers out of order", "expiry order",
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
        {"active timer before the base time", "expiry order",
         [](auto& b, auto& l) {
             const int32_t first = l.entries[0].index < 0 ? int32_t(get_le(b, l.entries[1].offset, 4))
                                                          : int32_t(get_le(b, l.entries[0].offset, 4));
             const mv::emu_time_t base = get_time(b, L::base_time);
             put_time(b, L::timer(first) + 37, mv::time_sub(base, mv::time_from_attoseconds(1)));
         }},
        // main CPU
        {"supervisor flag 3", "supervisor", [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x0D8), 3); }},
        {"master flag 1", "master", [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x0DC), 1); }},
        {"interrupt mask 0x701", "interrupt level", [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x0F4), 0x701); }},
        {"model word 7", "68EC020", [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x044), 7); }},
        {"stop state 2", "stop state", [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x0FC), 2); }},
        {"run mode 3", "run mode", [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x110), 3); }},
        {"cache valid byte 2", "cache", [&](auto& b, auto&) { b[cpu(0x6B0 + 5)] = 2; }},
        {"reset cycles huge", "reset cycles", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x14C), 0x7FFFFFFF); }},
        {"shift cycles huge", "cycle adjustment", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x13C), 1 << 20); }},
        // The cycle constants are the model's: with MOVEM.l at -64 a slice ran without end.
        {"MOVEM.l cycles -64", "not the 68EC020's", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x138), -64); }},
        {"Bcc.b not taken -1", "not the 68EC020's", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x120), -1); }},
        {"Bcc.w not taken 1", "not the 68EC020's", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x124), 1); }},
        {"DBcc taken -1", "not the 68EC020's", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x128), -1); }},
        {"DBcc expired 3", "not the 68EC020's", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x12C), 3); }},
        {"Scc true 2", "not the 68EC020's", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x130), 2); }},
        {"MOVEM.w cycles 5", "not the 68EC020's", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x134), 5); }},
        {"shift cycles 0", "not the 68EC020's", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x13C), 0); }},
        {"RESET instruction 100 cycles", "RESET", [&](auto& b, auto&) { put_le<int32_t>(b, cpu(0x140), 100); }},
        {"status register mask 0", "status register mask", [&](auto& b, auto&) { put_le<uint32_t>(b, cpu(0x108), 0); }},
        // devices
        {"sound CPU state 1535", "sound CPU state", [](auto& b, auto& l) { put_le<uint16_t>(b, l.sound_cpu + 180, 1535); }},
        {"DUART FIFO count 5", "FIFO", [](auto& b, auto& l) { put_le<int32_t>(b, l.duart + 16 + 63 + 31, 5); }},
        {"DUART data bits 12", "data bits", [](auto& b, auto& l) { b[l.duart + 16 + 1] = 12; }},
        {"ES5505 active voices 32", "active-voice", [](auto& b, auto& l) { b[l.es5505 + 5] = 32; }},
        {"ES5505 voice number 40", "voice number", [](auto& b, auto& l) { b[l.es5505 + 13 + 3 * 128 + 120] = 40; }},
        {"ES5510 program counter 200", "program counter", [](auto& b, auto& l) { b[l.es5510 + 5] = 200; }},
        {"EEPROM state 6", "", [](auto& b, auto& l) { b[l.eeprom + 128] = 6; }},
        {"EEPROM chip select 2", "", [](auto& b, auto& l) { b[l.eeprom + 129] = 2; }},
        // board fields
        {"coin lockout 2", "board flag", [](auto& b, auto& l) { b[l.coin_lockout + 1] = 2; }},
        {"signal processor halt 2", "board flag", [](auto& b, auto& l) { b[l.dsp_halt] = 2; }},
        {"volume index 70", "volume index", [](auto& b, auto& l) { b[l.mb87078_index + 2] = 70; }},
        {"gain NaN", "gain",
         [](auto& b, auto& l) {
             const float nan = std::nanf("");
             uint32_t raw;
             std::memcpy(&raw, &nan, 4);
             put_le<uint32_t>(b, l.gains + 8, raw);
         }},
        {"gain 1e30", "gain",
         [](auto& b, auto& l) {
             const float big = 1e30f;
             uint32_t raw;
             std::memcpy(&raw, &big, 4);
             put_le<uint32_t>(b, l.gains, raw);
         }},
        {"sample rate 0", "sample clock", [](auto& b, auto& l) { put_le<uint32_t>(b, l.output_clock, 0); }},
        {"sample period not the rate's", "sample clock",
         [](auto& b, auto& l) { put_le<int64_t>(b, l.es5505_clock + 8, 1000); }},
        {"sample clock ten seconds behind", "sample clock",
         [&](auto& b, auto& l) { put_le<int32_t>(b, l.output_clock + 16, base.seconds - 10); }},
        {"pending rate 5", "pending sample rate", [](auto& b, auto& l) { put_le<uint32_t>(b, l.pending_output_rate, 5); }},
        // Counts near 2^64 wrapped the lead of the ES5505 over the output: every ES5505
        // frame was dropped and the next save wrote about 2^64 pending frames.
        {"sample counts near 2^64", "sample clock",
         [](auto& b, auto& l) {
             put_le<uint64_t>(b, l.es5505_clock + 24, ~uint64_t(0) - 4);
             put_le<uint64_t>(b, l.output_clock + 24, ~uint64_t(0) - 4);
         }},
        {"ES5505 1,024 frames behind the output", "behind it",
         [](auto& b, auto& l) { put_le<uint64_t>(b, l.output_clock + 24, get_le(b, l.es5505_clock + 24, 8) + 1024); }},
        // A clock behind the base time would be caught up in one burst.
        {"output clock two samples behind", "sample clock",
         [](auto& b, auto& l) { put_le<uint32_t>(b, l.output_clock + 20, uint32_t(get_le(b, l.output_clock + 20, 4)) - 2); }},
        {"ES5505 clock two samples behind", "sample clock",
         [](auto& b, auto& l) { put_le<uint32_t>(b, l.es5505_clock + 20, uint32_t(get_le(b, l.es5505_clock + 20, 4)) - 2); }},
        {"sound output timer a sample late", "sound output timer",
         [](auto& b, auto&) {
             constexpr int sound_output = 10;  // timers 1-5, the DUART's 9-13, then 6
             const mv::emu_time_t at = get_time(b, L::timer(sound_output) + 37);
             put_time(b, L::timer(sound_output) + 37, mv::time_add(at, mv::time_from_attoseconds(1)));
         }},
        {"vblank start ahead of the base time", "frame timing",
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

// Rebuilds the active list of the good blob from a chosen list of entries.
std::vector<uint8_t> with_active(const std::vector<uint8_t>& good, const state_layout& lay,
                                 const std::vector<state_layout::entry>& keep) {
    std::vector<uint8_t> b(good.begin(), good.begin() + ptrdiff_t(L::active_count));
    b.resize(b.size() + 4);
    put_le<uint32_t>(b, L::active_count, uint32_t(keep.size()));
    for (const auto& e : keep) {
        const size_t n = e.index < 0 ? 49 : 4;
        b.insert(b.end(), good.begin() + ptrdiff_t(e.offset), good.begin() + ptrdiff_t(e.offset + n));
    }
    b.insert(b.end(), good.begin() + ptrdiff_t(lay.cpu_image), good.end());
    return b;
}

TEST_F(StateRefuse, ActiveListWithoutTheVblankOrEmpty) {
    expect_refused(with_active(good, lay, {}), "no timer is active", "empty active list");
    std::vector<state_layout::entry> keep;
    for (const auto& e : lay.entries)
        if (e.index != 2) keep.push_back(e);  // timer 3, the vblank, sits at position 2
    ASSERT_EQ(keep.size() + 1, lay.entries.size());
    expect_refused(with_active(good, lay, keep), "vblank", "vblank not active");
    // The same rebuild with every entry kept is the good blob itself.
    EXPECT_EQ(with_active(good, lay, lay.entries), good);
}

// Without the output timer in the active list no sample would come again.
TEST_F(StateRefuse, SoundOutputTimerNotActive) {
    std::vector<state_layout::entry> keep;
    for (const auto& e : lay.entries)
        if (e.index != 10) keep.push_back(e);  // timer 6 is the eleventh registered
    ASSERT_EQ(keep.size() + 1, lay.entries.size());
    expect_refused(with_active(good, lay, keep), "sound output timer", "output timer not active");
}

TEST_F(StateRefuse, RepeatedRefusalsDoNotGrowTheTimerPool) {
    std::vector<uint8_t> blob = good;
    blob[lay.dsp_halt] = 2;
    expect_refused(blob, "board flag", "first");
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
