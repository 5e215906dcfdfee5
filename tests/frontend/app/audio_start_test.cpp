// The program when SDL's audio cannot start (no sound server, a driver that is
// not there): it starts all the same, silent, says so once, and the audio
// output keeps trying; once the driver can be had, the sound comes back
// without a restart of the program.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "frontend/media/audio_background.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/test_game.h"

namespace {

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
    return n;
}

// The harness's start on the OpenGL renderer, with an audio driver SDL does not
// have: SDL's audio fails to start and the program runs on.
void start_without_audio(harness::app_run& run, const std::string& home) {
    run.home = home;
    harness::run_environment(run.home, harness::renderer_kind::opengl);
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    std::string arg0 = "vashmere", arg1 = "--windowed";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    run.start_code = app_start(*run.app, &test_game::descriptor(), 2, argv);
    ASSERT_EQ(run.start_code, -1);
}

TEST(audio_start, a_program_whose_audio_cannot_start_runs_silent_and_finds_sound_later) {
    temp_folder home("fe_audio_start");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_NO_FATAL_FAILURE(start_without_audio(run, home.path));
        frontend_app& app = *run.app;
        EXPECT_EQ(app.audio.device, 0u);
        EXPECT_TRUE(app.audio.lost) << "retried";
        run.pass(5);
        const std::string log = run.log();
        EXPECT_EQ(count_of(log, "Audio disabled: "), 1) << log;
        EXPECT_EQ(count_of(log, "udio disabled"), 1) << "told once";
        // The driver can be had now: a retry, a couple of seconds on, starts SDL's
        // audio again and opens the device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(run.wait_for([&] { return app.audio.device != 0; }));
        EXPECT_FALSE(app.audio.lost);
        EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
        EXPECT_NE(run.log().find("Audio restored: System default"), std::string::npos);
        EXPECT_EQ(SDL_GetAudioDeviceStatus(app.audio.device), SDL_AUDIO_PAUSED) << "paused under the menu";
        EXPECT_EQ(run.finish(), 0);
    });
}

// SDL's audio and its events: where SDL's audio cannot start (a driver that is
// not there), the retries start it again and again, and each failed start and
// the quit before the next must leave SDL's events alone. After several failed
// restarts in a row, key presses still move the menu and the window's close
// still ends the program. The restarts are the program's own calls into SDL,
// only counted on their way.
std::atomic<int> g_failed_starts{0};
void counted_quit() { audio_background_sdl_calls().quit_audio(); }
int counted_init() {
    const int r = audio_background_sdl_calls().init_audio();
    if (r != 0) g_failed_starts++;
    return r;
}
const audio_background_calls counted_calls = {SDL_OpenAudioDevice, SDL_CloseAudioDevice, counted_quit, counted_init,
                                              SDL_GetError, SDL_DetachThread, nullptr};

TEST(audio_start, failed_restarts_of_sdl_s_audio_leave_the_keys_and_the_window_s_close_working) {
    temp_folder home("fe_audio_events");
    harness::in_child([&] {
        audio_background_use(&counted_calls);
        harness::app_run run;
        ASSERT_NO_FATAL_FAILURE(start_without_audio(run, home.path));
        frontend_app& app = *run.app;
        // The start and three retries, each a start of SDL's audio that fails
        // (a retry comes every couple of seconds).
        ASSERT_TRUE(run.wait_for([&] { return g_failed_starts.load() >= 4 && !audio_restarting(app.audio); }));
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), SDL_INIT_EVENTS);
        EXPECT_EQ(app.audio.device, 0u);
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        const int cursor = app.menu.cursor[PAGE_MAIN];
        run.press(SDL_SCANCODE_DOWN);
        run.pass(5);
        EXPECT_EQ(app.menu.cursor[PAGE_MAIN], cursor + 1) << "the key press arrived";
        // The window's close, as SDL gives it once the last window is closed.
        run.quit();
        run.pass(5);
        EXPECT_TRUE(app.quit) << "the window's close arrived";
        EXPECT_EQ(run.finish(), 0);
    });
}

