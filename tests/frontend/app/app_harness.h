// The real program driven pass by pass inside a child process of the test:
// app_start with a command line, main_loop_pass as often as a case needs, and
// events pushed through SDL's own queue (SDL_PushEvent), on SDL's offscreen
// video driver with the OpenGL renderer the program picks by default or with
// the software renderer. The child keeps the GL driver's allocations (which
// outlive SDL_Quit) away from this process's leak check; its failures are
// printed and fail the calling test.
#pragma once
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HARNESS_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(HARNESS_ADDRESS_SANITIZER)
#define HARNESS_ADDRESS_SANITIZER 1
#endif
#ifdef HARNESS_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

#include <csignal>
#include <cstdio>
#include <exception>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/app/app.h"
#include "frontend/ui/draw.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/support/temp_folder.h"

namespace harness {

enum class renderer_kind { opengl, software };

inline const char* renderer_name(renderer_kind r) { return r == renderer_kind::opengl ? "opengl" : "software"; }
inline void PrintTo(renderer_kind r, std::ostream* os) { *os << renderer_name(r); }

// Runs body in a forked child and waits for it. The child ends with _exit, so
// no destructor or leak check of this process runs twice; a failure inside
// the child (or a crash) fails the calling test.
// The program's log lines (standard error) are kept in a file and shown
// only when the child failed.
// Set in the child in_child forks.
inline bool in_test_child = false;

// How long a child may run at most.
constexpr double child_guard_s = 180;

// What waits only for the program's own bounded waits (the audio output's
// close, the shutdown: a few seconds) and has not ended within this is stuck:
// the child ends at once, saying what was stuck, and fails its test.
constexpr unsigned stuck_guard_s = 30;
inline const char* stuck_what = "";
inline void stuck(int) {
    static const char said[] = " did not end within its guard: it hangs\n";
    size_t n = 0;
    while (stuck_what[n]) n++;
    if (write(2, stuck_what, n) < 0 || write(2, said, sizeof said - 1) < 0) {
    }
    _exit(3);
}
// Runs body under that guard; `what` names it (a literal: it is told from a
// signal handler).
template <typename F>
inline auto guarded(const char* what, F&& body) {
    struct sigaction sa = {};
    sa.sa_handler = stuck;
    sigaction(SIGALRM, &sa, nullptr);
    stuck_what = what;
    alarm(stuck_guard_s);
    struct disarm {
        ~disarm() { alarm(0); }
    } later;
    return body();
}
inline int guarded_shutdown(frontend_app& app) {
    return guarded("the program's shutdown", [&] { return app_shutdown(app); });
}

inline void in_child(const std::function<void()>& body) {
    ASSERT_EQ(SDL_WasInit(0), 0u) << "SDL must not be running in the test process when a child starts";
    temp_folder errors("fe_child");
    const std::string err_path = errors / "stderr.txt";
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef HARNESS_ADDRESS_SANITIZER
    // What this process freed waits in AddressSanitizer's quarantine (up to 256 MB);
    // a child would inherit it and, as its own frees push the oldest out, write into
    // every page of it, each write a copy of a page shared with this process. Recycled
    // here, the child starts with an empty quarantine of its own and as long a window
    // for catching a use after free. (A sixth off these tests' time under the sanitizers.)
    __sanitizer_purge_allocator();
#endif
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        in_test_child = true;
        if (FILE* f = std::fopen(err_path.c_str(), "w")) {
            dup2(fileno(f), 2);
            std::fclose(f);
        }
        // An exception must not leave the body: past it, this copy of the test
        // process would go on with the test as if it were the parent.
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the child threw: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "the child threw";
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    // However slow the host, a child that works ends well within this; one
    // that waits for good (a deadlock at its shutdown, say) is ended here and
    // fails the test that ran it, rather than holding the whole binary until
    // the test runner's own limit.
    int status = 0;
    const Uint64 f = SDL_GetPerformanceFrequency();
    const Uint64 until = SDL_GetPerformanceCounter() + Uint64(child_guard_s * double(f));
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && SDL_GetPerformanceCounter() < until) usleep(10000);
    if (ended == 0) {
        kill(pid, SIGKILL);
        ended = waitpid(pid, &status, 0);
        std::fprintf(stderr, "--- the child's standard error:\n%s---\n", get(err_path).c_str());
        FAIL() << "the child did not end within " << child_guard_s << " s (it hangs); it was killed";
    }
    ASSERT_EQ(ended, pid);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) std::fprintf(stderr, "--- the child's standard error:\n%s---\n", get(err_path).c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are printed above";
}

