// The sound board end to end, through the game adapter as the frontend drives it:
// the sound set's programs (tests/board/sound_set.h) play one ES5505 voice through
// the ES5510 and the MB87078, and the DUART's timer interrupt changes the note and
// then the volumes. The tests check properties of the sound the frames deliver:
// silence before the note and sound after it, the pitch from zero crossings, the
// frame of the note change, the two channels' levels, a save state that replays
// the same samples, and rewind snapshots that each restore the exact state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/w5_machine.h"
#include "frontend/vashmere/game_adapter.h"
#include "frontend/state/rewind_ring.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/board/sound_set.h"
#include "tests/frontend/support/sound_analysis.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

using namespace sound_analysis;

// The set, built once per test process in a folder removed when the process ends.
const std::string& sound_set_path() {
    static temp_folder folder("fe_sound");
    static std::string path;
    if (path.empty()) {
        std::string err;
        const std::string zip = folder / "sound.zip";
        EXPECT_TRUE(sound_set::build(SOUND_SET_PROG_DIR, zip, err)) << err;
        path = zip;
    }
    return path;
}

// What the frames delivered: both channels, and where each frame's samples begin.
struct recording {
    std::vector<int16_t> left, right;
    std::vector<size_t> frame_start;  // one more entry than frames: the end
    size_t frames() const { return frame_start.size() - 1; }
    size_t begin(size_t f) const { return frame_start[f]; }
    size_t end(size_t f) const { return frame_start[f + 1]; }
    // The frame holding sample i.
    size_t frame_of(double i) const {
        size_t f = 0;
        while (f + 1 < frames() && double(end(f)) <= i) f++;
        return f;
    }
};

void record_frames(recording& r, int n) {
    if (r.frame_start.empty()) r.frame_start.push_back(0);
    std::vector<int16_t> buffer(2 * size_t(vashmere_game.max_audio_frames) + 16);
    char err[300] = "";
    for (int k = 0; k < n; k++) {
        int pairs = -1;
        ASSERT_EQ(vashmere_game.run_frame(buffer.data(), &pairs, err, sizeof err), 0) << err;
        ASSERT_GE(pairs, 0);
        for (int i = 0; i < pairs; i++) {
            r.left.push_back(buffer[2 * size_t(i)]);
            r.right.push_back(buffer[2 * size_t(i) + 1]);
        }
        r.frame_start.push_back(r.left.size());
    }
}

struct game_sound : ::testing::Test {
    void SetUp() override {
        char err[300] = "";
        ASSERT_TRUE(vashmere_game.load_rom(sound_set_path().c_str(), err, sizeof err)) << err;
    }
    void TearDown() override { vashmere_game.unload(); }
};

// Past both timer interrupts (at about 15.5 and 30.9 frames).
constexpr int run_frames = 40;

// The first sample that is not zero on the left: the note's second sample (the sine
// starts at zero).
size_t first_sound(const recording& r) {
    for (size_t i = 0; i < r.left.size(); i++)
        if (r.left[i] != 0) return i;
    return r.left.size();
}

// Where the note starts and where the timer's first interrupt should change it, as
// sample indexes: the timer starts a few sound-CPU instructions after the note.
double note_start(const recording& r) { return double(first_sound(r)) - 1.0; }
double predicted_change(const recording& r) { return note_start(r) + sound_set::timer_period_s * sound_set::output_rate; }

