// Fullscreen on SDL's real X11 driver under a private X server (Xvfb, a
// 1920x1080 screen): with no window manager running, as on a cabinet or a kiosk
// that starts X and the game alone; under a window manager that has fullscreen
// (openbox); and under one that has none (twm). Asked for on the command line,
// with F11 and with the Display page's Mode, and left the same way:
// - where fullscreen can be had, the window covers the screen; back in a window
//   it has the size its scale gives, and with no window manager it is in the
//   middle of the screen, where a new window goes (nothing else would move it
//   from 0,0);
// - under twm the window stays a window of that size, the program says so at
//   each request, and the setting becomes windowed, in settings.ini too, so
//   that a later request asks again;
// - whatever size the window has, every page is laid out for it: its title and
//   its selected row inside the window, and there in the pixels the server
//   holds of the window.
// The program runs pass by pass in a child, its keys through SDL's own event
// queue. A window manager that is not installed skips its cases, saying so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/session/app_window.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/x_client.h"
#include "tests/frontend/support/x_server.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_return = 40, key_escape = 41, key_right = 79, key_down = 81, key_f11 = 68;
constexpr uint16_t alt = KMOD_LALT;
constexpr int screen_w = 1920, screen_h = 1080;

using x_connection = std::unique_ptr<x_client::connection, void (*)(x_client::connection*)>;

// The label of the selected row (drawn in white), "" when none is.
std::string selected_label(const harness::frame_capture& f) {
    for (size_t i = 0, k = 0; i < f.records.size(); i++) {
        if (f.records[i].kind != draw_record::text_box) continue;
        if (f.records[i].colour == 0xFFFFFFFFu) return f.texts[k];
        k++;
    }
    return "";
}

// Moves the cursor to the row of this label and chooses it.
void choose(harness::app_run& run, const std::string& label) {
    for (int i = 0; i < 30; i++) {
        if (selected_label(harness::capture_pass(run)) == label) {
            run.press(key_return);
            return;
        }
        run.press(key_down);
    }
    ADD_FAILURE() << "no row " << label;
}

bool inside(const draw_record& r, const x_client::box& window) {
    return r.x0 >= 0 && r.y0 >= 0 && r.x1 <= window.w && r.y1 <= window.h && r.x0 < r.x1 && r.y0 < r.y1;
}

x_client::box box_of(const draw_record& r) { return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; }

int channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// The program's window and what the server has of it.
struct x_view {
    x_client::connection* x;
    unsigned long window;
};

// Passes until the window is as the server and the window manager leave it:
// the size the program draws for is the window's on the server, the same two
// passes in a row (at most 200 passes).
void settle(harness::app_run& run, const x_view& v) {
    x_client::box last{-1, -1, -1, -1};
    for (int i = 0; i < 200; i++) {
        run.pass();
        x_client::sync_program(run.app->window);
        x_client::box g;
        int w = 0, h = 0;
        if (!x_client::geometry(v.x, v.window, &g)) return;
        SDL_GetRendererOutputSize(run.app->renderer, &w, &h);
        if (g.x == last.x && g.y == last.y && g.w == last.w && g.h == last.h && g.w == w && g.h == h) return;
        last = g;
    }
}

// The value of a key in a section of a settings file, "" where it has none.
std::string ini_value(const std::string& text, const std::string& section, const std::string& key) {
    std::istringstream lines(text);
    bool in_section = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '[') {
            in_section = line == "[" + section + "]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!in_section || eq == std::string::npos) continue;
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (name == key) return value;
    }
    return "";
}