// A sound server that stops answering: SDL's calls that wait on it (open, close,
// the audio subsystem's quit and start) wait until the test lets them go.
struct hung_server {
    std::mutex m;
    std::condition_variable cv;
    bool hold_open = false, hold_close = false, hold_restart = false, refuse = false;
    int opens = 0, closes = 0, restarts = 0, opened = 0;
    int held = 0;  // calls waiting now

    void wait_while(const bool& held_flag) {
        std::unique_lock<std::mutex> l(m);
        held++;
        cv.wait(l, [&] { return !held_flag; });
        held--;
    }
    void set(bool& flag, bool on) {
        {
            std::lock_guard<std::mutex> l(m);
            flag = on;
        }
        cv.notify_all();
    }
    void release(bool& held_flag) { set(held_flag, false); }
    int count(const int& n) {
        std::lock_guard<std::mutex> l(m);
        return n;
    }
};
hung_server* g_server = nullptr;

SDL_AudioDeviceID held_open(const char* name, int capture, const SDL_AudioSpec* want, SDL_AudioSpec* got,
                            int allowed) {
    {
        std::lock_guard<std::mutex> l(g_server->m);
        g_server->opens++;
    }
    g_server->wait_while(g_server->hold_open);
    bool refuse;
    {
        std::lock_guard<std::mutex> l(g_server->m);
        refuse = g_server->refuse;
    }
    if (refuse) {
        SDL_SetError("the server refused the stream");
        return 0;
    }
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(name, capture, want, got, allowed);
    std::lock_guard<std::mutex> l(g_server->m);
    if (dev) g_server->opened++;
    return dev;
}
void held_close(SDL_AudioDeviceID dev) {
    g_server->wait_while(g_server->hold_close);
    SDL_CloseAudioDevice(dev);
    std::lock_guard<std::mutex> l(g_server->m);
    g_server->closes++;
}
void held_quit() {
    {
        std::lock_guard<std::mutex> l(g_server->m);
        g_server->restarts++;
    }
    g_server->wait_while(g_server->hold_restart);
    if (SDL_GetCurrentAudioDriver()) SDL_AudioQuit();
}
int held_init() { return SDL_AudioInit(nullptr); }
const audio_background_calls held_calls = {held_open, held_close, held_quit, held_init, SDL_GetError, SDL_DetachThread, nullptr};