// The ES5505's active voices set the board's output rate, clock / (16 x (voices + 1)).
// Each frame reports its rate with its pairs: the frame the change falls in reports
// its own average, and at the highest rate (one voice) every pair still arrives.
TEST_F(game_sound, EachFrameReportsItsRateAndKeepsEveryPairAtTheHighest) {
    recording r;
    record_frames(r, 40);
    EXPECT_EQ(vashmere_game.audio_frame_rate(), 29761.0);
    w5_machine* m = adapter_machine();
    ASSERT_NE(m, nullptr);
    const double period_s = double(m->frame_period) / 1e18;
    struct { uint32_t voices; double rate; } cases[] = {{15, 15238090 / 256}, {0, 15238090 / 16}, {31, 29761}};
    for (auto c : cases) {
        SCOPED_TRACE(c.voices);
        const double before = vashmere_game.audio_frame_rate();
        m->es5505.set_active_voices(c.voices);
        // The change takes effect at the next 20 ms rate update, inside one of the
        // next two frames: that frame reports its own average, between the two
        // rates; every frame reports what it delivered over its length.
        int mixed = 0;
        for (int k = 0; k < 3; k++) {
            record_frames(r, 1);
            const size_t pairs = r.end(r.frames() - 1) - r.begin(r.frames() - 1);
            EXPECT_EQ(pairs, m->samples.size() / 2);  // none cut off
            const double rate = vashmere_game.audio_frame_rate();
            EXPECT_NEAR(double(pairs), rate * period_s, 1.0) << k;
            EXPECT_GT(rate, std::min(before, c.rate) - 1) << k;
            EXPECT_LT(rate, std::max(before, c.rate) + 1) << k;
            if (rate != before && rate != std::floor(c.rate)) mixed++;
        }
        EXPECT_EQ(mixed, 1);
        EXPECT_EQ(vashmere_game.audio_frame_rate(), std::floor(c.rate));
    }
}

TEST_F(game_sound, SilentUntilTheNoteStartsThenSoundInEveryFrame) {
    recording r;
    record_frames(r, run_frames);
    for (size_t f = 0; f < r.frames(); f++) {
        // 29,761 samples a second at 58.97 frames a second.
        EXPECT_GE(r.end(f) - r.begin(f), 504u) << f;
        EXPECT_LE(r.end(f) - r.begin(f), 506u) << f;
    }
    const size_t start = first_sound(r);
    // The main CPU releases the sound CPU at once, and its setup takes well under a frame.
    ASSERT_LT(start, r.end(0) / 2);
    for (size_t i = 0; i < start; i++) {
        ASSERT_EQ(r.left[i], 0) << i;
        ASSERT_EQ(r.right[i], 0) << i;
    }
    const double soft = sound_set::expected_peak(sound_set::index_soft);
    for (size_t f = 1; f < r.frames(); f++) {
        EXPECT_GT(peak(r.left, r.begin(f), r.end(f)), soft * 0.9) << f;
        EXPECT_GT(peak(r.right, r.begin(f), r.end(f)), soft * 0.9) << f;
    }
}

TEST_F(game_sound, BothNotesHaveTheirProgrammedPitch) {
    recording r;
    record_frames(r, run_frames);
    const double change = predicted_change(r);
    struct note {
        const char* name;
        size_t from, to;
        double hz;
    };
    // Whole frames on either side of the change, a frame clear of it.
    const size_t change_frame = r.frame_of(change);
    const note notes[] = {
        {"first", r.begin(1), r.begin(change_frame - 1), sound_set::note_hz(sound_set::note1_register)},
        {"second", r.begin(change_frame + 2), r.end(r.frames() - 1), sound_set::note_hz(sound_set::note2_register)},
    };
    for (const note& n : notes) {
        for (const std::vector<int16_t>* side : {&r.left, &r.right}) {
            const pitch p = measure_pitch(*side, sound_set::output_rate, n.from, n.to);
            ASSERT_GT(p.periods, 20) << n.name;
            EXPECT_NEAR(p.hz, n.hz, n.hz / p.span) << n.name << (side == &r.left ? " left" : " right");
        }
    }
}