// The page shown, drawn in one pass: laid out for the window's size as the
// server has it; its title (the page's one text of the title's size) and the
// selected row's bar inside the window; and on the server's copy of the
// window, the title's light ink and the bar's accent colour where they were drawn.
void expect_page_fits(harness::app_run& run, const x_view& v, const std::string& where) {
    // Past the page's opening fade, whatever the host's pace.
    run.app->menu.opened_at = 0;
    const harness::frame_capture f = harness::capture_pass(run);
    x_client::sync_program(run.app->window);
    x_client::box g;
    ASSERT_TRUE(x_client::geometry(v.x, v.window, &g)) << where;
    EXPECT_EQ(f.width, g.w) << where << ": laid out for the window's width";
    EXPECT_EQ(f.height, g.h) << where << ": laid out for the window's height";
    const menu_state& m = run.app->menu;
    const draw_record* title = nullptr;
    const draw_record* bar = nullptr;
    for (const draw_record& r : f.records) {
        if (r.kind == draw_record::text_box && r.size == menu_u(m, 44) && !title) title = &r;
        // (The list's scroll bar, drawn after the rows, may be as narrow.)
        if (!bar && r.kind == draw_record::fill_box && r.colour == m.view.accent && r.x1 - r.x0 == menu_u(m, 4))
            bar = &r;
    }
    ASSERT_NE(title, nullptr) << where << ": " << ::testing::PrintToString(f.texts);
    EXPECT_TRUE(inside(*title, g)) << where << ": the title at " << title->x0 << "," << title->y0 << " - " << title->x1
                                   << "," << title->y1 << " in " << g.w << "x" << g.h;
    if (!inside(*title, g)) return;
    std::vector<uint32_t> px;
    ASSERT_TRUE(x_client::pixels(v.x, v.window, box_of(*title), &px)) << where;
    int light = 0;
    for (uint32_t p : px) light += channel(p, 16) > 0xC0 && channel(p, 8) > 0xC0 && channel(p, 0) > 0xC0;
    EXPECT_GE(light, 50) << where << ": the title is not on the window";
    // A page of text alone (About) has no row to select.
    if (m.item_count == 0) return;
    ASSERT_NE(bar, nullptr) << where << ": no selected row";
    EXPECT_TRUE(inside(*bar, g)) << where << ": the selected row at " << bar->y0 << " - " << bar->y1 << " in " << g.w
                                 << "x" << g.h;
    if (!inside(*bar, g)) return;
    ASSERT_TRUE(x_client::pixels(v.x, v.window, box_of(*bar), &px)) << where;
    // The accent is 0xAABBGGRR; the server's pixels are 0xRRGGBB.
    const uint32_t a = m.view.accent;
    size_t accent = 0;
    for (uint32_t p : px) {
        const bool near = std::abs(channel(p, 16) - channel(a, 0)) <= 0x20 &&
                          std::abs(channel(p, 8) - channel(a, 8)) <= 0x20 &&
                          std::abs(channel(p, 0) - channel(a, 16)) <= 0x20;
        accent += near;
    }
    EXPECT_GE(accent * 10, px.size() * 9) << where << ": the selected row's bar is not on the window";
}

// The window is fullscreen: over the whole screen, and SDL takes it so.
void expect_fullscreen(harness::app_run& run, const x_view& v, const std::string& where) {
    settle(run, v);
    x_client::box g;
    ASSERT_TRUE(x_client::geometry(v.x, v.window, &g)) << where;
    EXPECT_EQ(run.app->settings.fullscreen, 1) << where;
    EXPECT_NE(SDL_GetWindowFlags(run.app->window) & SDL_WINDOW_FULLSCREEN, 0u) << where;
    EXPECT_EQ(g.x, 0) << where;
    EXPECT_EQ(g.y, 0) << where;
    EXPECT_EQ(g.w, screen_w) << where << ": the window covers the screen";
    EXPECT_EQ(g.h, screen_h) << where << ": the window covers the screen";
}

// A window, of the size its scale gives, inside the screen; with centred, in
// the middle of it.
void expect_windowed(harness::app_run& run, const x_view& v, const std::string& where, bool centred = false) {
    settle(run, v);
    x_client::box g;
    ASSERT_TRUE(x_client::geometry(v.x, v.window, &g)) << where;
    int w = 0, h = 0;
    app_window_size(*run.app, run.app->settings.window_scale, &w, &h);
    EXPECT_EQ(run.app->settings.fullscreen, 0) << where;
    EXPECT_EQ(SDL_GetWindowFlags(run.app->window) & SDL_WINDOW_FULLSCREEN, 0u) << where;
    EXPECT_EQ(g.w, w) << where;
    EXPECT_EQ(g.h, h) << where;
    EXPECT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.w <= screen_w && g.y + g.h <= screen_h) << where;
    if (!centred) return;
    EXPECT_EQ(g.x, (screen_w - g.w) / 2) << where << ": in the middle of the screen, as a new window is";
    EXPECT_EQ(g.y, (screen_h - g.h) / 2) << where << ": in the middle of the screen, as a new window is";
}