// The environment of one run: HOME (and so the per-user data folder) in a
// folder of its own, offscreen video, dummy audio, the renderer asked for.
inline void run_environment(const std::string& home, renderer_kind r) {
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("USERPROFILE");
    unsetenv("APPIMAGE");
    unsetenv("SteamDeck");
    unsetenv("STEAM_DECK");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (r == renderer_kind::software) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    }
}

// The program in this (child) process.
struct app_run {
    std::unique_ptr<frontend_app> app{new frontend_app()};
    std::string home;
    int start_code = -2;
    bool shut_down = false;
    // Keys held as the game's polled keyboard sees them (SDL_PushEvent does
    // not change SDL's own keyboard state).
    std::vector<int> held;
    // Variables start() sets after the run's own (another video driver and its display).
    std::vector<std::pair<std::string, std::string>> environment;

    ~app_run() {
        if (start_code == -1 && !shut_down) guarded_shutdown(*app);
    }

    // Starts the program as "vashmere <args>"; true when the main loop is to run.
    bool start(const std::string& home_dir, std::vector<std::string> args, renderer_kind r,
               const game_descriptor* game = &vashmere_game) {
        home = home_dir;
        run_environment(home, r);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> all = {"vashmere"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        app->input_hook = [](frontend_app&, input_devices* dev, void* user) {
            for (int k : static_cast<app_run*>(user)->held) dev->keys[k] = 1;
        };
        app->input_hook_user = this;
        start_code = app_start(*app, game, int(all.size()), argv.data());
        return start_code == -1;
    }
    void pass(int n = 1) {
        for (int i = 0; i < n && !app->quit; i++) main_loop_pass(*app);
    }
    // Passes until the condition holds; false when it did not within max passes.
    // For what comes within a number of passes, whatever the host's pace.
    bool pass_until(const std::function<bool()>& done, int max_passes) {
        for (int i = 0; i < max_passes && !app->quit; i++) {
            if (done()) return true;
            main_loop_pass(*app);
        }
        return done();
    }
    // Passes until the condition holds, for what takes the host's own time: frames
    // paced by its clock, a retry every couple of seconds, the audio output's
    // threads. However slow the host, it comes; only a hang would keep it away, and
    // after guard_s seconds of that the wait gives up (false).
    bool wait_for(const std::function<bool()>& done, double guard_s = 120) {
        const Uint64 f = SDL_GetPerformanceFrequency();
        const Uint64 until = SDL_GetPerformanceCounter() + Uint64(guard_s * double(f));
        while (!app->quit && !done() && SDL_GetPerformanceCounter() < until) main_loop_pass(*app);
        return done();
    }
    int finish() {
        shut_down = true;
        // The program's shutdown may end the process itself (a sound server that
        // does not answer), with the program's exit code: a failure so far must
        // not be lost to that.
        if (in_test_child && ::testing::Test::HasFailure()) {
            std::fflush(nullptr);
            _exit(1);
        }
        return guarded_shutdown(*app);
    }

    static void push(SDL_Event& ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); }
    void key_down(int scancode, uint16_t mod = 0, bool repeat = false) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.state = SDL_PRESSED;
        ev.key.repeat = repeat ? 1 : 0;
        ev.key.keysym.scancode = SDL_Scancode(scancode);
        ev.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
        ev.key.keysym.mod = mod;
        ev.key.windowID = app->window ? SDL_GetWindowID(app->window) : 0;
        push(ev);
    }
    void key_up(int scancode, uint16_t mod = 0) {
        SDL_Event ev{};
        ev.type = SDL_KEYUP;
        ev.key.state = SDL_RELEASED;
        ev.key.keysym.scancode = SDL_Scancode(scancode);
        ev.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
        ev.key.keysym.mod = mod;
        ev.key.windowID = app->window ? SDL_GetWindowID(app->window) : 0;
        push(ev);
    }
    // A key pressed and released, handled by the next pass.
    void key(int scancode, uint16_t mod = 0) {
        key_down(scancode, mod);
        key_up(scancode, mod);
    }
    // A key press handled by one pass of its own.
    void press(int scancode, uint16_t mod = 0) {
        key(scancode, mod);
        pass();
    }
    void pad_button(int button) {
        SDL_Event ev{};
        ev.type = SDL_CONTROLLERBUTTONDOWN;
        ev.cbutton.button = uint8_t(button);
        ev.cbutton.state = SDL_PRESSED;
        push(ev);
    }
    void pad_axis(int axis, int value) {
        SDL_Event ev{};
        ev.type = SDL_CONTROLLERAXISMOTION;
        ev.caxis.axis = uint8_t(axis);
        ev.caxis.value = int16_t(value);
        push(ev);
    }
    void window_event(int what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = uint8_t(what);
        ev.window.windowID = app->window ? SDL_GetWindowID(app->window) : 0;
        push(ev);
    }
    void quit() {
        SDL_Event ev{};
        ev.type = SDL_QUIT;
        push(ev);
    }
    void drop(const std::string& path) {
        SDL_Event ev{};
        ev.type = SDL_DROPFILE;
        ev.drop.file = SDL_strdup(path.c_str());
        ev.drop.windowID = app->window ? SDL_GetWindowID(app->window) : 0;
        push(ev);
    }

    int top() const { return menu_top(app->menu); }
    bool shown(int page) const { return app->menu_open && app->menu.depth > 0 && top() == page; }
    std::string data_dir() const { return app->paths.data_dir; }
    std::string log() const { return get(app->paths.log_file); }
};

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
inline bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
// How often a part is in a text (a log line said once, say).
inline size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

}  // namespace harness