TEST_F(game_sound, TheNoteChangesInTheFrameTheTimerInterruptPredicts) {
    recording r;
    record_frames(r, run_frames);
    const double change = predicted_change(r);
    // The frame of the interrupt from emulated time: the note's start plus two presets
    // of the DUART's 250 kHz timer clock, in frames of 1 / 58.97 s.
    const size_t frame = size_t((change / sound_set::output_rate) * sound_set::frame_rate);
    ASSERT_EQ(r.frame_of(change), frame);
    ASSERT_GT(frame, 2u);
    ASSERT_LT(frame + 2, r.frames());

    // Where the change is heard. The voice's position runs on without a jump: the sine
    // rises through zero once per 256 words, covered at one step a sample before the
    // change and at the other after it. So crossing n lies on the line
    // 256 n = step x t + phase of its note, and the two lines meet at the change.
    const double step1 = sound_set::note1_register / 1024.0, step2 = sound_set::note2_register / 1024.0;
    const std::vector<double> c = rising_crossings(r.left, r.begin(1), r.end(r.frames() - 1));
    const double clear = sound_set::output_rate / sound_set::note_hz(sound_set::note1_register) + 4;
    double phase1 = 0, phase2 = 0;
    int n1 = 0, n2 = 0;
    for (size_t n = 0; n < c.size(); n++) {
        if (c[n] < change - clear) phase1 += 256.0 * double(n) - step1 * c[n], n1++;
        if (c[n] > change + clear) phase2 += 256.0 * double(n) - step2 * c[n], n2++;
    }
    ASSERT_GT(n1, 50);
    ASSERT_GT(n2, 50);
    phase1 /= n1;
    phase2 /= n2;
    // Each crossing on its note's line to a fraction of a sample: one pitch throughout.
    size_t last_first_note_frame = 0, first_second_note_frame = r.frames();
    for (size_t n = 0; n < c.size(); n++) {
        if (c[n] < change - clear) {
            EXPECT_NEAR(c[n], (256.0 * double(n) - phase1) / step1, 0.5) << n;
            last_first_note_frame = r.frame_of(c[n]);
        } else if (c[n] > change + clear) {
            EXPECT_NEAR(c[n], (256.0 * double(n) - phase2) / step2, 0.5) << n;
            first_second_note_frame = std::min(first_second_note_frame, r.frame_of(c[n]));
        }
    }
    const double heard = (phase1 - phase2) / (step2 - step1);
    // The register write takes effect at the first sample after the interrupt, whose
    // time is known to a sample.
    EXPECT_NEAR(heard, change, 2.0);
    EXPECT_EQ(r.frame_of(heard), frame);
    // Both notes sound in that frame: the first into it, the second from it on.
    EXPECT_EQ(last_first_note_frame, frame);
    EXPECT_EQ(first_second_note_frame, frame);
}

TEST_F(game_sound, TheChannelsFollowTheVolumeChip) {
    recording r;
    record_frames(r, run_frames);
    const double loud = sound_set::expected_peak(sound_set::index_loud);
    const double soft = sound_set::expected_peak(sound_set::index_soft);
    // The same voice on both sides; each side through its own MB87078 channel, whose
    // gain applies twice (the ES5510's input and the master): -6 dB gives a quarter.
    EXPECT_NEAR(soft / loud, 0.25, 0.01);
    const double swap = note_start(r) + 2 * sound_set::timer_period_s * sound_set::output_rate;
    const size_t swap_frame = r.frame_of(swap);
    ASSERT_LT(swap_frame + 2, r.frames());
    struct span {
        const char* name;
        size_t from, to;
        double left, right;
    };
    const span spans[] = {
        {"before the swap", r.begin(1), r.begin(swap_frame), loud, soft},
        {"after the swap", r.begin(swap_frame + 1), r.end(r.frames() - 1), soft, loud},
    };
    for (const span& s : spans) {
        EXPECT_NEAR(peak(r.left, s.from, s.to), s.left, s.left * 0.03) << s.name;
        EXPECT_NEAR(peak(r.right, s.from, s.to), s.right, s.right * 0.03) << s.name;
    }
}

