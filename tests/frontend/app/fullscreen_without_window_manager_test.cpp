// Fullscreen on SDL's real X11 driver under a private X server (Xvfb, a
// 1920x1080 screen) on which no window manager runs, as on a cabinet or a
// kiosk that starts X and the game alone. Asked for on the command line, with
// F11 and with the Display page's Mode, the window covers the screen; and
// whatever size the window has (fullscreen, or a window again) every page is
// laid out for it: its title and its selected row inside the window, and there
// in the pixels the server holds of the window. The program runs pass by pass
// in a child, its keys through SDL's own event queue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
    x_client::sync_program(run.app->window);
    x_client::box g;
    ASSERT_TRUE(x_client::geometry(v.x, v.window, &g)) << where;
    EXPECT_EQ(run.app->settings.fullscreen, 1) << where;
    EXPECT_NE(SDL_GetWindowFlags(run.app->window) & SDL_WINDOW_FULLSCREEN, 0u) << where;
    EXPECT_EQ(g.x, 0) << where;
    EXPECT_EQ(g.y, 0) << where;
    EXPECT_EQ(g.w, screen_w) << where << ": the window covers the screen";
    EXPECT_EQ(g.h, screen_h) << where << ": the window covers the screen";
}

// A window again, of the size its scale gives, inside the screen.
void expect_windowed(harness::app_run& run, const x_view& v, const std::string& where) {
    x_client::sync_program(run.app->window);
    x_client::box g;
    ASSERT_TRUE(x_client::geometry(v.x, v.window, &g)) << where;
    int w = 0, h = 0;
    app_window_size(*run.app, run.app->settings.window_scale, &w, &h);
    EXPECT_EQ(run.app->settings.fullscreen, 0) << where;
    EXPECT_EQ(SDL_GetWindowFlags(run.app->window) & SDL_WINDOW_FULLSCREEN, 0u) << where;
    EXPECT_EQ(g.w, w) << where;
    EXPECT_EQ(g.h, h) << where;
    EXPECT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.w <= screen_w && g.y + g.h <= screen_h) << where;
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

void PrintTo(const way& w, std::ostream* os) { *os << w.name; }

class fullscreen_without_window_manager : public ::testing::TestWithParam<way> {};

// The menu of the way, shown: the running game's Pause page, else the main page.
void open_menu(harness::app_run& run) {
    if (run.app->running && !run.app->menu_open) run.press(key_escape);
}
void close_menu(harness::app_run& run) {
    if (run.app->running && run.shown(PAGE_PAUSE)) run.press(key_escape);
}

TEST_P(fullscreen_without_window_manager, covers_the_screen_and_every_page_is_laid_out_for_the_window) {
    const way& w = GetParam();
    const std::string xvfb = x_test::on_path("Xvfb");
    if (!x_client::available()) GTEST_SKIP() << "built without Xlib: the program's X11 window cannot be tested here";
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed: the program's X11 window cannot be tested here";
    temp_folder folder("fe_xfull");
    x_test::x_server server;
    if (!server.start(xvfb, folder / "xvfb.txt", "1920x1080x24"))
        GTEST_SKIP() << "Xvfb could not start: " << server.why;
    const std::string home = folder / "home";
    const std::string data = program_runner::data_dir(home);
    fs::create_directories(data);
    // The pointer stays where it is; a window moved under it is no reason to pause.
    put(data + "/settings.ini", "[ui]\npause_on_focus_loss = 0\n");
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
        ASSERT_NO_FATAL_FAILURE(expect_fullscreen(run, v, "fullscreen"));
        open_menu(run);
        ASSERT_NO_FATAL_FAILURE(expect_every_page_fits(run, v, "fullscreen"));
        close_menu(run);
        // And back to a window the same way.
        if (w.toggle) {
            ASSERT_NO_FATAL_FAILURE(w.toggle(run));
        } else {
            run.key(key_return, alt);
            run.pass();
        }
        ASSERT_NO_FATAL_FAILURE(expect_windowed(run, v, "a window again"));
        open_menu(run);
        ASSERT_NO_FATAL_FAILURE(expect_page_fits(run, v, "a window again"));
        EXPECT_EQ(run.finish(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(x11, fullscreen_without_window_manager, ::testing::ValuesIn(ways),
                         [](const ::testing::TestParamInfo<way>& i) { return std::string(i.param.name); });

}  // namespace