namespace harness {

// One presented frame: its pixels (0x00RRGGBB, rows top to bottom) and what
// the draw layer recorded while composing it.
struct frame_capture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::vector<draw_record> records;
    std::vector<std::string> texts;  // the text of each text record, in order
    // With a slow present (capture_pass): the counter's time from which the
    // frame may be on the screen, at the end of the stand-in's wait.
    Uint64 on_screen_from = 0;

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The first text record whose text is exactly this, or null.
    const draw_record* text(const std::string& t) const {
        for (size_t i = 0, k = 0; i < records.size(); i++) {
            if (records[i].kind != draw_record::text_box) continue;
            if (texts[k++] == t) return &records[i];
        }
        return nullptr;
    }
    bool has_text(const std::string& t) const { return text(t) != nullptr; }
    // The text drawn right after the first text that is exactly `t` ("" when none).
    std::string text_after(const std::string& t) const {
        for (size_t k = 0; k + 1 < texts.size(); k++)
            if (texts[k] == t) return texts[k + 1];
        return "";
    }
    bool has_text_containing(const std::string& part) const {
        for (const auto& t : texts)
            if (contains(t, part)) return true;
        return false;
    }
    // Whether a phrase's words are drawn one after another, within one text or on
    // across the lines a wrapped text is drawn in: where a line breaks depends on
    // what comes before it on the line (a temporary folder's random name, say).
    bool has_words(const std::string& phrase) const {
        std::string all;
        for (const auto& t : texts) all += " " + t;
        return contains(single_spaced(all), single_spaced(phrase));
    }
    static std::string single_spaced(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == ' ' || c == '\n') {
                if (!out.empty() && out.back() != ' ') out += ' ';
            } else {
                out += c;
            }
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        if (!out.empty() && out.front() == ' ') out.erase(0, 1);
        return out;
    }
};

// The window sizes the program offers: those of scale 1 to 8 (asked for by
// their size, as the offscreen display is smaller than the larger ones; the
// smallest window holds scale 1), and fullscreen at 1280x720 and 1920x1080.
struct window_size {
    const char* name;
    const char* window;
};
inline void PrintTo(const window_size& w, std::ostream* os) { *os << w.window; }
inline constexpr window_size window_sizes[] = {
    {"scale1", "320x240"},   {"scale2", "597x448"},   {"scale3", "896x672"},   {"scale4", "1195x896"},
    {"scale5", "1493x1120"}, {"scale6", "1792x1344"}, {"scale7", "2091x1568"}, {"scale8", "2389x1792"},
    {"1280x720", "1280x720"}, {"1920x1080", "1920x1080"},
};