TEST_F(game_sound, AStateSavedMidNoteReplaysTheSameSamples) {
    recording straight;
    record_frames(straight, 24);

    // Again on a machine loaded afresh: ten frames, a save, twelve frames across the
    // note change, then the state loaded and the same twelve frames once more.
    char err[300] = "";
    ASSERT_TRUE(vashmere_game.load_rom(sound_set_path().c_str(), err, sizeof err)) << err;
    recording head;
    record_frames(head, 10);
    EXPECT_EQ(head.left, std::vector<int16_t>(straight.left.begin(), straight.left.begin() + ptrdiff_t(head.left.size())));
    size_t size = 0;
    uint8_t* blob = vashmere_game.save_state(&size);
    ASSERT_NE(blob, nullptr);
    ASSERT_TRUE(vashmere_game.validate_state(blob, size, err, sizeof err)) << err;
    recording first, again;
    record_frames(first, 12);
    ASSERT_TRUE(vashmere_game.load_state(blob, size, err, sizeof err)) << err;
    std::free(blob);
    record_frames(again, 12);

    ASSERT_EQ(first.frame_start, again.frame_start);
    EXPECT_EQ(first.left, again.left);
    EXPECT_EQ(first.right, again.right);
    // Not a silence that would match anything: the first note, then the second.
    EXPECT_GT(peak(first.left), sound_set::expected_peak(sound_set::index_loud) * 0.9);
    const double f1 = sound_set::note_hz(sound_set::note1_register), f2 = sound_set::note_hz(sound_set::note2_register);
    EXPECT_NEAR(measure_pitch(again.left, sound_set::output_rate, 0, again.end(3)).hz, f1, f1 * 0.01);
    EXPECT_NEAR(measure_pitch(again.left, sound_set::output_rate, again.begin(8), again.end(11)).hz, f2, f2 * 0.01);
    // And what an uninterrupted run delivers in those frames.
    const size_t at = straight.begin(10);
    EXPECT_EQ(first.left, std::vector<int16_t>(straight.left.begin() + ptrdiff_t(at),
                                               straight.left.begin() + ptrdiff_t(at + first.left.size())));
}

// The rewind ring as the frontend drives it (primed at the start, a snapshot every
// fourth frame), with the ES5510 writing its delay line all the while: stepping
// back restores each snapshot's machine state exactly, newest first, and the frames
// after the oldest one deliver the samples they delivered the first time.
TEST_F(game_sound, RewindRestoresEverySnapshotExactly) {
    auto state_now = [] {
        size_t size = 0;
        uint8_t* blob = vashmere_game.save_state(&size);
        std::vector<uint8_t> v(blob, blob + size);
        std::free(blob);
        return v;
    };
    rewind_ring ring{};
    ASSERT_TRUE(rewind_create(&ring, 64));
    ASSERT_TRUE(rewind_prime(&ring, &vashmere_game));
    std::vector<std::vector<uint8_t>> states = {state_now()};
    recording r;
    for (int k = 1; k <= 24; k++) {
        record_frames(r, 1);
        if (k % 4 == 0) {
            ASSERT_TRUE(rewind_push(&ring, &vashmere_game));
            states.push_back(state_now());
        }
    }
    ASSERT_EQ(ring.count, int32_t(states.size()));
    // Each snapshot period changes the delay memory: the snapshots are not alike.
    EXPECT_NE(states[states.size() - 1], states[states.size() - 2]);
    record_frames(r, 1);  // past the newest snapshot
    for (size_t k = states.size() - 1; k > 0; k--) {
        ASSERT_TRUE(rewind_step_back(&ring, &vashmere_game)) << k;
        ASSERT_TRUE(state_now() == states[k]) << "snapshot " << k;
    }
    // The oldest one stays; the game goes on from the last one restored, and its
    // frames replay.
    EXPECT_FALSE(rewind_step_back(&ring, &vashmere_game));
    recording again;
    record_frames(again, 4);
    EXPECT_EQ(again.left, std::vector<int16_t>(r.left.begin() + ptrdiff_t(r.begin(4)),
                                               r.left.begin() + ptrdiff_t(r.begin(8))));
    rewind_free(&ring);
}

}  // namespace