// The real program started while its sound server does not answer, then in its
// menu while the server stops answering again: a change
// of the latency (twice, the second while the first open still waits), then a
// lost device whose reopen is refused, so SDL's audio is started again, and at
// last the window closed with a close that never returns. Every pass of the main
// loop goes on meanwhile (a pass that waited on the server would hold the count
// back for good); one open runs at a time, one device is open in the end, the
// last one asked for; and the program ends, its settings written, though the
// close never came back.
TEST(audio_start, a_sound_server_that_stops_answering_holds_neither_the_window_nor_the_exit) {
    temp_folder home("fe_audio_hang");
    const std::string returned = home / "returned";
    harness::in_child([&] {
        static hung_server server;
        g_server = &server;
        audio_background_use(&held_calls);
        // The program starts while the server holds the start of SDL's audio:
        // the window and its passes come at once, the sound once the server answers.
        server.set(server.hold_restart, true);
        harness::app_run run;
        // A failure below leaves the server holding what it held: everything is let
        // go before the program ends, so that the failure is told, not a hang.
        struct let_go_on_failure {
            hung_server& s;
            ~let_go_on_failure() {
                if (!::testing::Test::HasFailure()) return;
                s.set(s.refuse, false);
                for (bool* held : {&s.hold_open, &s.hold_close, &s.hold_restart}) s.release(*held);
            }
        } let_go{server};
        ASSERT_TRUE(run.start(home.path, {"--windowed"}, harness::renderer_kind::opengl,
                              &test_game::descriptor()));
        frontend_app& app = *run.app;
        ASSERT_TRUE(run.wait_for([&] { return server.count(server.held) > 0; }));
        run.pass(30);
        EXPECT_TRUE(audio_restarting(app.audio));
        EXPECT_EQ(app.audio.device, 0u);
        server.release(server.hold_restart);
        ASSERT_TRUE(run.wait_for([&] { return app.audio.device != 0; }));
        const int opens = server.count(server.opens);

        // Two Right presses on the Audio page's Latency Target, both waiting on the server.
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        app.menu.cursor[PAGE_MAIN] = 5;  // Audio Settings
        run.press(SDL_SCANCODE_RETURN);
        ASSERT_TRUE(run.shown(PAGE_AUDIO));
        app.menu.cursor[PAGE_AUDIO] = 3;  // Latency Target
        server.set(server.hold_open, true);
        server.set(server.hold_close, true);
        run.press(SDL_SCANCODE_RIGHT);
        ASSERT_EQ(app.settings.latency_ms, 72);
        run.pass(30);
        EXPECT_TRUE(audio_opening(app.audio));
        EXPECT_EQ(app.audio.device, 0u);
        run.press(SDL_SCANCODE_RIGHT);
        ASSERT_EQ(app.settings.latency_ms, 80);
        run.pass(30);
        EXPECT_EQ(server.count(server.opens), opens + 1) << "one open at a time";
        server.release(server.hold_open);
        server.release(server.hold_close);
        ASSERT_TRUE(run.wait_for(
            [&] { return app.audio.device != 0 && !audio_opening(app.audio) && !app.audio.reopen_pending; }));
        // (SDL's dummy driver has one device: an open while the old one's close
        // still waits is refused, and made again once that is done.)
        ASSERT_TRUE(run.wait_for([&] { return server.count(server.opened) - server.count(server.closes) == 1; }))
            << "one device open: none lost, none opened twice";
        EXPECT_LE(server.count(server.opened), 3);
        EXPECT_GE(server.count(server.opens), opens + 2);
        EXPECT_EQ(app.audio.latency_ms, 80);
        EXPECT_EQ(app.audio.obtained.samples, audio_buffer_samples(80));

        // The device goes away and the server refuses it again: the retry after
        // that starts SDL's audio again, which waits on the server.
        const int restarts = server.count(server.restarts);
        server.set(server.refuse, true);
        server.set(server.hold_restart, true);
        SDL_Event removed{};
        removed.type = SDL_AUDIODEVICEREMOVED;
        removed.adevice.which = app.audio.device;
        SDL_PushEvent(&removed);
        ASSERT_TRUE(run.wait_for([&] { return server.count(server.restarts) > restarts; }));
        ASSERT_TRUE(run.wait_for([&] { return server.count(server.held) > 0; }));
        run.pass(30);
        EXPECT_TRUE(audio_restarting(app.audio));
        server.set(server.refuse, false);
        server.release(server.hold_restart);
        ASSERT_TRUE(run.wait_for([&] { return app.audio.device != 0; }));

        // The window is closed while the server holds every close.
        server.set(server.hold_close, true);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        run.pass();
        ASSERT_TRUE(app.quit);
        run.finish();
        // Not reached: the close never returns, and the program ends without it.
        std::FILE* f = std::fopen(returned.c_str(), "w");
        if (f) std::fclose(f);
    });
    EXPECT_FALSE(std::filesystem::exists(returned)) << "ended past the bound, not after the close";
    const std::string data = home / ".local/share";
    bool settings = false, said = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
        if (e.path().filename() == "settings.ini") settings = true;
        if (e.path().extension() == ".log")
            said = said || get(e.path().string()).find("still waiting on the sound server") != std::string::npos;
    }
    EXPECT_TRUE(settings) << "written before the sound was shut down";
    EXPECT_TRUE(said);
}

}  // namespace