// Runs one pass and keeps what it drew, without its pixels (reading a large
// window's frame back is slow): the records, each text's text, and the output's size.
inline frame_capture texts_of_pass(app_run& run) {
    frame_capture cap;
    draw_record_set(
        [](void* user, const draw_record& r) {
            auto* f = static_cast<frame_capture*>(user);
            f->records.push_back(r);
            if (r.kind == draw_record::text_box) {
                f->texts.emplace_back(r.text ? r.text : "");
                f->records.back().text = nullptr;
            }
            f->records.back().glyphs = nullptr;
        },
        &cap);
    run.pass();
    draw_record_set(nullptr, nullptr);
    if (run.app->renderer) SDL_GetRendererOutputSize(run.app->renderer, &cap.width, &cap.height);
    return cap;
}

// Runs one pass and captures the frame it presents. With slow_present_ms, its
// present is slow, as a first one can be (no window manager at a large size, a
// busy core): the frame is composed and reaches the screen only that while
// later (the stand-in waits before the real present).
inline frame_capture capture_pass(app_run& run, Uint32 slow_present_ms = 0) {
    frame_capture cap;
    struct ctx {
        frame_capture* cap;
        Uint32 slow_present_ms;
    } c{&cap, slow_present_ms};
    draw_record_set(
        [](void* user, const draw_record& r) {
            frame_capture* f = static_cast<ctx*>(user)->cap;
            f->records.push_back(r);
            if (r.kind == draw_record::text_box) {
                f->texts.emplace_back(r.text ? r.text : "");
                f->records.back().text = nullptr;
            }
        },
        &c);
    run.app->present_hook = [](frontend_app& app, void* user) {
        frame_capture* f = static_cast<ctx*>(user)->cap;
        SDL_GetRendererOutputSize(app.renderer, &f->width, &f->height);
        f->pixels.assign(size_t(f->width) * size_t(f->height), 0);
        SDL_RenderReadPixels(app.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, f->pixels.data(), f->width * 4);
        for (auto& p : f->pixels) p &= 0xFFFFFFu;
        if (const Uint32 wait = static_cast<ctx*>(user)->slow_present_ms) {
            SDL_Delay(wait);
            f->on_screen_from = SDL_GetPerformanceCounter();
        }
    };
    run.app->present_hook_user = &c;
    run.pass();
    run.app->present_hook = nullptr;
    run.app->present_hook_user = nullptr;
    draw_record_set(nullptr, nullptr);
    return cap;
}

// On the page shown, the row of that label chosen with the cursor keys, as a
// user does: down until the row is drawn selected (white), then Enter. False
// where no row of that label came under the cursor.
inline bool choose_row(app_run& run, const std::string& label) {
    for (int i = 0; i < 24; i++) {
        const frame_capture f = capture_pass(run);
        if (f.text(label) && f.text(label)->colour == 0xFFFFFFFFu) {
            run.press(SDL_SCANCODE_RETURN);
            return true;
        }
        run.press(SDL_SCANCODE_DOWN);
    }
    return false;
}

// The toast shown now, held on screen for one pass whatever the host's pace,
// and the frame that pass draws.
inline frame_capture capture_with_the_toast(app_run& run) {
    run.app->menu.toast.expires_at = UINT64_MAX;
    return capture_pass(run);
}

// Ends the toast shown (the stand-in for its two seconds); a pass brings on
// the next one waiting.
inline void end_the_toast(app_run& run) {
    run.app->menu.toast.expires_at = 0;
    run.pass();
}

// The pixels of a box of a frame, row by row.
inline std::vector<uint32_t> box_pixels(const frame_capture& f, const draw_record& box) {
    std::vector<uint32_t> out;
    for (int y = std::max(0, box.y0); y < std::min(f.height, box.y1); y++)
        for (int x = std::max(0, box.x0); x < std::min(f.width, box.x1); x++) out.push_back(f.at(x, y));
    return out;
}

}  // namespace harness
