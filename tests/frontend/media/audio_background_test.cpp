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
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "frontend/media/audio_background.h"

namespace {

std::atomic<int> g_detaches{0}, g_worked_inside{0}, g_read_freed{0};
std::atomic<int> g_closes{0}, g_opens{0}, g_quits{0}, g_inits{0};

int work_done() { return g_closes.load() + g_opens.load() + g_quits.load() + g_inits.load(); }

// Each call takes a while, as SDL's do: a thread that went on with its work
// inside its detach ends there, not before the detach has begun.
constexpr int work_ms = 20;
void quick_close(SDL_AudioDeviceID) {
    SDL_Delay(work_ms);
    g_closes++;
}
SDL_AudioDeviceID quick_open(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int) {
    SDL_Delay(work_ms);
    g_opens++;
    SDL_SetError("no device here");
    return 0;
}
void quick_quit() {
    SDL_Delay(work_ms);
    g_quits++;
}
int quick_init() {
    SDL_Delay(work_ms);
    g_inits++;
    return 0;
}

// A thread as SDL keeps it: its state, which its detach and its own end both
// change, and the record SDL frees at the end of a thread that finds itself
// detached (here only marked freed, so that a read of it afterwards is seen).
struct model_thread {
    enum : int { alive, detached, zombie, cleaned };
    std::atomic<int> state{alive};
    std::atomic<bool> freed{false}, ended{false};
    std::thread host;
};
std::mutex g_threads_lock;
std::vector<std::unique_ptr<model_thread>> g_threads;

SDL_Thread* model_create(SDL_ThreadFunction run, const char*, void* data) {
    auto m = std::make_unique<model_thread>();
    model_thread* t = m.get();
    t->host = std::thread([t, run, data] {
        run(data);
        // SDL's end of a thread: its thread-local data freed (the error text
        // SDL keeps for each thread), then a zombie for its waiter or,
        // detached, its record freed.
        SDL_TLSCleanup();
        int expected = model_thread::alive;
        if (!t->state.compare_exchange_strong(expected, model_thread::zombie)) {
            expected = model_thread::detached;
            if (t->state.compare_exchange_strong(expected, model_thread::cleaned)) t->freed = true;
        }
        t->ended = true;
    });
    std::lock_guard<std::mutex> hold(g_threads_lock);
    g_threads.push_back(std::move(m));
    return reinterpret_cast<SDL_Thread*>(t);
}

// SDL's detach, step by step, with the caller held off its core between
// marking the thread detached and reading its handle (for at most 200 ms,
// less once the thread has ended): a thread that ended in there has freed
// the record that read comes from.
void sdl_steps_detach(SDL_Thread* thread) {
    model_thread* t = reinterpret_cast<model_thread*>(thread);
    g_detaches++;
    int expected = model_thread::alive;
    if (!t->state.compare_exchange_strong(expected, model_thread::detached)) {
        // Ended already: SDL waits for it instead.
        t->host.join();
        return;
    }
    const int before = work_done();
    for (int ms = 0; ms < 200 && !t->ended.load(); ms++) SDL_Delay(1);
    if (work_done() != before) g_worked_inside++;
    if (t->freed.load()) g_read_freed++;
    t->host.detach();  // the handle's read: pthread_detach
}

const audio_background_calls sdl_steps = {quick_open,   quick_close,      quick_quit,  quick_init,
                                          SDL_GetError, sdl_steps_detach, model_create};

// Every thread the test made has ended (each a few tens of ms of work once
// let go), so their records can go; false when one has not within 10 s.
bool every_thread_ended() {
    for (int ms = 0; ms < 10000; ms++) {
        bool all = true;
        {
            std::lock_guard<std::mutex> hold(g_threads_lock);
            for (const auto& t : g_threads) all = all && t->ended.load();
        }
        if (all) return true;
        SDL_Delay(1);
    }
    return false;
}

TEST(audio_background, no_thread_ends_while_its_detach_runs) {
    for (std::atomic<int>* n : {&g_detaches, &g_worked_inside, &g_read_freed, &g_closes, &g_opens, &g_quits, &g_inits})
        n->store(0);
    audio_background_use(&sdl_steps);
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
    ASSERT_TRUE(every_thread_ended()) << "a background thread did not end";
    g_threads.clear();

    EXPECT_EQ(g_detaches.load(), 4) << "two closes, a restart and an open, each on a thread of its own";
    EXPECT_EQ(g_closes.load(), 2);
    EXPECT_EQ(g_quits.load(), 1);
    EXPECT_EQ(g_inits.load(), 1);
    EXPECT_EQ(g_opens.load(), 1) << "the default only: no name was asked for";
    EXPECT_EQ(g_worked_inside.load(), 0) << "a thread went on with its work inside its detach";
    EXPECT_EQ(g_read_freed.load(), 0) << "a thread ended inside its detach, which then read its freed record";
}

// A close is under way until SDL's close of the device has returned: the
// shutdown, which quits SDL's audio once nothing is, must not meet it.
std::atomic<bool> g_close_entered{false}, g_close_let_go{false}, g_close_returned{false};
void held_close(SDL_AudioDeviceID) {
    g_close_entered = true;
    for (int ms = 0; ms < 30000 && !g_close_let_go.load(); ms++) SDL_Delay(1);
    g_close_returned = true;
}
const audio_background_calls held = {quick_open,   held_close,       quick_quit,  quick_init,
                                     SDL_GetError, SDL_DetachThread, nullptr};

TEST(audio_background, a_close_is_under_way_until_sdl_s_close_has_returned) {
    g_close_entered = g_close_let_go = g_close_returned = false;
    audio_background_use(&held);
    audio_background_close(7);
    for (int ms = 0; ms < 30000 && !g_close_entered.load(); ms++) SDL_Delay(1);
    const bool entered = g_close_entered.load();
    const bool closing_inside = audio_background_closing();
    const bool waited_inside = audio_background_wait(50);
    g_close_let_go = true;
    const bool done = audio_background_wait(30000);
    audio_background_use(nullptr);
    ASSERT_TRUE(entered) << "the close's thread never ran";
    EXPECT_TRUE(closing_inside) << "said done while SDL's close had not returned";
    EXPECT_FALSE(waited_inside) << "the shutdown's wait ended while SDL's close had not returned";
    ASSERT_TRUE(done) << "the close never ended";
    EXPECT_TRUE(g_close_returned.load());
}

}  // namespace