// Each page the menu shown links to, and the menu shown itself.
void expect_every_page_fits(harness::app_run& run, const x_view& v, const std::string& where) {
    static const std::vector<std::string> main_links = {"ROM Selection", "Display Settings", "Audio Settings",
                                                        "Controller Settings", "Gameplay Settings", "Gadgets",
                                                        "Extras", "About"};
    static const std::vector<std::string> pause_links = {"Save State", "Load State", "Display Settings",
                                                         "Audio Settings", "Controller Settings", "Gadgets", "Extras"};
    const bool paused = run.shown(PAGE_PAUSE);
    ASSERT_TRUE(paused || run.shown(PAGE_MAIN)) << where;
    expect_page_fits(run, v, where + ", " + (paused ? "Paused" : "Main Menu"));
    for (const std::string& link : paused ? pause_links : main_links) {
        choose(run, link);
        ASSERT_GE(run.app->menu.depth, 2) << where << ": " << link << " did not open";
        expect_page_fits(run, v, where + ", " + link);
        run.press(key_escape);
        ASSERT_TRUE(run.shown(paused ? PAGE_PAUSE : PAGE_MAIN)) << where << ": back from " << link;
    }
}

// A way to ask for fullscreen, and to leave it the same way.
struct way {
    const char* name;
    std::vector<std::string> args;
    void (*toggle)(harness::app_run& run);  // null: asked for at the start, left with Alt+Return
};

void press_f11(harness::app_run& run) {
    ASSERT_TRUE(run.app->running && !run.app->menu_open) << "F11 is a key of the game";
    run.press(key_f11);
}

void change_mode(harness::app_run& run) {
    ASSERT_TRUE(run.shown(PAGE_MAIN));
    choose(run, "Display Settings");
    ASSERT_TRUE(run.shown(PAGE_DISPLAY));
    for (int i = 0; i < 30 && selected_label(harness::capture_pass(run)) != "Mode"; i++) run.press(key_down);
    run.press(key_right);
    run.press(key_escape);
    ASSERT_TRUE(run.shown(PAGE_MAIN));
}

const way ways[] = {
    {"command_line", {"--fullscreen"}, nullptr},
    {"f11", {"--windowed", "--no-menu"}, press_f11},
    {"display_mode", {"--windowed"}, change_mode},
};

// The window managers: none, one that has fullscreen, one that has none.
struct manager {
    const char* name;
    std::vector<std::string> command;  // empty: none runs
    bool names_itself;                 // it sets up the desktop standards' check window
    bool has_fullscreen;
};

const manager managers[] = {
    {"no_window_manager", {}, false, true},
    {"openbox", {"openbox", "--sm-disable"}, true, true},
    {"twm", {"twm"}, false, false},
};

struct fullscreen_case {
    const manager* m;
    const way* w;
};

std::vector<fullscreen_case> every_case() {
    std::vector<fullscreen_case> out;
    for (const manager& m : managers)
        for (const way& w : ways) out.push_back({&m, &w});
    return out;
}

void PrintTo(const fullscreen_case& c, std::ostream* os) { *os << c.m->name << " " << c.w->name; }

class fullscreen : public ::testing::TestWithParam<fullscreen_case> {};

const char not_here[] = "No fullscreen here: the window manager has none, so the game stays in a window";

// The menu of the way, shown: the running game's Pause page, else the main page.
void open_menu(harness::app_run& run) {
    if (run.app->running && !run.app->menu_open) run.press(key_escape);
}
void close_menu(harness::app_run& run) {
    if (run.app->running && run.shown(PAGE_PAUSE)) run.press(key_escape);
}

// Asks again for what the way asked for first: its toggle, or Alt+Return.
void toggle(harness::app_run& run, const way& w) {
    if (w.toggle) {
        w.toggle(run);
        return;
    }
    run.key(key_return, alt);
    run.pass();
}

