// The threads the audio output makes its waiting SDL calls on (a close, an
// open, a restart of SDL's audio). SDL 2.26's SDL_DetachThread marks a thread
// detached and only then reads its handle from SDL's record of the thread, a
// record the thread frees as it ends once it finds itself detached: a thread
// that ends between the two has the record freed under the read (on a loaded
// host the caller can be held off its core right there, and the program
// crashes). So no thread of these does its work, and so ends, before its
// detach is over.
#include <gtest/gtest.h>

#include <atomic>

#include "frontend/media/audio_background.h"

namespace {

std::atomic<int> g_detaches{0}, g_worked_inside{0};
std::atomic<int> g_closes{0}, g_opens{0}, g_quits{0}, g_inits{0};

int work_done() { return g_closes.load() + g_opens.load() + g_quits.load() + g_inits.load(); }

void quick_close(SDL_AudioDeviceID) { g_closes++; }
SDL_AudioDeviceID quick_open(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int) {
    g_opens++;
    SDL_SetError("no device here");
    return 0;
}
void quick_quit() { g_quits++; }
int quick_init() {
    g_inits++;
    return 0;
}

// SDL's detach with its window (between marking the thread detached and reading
// its handle) held open a while: the thread, whose work takes no time and which
// ends right after it, must not have done any of it meanwhile.
void widened_detach(SDL_Thread* t) {
    g_detaches++;
    const int before = work_done();
    SDL_Delay(80);
    if (work_done() != before) g_worked_inside++;
    SDL_DetachThread(t);
}

const audio_background_calls widened = {quick_open, quick_close, quick_quit, quick_init, SDL_GetError, widened_detach};

TEST(audio_background, no_thread_ends_while_its_detach_runs) {
    audio_background_use(&widened);
    // One at a time: what changes while a detach runs is its own thread's doing.
    // Each wait is only a guard against a thread that never runs.
    audio_background_close(5);
    EXPECT_TRUE(audio_background_wait(60000));
    audio_background_close(6);
    EXPECT_TRUE(audio_background_wait(60000));
    audio_background_restart();
    EXPECT_TRUE(audio_background_wait(60000));
    SDL_AudioSpec want = {};
    want.freq = 48000;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    ASSERT_TRUE(audio_background_open(nullptr, &want, 0));
    EXPECT_TRUE(audio_background_wait(60000));
    audio_open_result r;
    ASSERT_TRUE(audio_background_open_done(&r));
    EXPECT_EQ(r.device, 0u);
    EXPECT_STREQ(r.error, "no device here") << "the open's error, taken on its own thread";
    audio_background_use(nullptr);

    EXPECT_EQ(g_detaches.load(), 4) << "two closes, a restart and an open, each on a thread of its own";
    EXPECT_EQ(g_closes.load(), 2);
    EXPECT_EQ(g_quits.load(), 1);
    EXPECT_EQ(g_inits.load(), 1);
    EXPECT_EQ(g_opens.load(), 1) << "the default only: no name was asked for";
    EXPECT_EQ(g_worked_inside.load(), 0) << "a thread went on with its work, and so to its end, inside its detach";
}

}  // namespace