TEST_P(fullscreen, as_the_window_manager_has_it_and_every_page_is_laid_out_for_the_window) {
    const manager& m = *GetParam().m;
    const way& w = *GetParam().w;
    const std::string xvfb = x_test::on_path("Xvfb");
    if (!x_client::available()) GTEST_SKIP() << "built without Xlib: the program's X11 window cannot be tested here";
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed: the program's X11 window cannot be tested here";
    std::string wm_program;
    if (!m.command.empty() && (wm_program = x_test::on_path(m.command[0].c_str())).empty())
        GTEST_SKIP() << m.command[0] << " is not installed: fullscreen under it cannot be tested here (scripts/deps.sh installs it)";
    temp_folder folder("fe_xfull");
    x_test::x_server server;
    if (!server.start(xvfb, folder / "xvfb.txt", "1920x1080x24"))
        GTEST_SKIP() << "Xvfb could not start: " << server.why;
    x_test::window_manager wm;
    if (!m.command.empty()) {
        std::vector<std::string> command = m.command;
        command[0] = wm_program;
        fs::create_directories(folder / "wm");
        ASSERT_TRUE(wm.start(command, m.names_itself, server.display, folder / "wm", folder / "wm.txt")) << wm.why;
    }
    const std::string home = folder / "home";
    const std::string data = program_runner::data_dir(home);
    const std::string settings = data + "/settings.ini";
    fs::create_directories(data);
    // The pointer stays where it is; a window moved under it is no reason to pause.
    put(settings, "[ui]\npause_on_focus_loss = 0\n");
    const std::string set = program_runner::idle_set();
    harness::in_child([&] {
        x_connection x(x_client::open(server.display), x_client::close);
        ASSERT_NE(x, nullptr) << server.display;
        int sw = 0, sh = 0;
        ASSERT_TRUE(x_client::screen_size(x.get(), &sw, &sh));
        ASSERT_EQ(sw, screen_w);
        ASSERT_EQ(sh, screen_h);
        // Right of the menus' lists and inside the window in both modes: the
        // pointer hovers no row.
        x_client::move_pointer(x.get(), 1300, 800);
        harness::app_run run;
        run.environment = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.display}};
        std::vector<std::string> args = w.args;
        args.insert(args.end(), {"--rom", set});
        ASSERT_TRUE(run.start(home, args, harness::renderer_kind::opengl));
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        const x_view v{x.get(), x_client::window_of_process(x.get(), int(getpid()))};
        ASSERT_NE(v.window, 0ul) << "no window of the program";
        run.pass();
        if (w.toggle) {
            ASSERT_NO_FATAL_FAILURE(expect_windowed(run, v, "before"));
            ASSERT_NO_FATAL_FAILURE(w.toggle(run));
        }
        if (!m.has_fullscreen) {
            // A window still, said so; and so in the settings file once the
            // request is over (the command line's at the start, F11's at once,
            // the Display page's as it is left).
            ASSERT_NO_FATAL_FAILURE(expect_windowed(run, v, "asked for fullscreen"));
            EXPECT_EQ(harness::count_of(run.log(), not_here), 1u) << run.log();
            EXPECT_EQ(ini_value(get(settings), "display", "fullscreen"), "0") << get(settings);
            open_menu(run);
            ASSERT_NO_FATAL_FAILURE(expect_every_page_fits(run, v, "a window"));
            close_menu(run);
            // A later request asks again, and is told the same.
            ASSERT_NO_FATAL_FAILURE(toggle(run, w));
            ASSERT_NO_FATAL_FAILURE(expect_windowed(run, v, "asked again"));
            EXPECT_EQ(harness::count_of(run.log(), not_here), 2u) << run.log();
            EXPECT_EQ(run.finish(), 0);
            EXPECT_EQ(ini_value(get(settings), "display", "fullscreen"), "0") << get(settings);
            return;
        }
        ASSERT_NO_FATAL_FAILURE(expect_fullscreen(run, v, "fullscreen"));
        open_menu(run);
        ASSERT_NO_FATAL_FAILURE(expect_every_page_fits(run, v, "fullscreen"));
        close_menu(run);
        // And back to a window the same way: with no window manager, where a
        // new window goes.
        ASSERT_NO_FATAL_FAILURE(toggle(run, w));
        ASSERT_NO_FATAL_FAILURE(expect_windowed(run, v, "a window again", m.command.empty()));
        open_menu(run);
        ASSERT_NO_FATAL_FAILURE(expect_page_fits(run, v, "a window again"));
        EXPECT_EQ(harness::count_of(run.log(), not_here), 0u) << run.log();
        EXPECT_EQ(run.finish(), 0);
        EXPECT_EQ(ini_value(get(settings), "display", "fullscreen"), "0") << get(settings);
    });
}

INSTANTIATE_TEST_SUITE_P(x11, fullscreen, ::testing::ValuesIn(every_case()),
                         [](const ::testing::TestParamInfo<fullscreen_case>& i) {
                             return std::string(i.param.m->name) + "_" + i.param.w->name;
                         });

}  // namespace
