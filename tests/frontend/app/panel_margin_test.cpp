// The panel behind a menu over the running game is wider than the page's list
// by its margin, also in the smallest windows, where 55% of the window is
// narrower than the list: from the list's right edge (the selected row's bar
// ends there) to a margin past it, the panel covers the game's picture, so that
// neither a row nor the list's scroll bar stands on the bare picture. Seen in
// the presented pixels: those columns are as dark as the panel, the picture
// beyond the panel's edge is not. The program runs pass by pass in a child (the
// OpenGL renderer on the offscreen driver), the test game's picture bright
// across the window.
// On the Save State and Load State pages over the game, the subtitle's lines
// stay inside the panel, short of its edge, and the slot's preview keeps clear
// of the list and of the panel's margin past it (or is left out where there is
// no room for it beside the list); in a large window both are where they
// always were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_return = 40, key_escape = 41, key_down = 81;

// The mean of the green and blue channels over a column's rows from top to
// bottom: the test game's picture has the same green and blue in every column
// (its red moves across it with the frames).
double column_light(const harness::frame_capture& f, int x, int top, int bottom) {
    double sum = 0;
    for (int y = top; y < bottom; y++) {
        const uint32_t p = f.at(x, y);
        sum += double((p >> 8) & 0xFF) + double(p & 0xFF);
    }
    return sum / (2.0 * (bottom - top));
}

// The test game running in a window of this size, with a frame of its
// picture shown, through the body; then the program's end.
void in_game(const char* window, const std::function<void(harness::app_run&)>& body) {
    temp_folder home("fe_panel");
    const std::string rom = home / "set.zip";
    test_game::write_rom(rom);
    fs::create_directories(program_runner::data_dir(home.path));
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", rom, "--no-menu", "--window", window},
                              harness::renderer_kind::opengl, &test_game::descriptor()));
        ASSERT_TRUE(run.app->running);
        // The game's picture is there once a frame of it has run (frames come
        // at the game's pace, by the host's clock).
        ASSERT_TRUE(run.wait_for([&] { return run.app->frame_count > 0; })) << "no frame of the game ran";
        body(run);
        EXPECT_EQ(run.finish(), 0);
    });
}

}  // namespace

struct panel_margin : ::testing::TestWithParam<const char*> {};

TEST_P(panel_margin, the_panel_over_the_game_reaches_past_the_list_by_its_margin) {
    in_game(GetParam(), [&](harness::app_run& run) {
        run.press(key_escape);
        // The Paused page over the game (in a small window its list is longer
        // than its room: its scroll bar is right of it).
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        run.app->menu.opened_at = 0;  // past the page's opening fade, whatever the host's pace
        const harness::frame_capture f = harness::capture_pass(run);
        const menu_state& m = run.app->menu;
        const menu_layout& lay = m.layout;
        const std::string where = GetParam();
        // The list's right edge: the selected row's bar ends there.
        const int list_right = lay.list_x + lay.list_width;
        const int margin = menu_u(m, 24);
        ASSERT_LT(list_right + margin + 4, f.width) << where << ": no picture right of the panel to compare with";
        // The panel's edge on the pixels: the first column, from the list's
        // edge on, lit as the picture beyond the panel is (at the window's right
        // edge) rather than as dark as the panel is (left of the list).
        const int top = lay.list_top, bottom = lay.list_bottom;
        const double dark = column_light(f, std::max(0, lay.list_x - menu_u(m, 20)), top, bottom);
        const double bare = column_light(f, f.width - 2, top, bottom);
        ASSERT_GT(bare, dark * 3 / 2) << where << ": the picture beyond the panel (" << bare
                                      << ") is not lighter than the panel (" << dark << ")";
        // (The scroll bar, right of a list longer than its room, is passed over.)
        const bool scrolled = m.item_count > lay.visible_rows;
        const int bar = list_right + menu_u(m, 8), bar_end = bar + menu_u(m, 3);
        int edge = list_right;
        while (edge < f.width &&
               ((scrolled && edge >= bar && edge < bar_end) || column_light(f, edge, top, bottom) < (dark + bare) / 2))
            edge++;
        EXPECT_GE(edge - list_right, margin) << where << ": the panel ends " << edge - list_right
                                             << " px past the list (at " << edge << "), short of its margin of "
                                             << margin << " px";
        // Where 55% of the window holds the list and its margin, the panel is that wide.
        if (f.width * 55 / 100 >= list_right + margin) {
            EXPECT_EQ(edge, f.width * 55 / 100) << where << ": the panel is not 55% of the window";
        }
    });
}

// The smallest window, the widths up to where 55% of the window holds the
// list with its margin, scale 2, and a large window.
INSTANTIATE_TEST_SUITE_P(windows, panel_margin,
                         ::testing::Values("320x240", "360x270", "400x300", "440x330", "480x360", "597x448",
                                           "1024x768"),
                         [](const auto& info) { return std::string(info.param); });

namespace {

const char slot_subtitle[] = "Thumbnails show the moment each slot was saved";
constexpr uint32_t subtitle_colour = 0xFFAC9C96u, preview_frame_colour = 0xFF2E221Eu;

struct slot_pages_case {
    const char* window;
    bool preview;  // the window has room for a preview beside the list
    bool large;    // the page keeps the sizes it has in a large window
};
void PrintTo(const slot_pages_case& c, std::ostream* os) { *os << c.window; }

struct slot_page_records {
    const draw_record* panel = nullptr;  // the panel over the game: a box of the output's height from its left
    int list_end = -1;                   // the selected row's highlight ends there
    std::vector<const draw_record*> subtitle;  // the subtitle's lines
    std::vector<const draw_record*> preview;   // the preview's frame and what is drawn after it
    std::vector<std::string> subtitle_texts;
};

slot_page_records read_slot_page(const harness::frame_capture& f, const menu_state& m) {
    slot_page_records out;
    const draw_record* bar = nullptr;
    for (size_t i = 0, k = 0; i < f.records.size(); i++) {
        const draw_record& b = f.records[i];
        const std::string text = b.kind == draw_record::text_box ? f.texts[k++] : "";
        if (!out.panel && b.kind == draw_record::fill_box && b.x0 == 0 && b.y0 == 0 && b.y1 == f.height &&
            b.x1 < f.width)
            out.panel = &b;
        if (!bar && b.kind == draw_record::fill_box && b.colour == m.view.accent && b.x1 - b.x0 == menu_u(m, 4))
            bar = &b;
        if (b.kind == draw_record::text_box && b.colour == subtitle_colour && b.size == menu_u(m, 18)) {
            out.subtitle.push_back(&b);
            out.subtitle_texts.push_back(text);
        }
        if ((b.kind == draw_record::fill_box && b.colour == preview_frame_colour) || !out.preview.empty())
            out.preview.push_back(&b);
    }
    if (bar)
        for (const draw_record& b : f.records)
            if (b.kind == draw_record::fill_box && b.x0 == bar->x0 && b.y0 <= bar->y0 && b.x1 > bar->x1)
                out.list_end = std::max(out.list_end, b.x1);
    return out;
}

// The subtitle and the preview of the Save State or Load State page shown now.
void check_slot_page(harness::app_run& run, const slot_pages_case& c, const std::string& where) {
    run.app->menu.opened_at = 0;  // past the page's opening fade, whatever the host's pace
    const harness::frame_capture f = harness::capture_pass(run);
    const menu_state& m = run.app->menu;
    const slot_page_records p = read_slot_page(f, m);
    ASSERT_NE(p.panel, nullptr) << where << ": no panel over the game";
    ASSERT_GT(p.list_end, 0) << where << ": no selected row";
    // The subtitle whole, on its lines inside the panel, its margin short of
    // the panel's edge; the list starts below its last line.
    EXPECT_TRUE(f.has_words(slot_subtitle)) << where << ": " << ::testing::PrintToString(f.texts);
    ASSERT_FALSE(p.subtitle.empty()) << where;
    const int subtitle_margin = menu_u(m, 16);
    int subtitle_bottom = 0;
    for (size_t k = 0; k < p.subtitle.size(); k++) {
        const draw_record& line = *p.subtitle[k];
        EXPECT_LE(line.x1, p.panel->x1 - subtitle_margin)
            << where << ": \"" << p.subtitle_texts[k] << "\" ends at " << line.x1 << ", past the panel's edge at "
            << p.panel->x1 << " less its margin of " << subtitle_margin << " px";
        subtitle_bottom = std::max(subtitle_bottom, line.y1);
    }
    const draw_record* first_row = f.text(run.top() == PAGE_SAVE_STATE ? "Slot 1  *" : "Autosave");
    ASSERT_NE(first_row, nullptr) << where << ": " << ::testing::PrintToString(f.texts);
    EXPECT_GT(first_row->y0, subtitle_bottom) << where << ": the first row is not below the subtitle";
    // The preview: right of the list by the panel's margin at least (the list's
    // scroll bar is in that margin), inside the window; none where it has no room.
    const int margin = menu_u(m, 24);
    EXPECT_EQ(!p.preview.empty(), c.preview) << where << ": a preview " << (c.preview ? "missing" : "drawn");
    for (const draw_record* b : p.preview) {
        EXPECT_GE(b->x0, p.list_end + margin) << where << ": a box of the preview [" << b->x0 << "," << b->y0
                                              << " - " << b->x1 << "," << b->y1 << ") starts "
                                              << b->x0 - p.list_end << " px past the list, inside its margin of "
                                              << margin << " px";
        EXPECT_LE(b->x1, f.width) << where << ": the preview runs past the window";
    }
    // On the Load State page slot 1's preview holds its thumbnail and the line
    // under it (what the checks above have held to their places).
    if (c.preview && run.top() == PAGE_LOAD_STATE) {
        EXPECT_TRUE(std::any_of(p.preview.begin(), p.preview.end(),
                                [](const draw_record* b) { return b->kind == draw_record::image_box; }))
            << where << ": no thumbnail";
        EXPECT_TRUE(std::any_of(p.preview.begin(), p.preview.end(),
                                [](const draw_record* b) { return b->kind == draw_record::text_box; }))
            << where << ": no line under the thumbnail";
    }
    if (!c.large) return;
    // In a large window: the subtitle on one line, and the preview's frame 8 u
    // round its box, which starts at 52% of the width, 150 u down, and ends 60 u
    // short of the window's right.
    EXPECT_EQ(p.subtitle_texts, std::vector<std::string>{slot_subtitle}) << where;
    ASSERT_FALSE(p.preview.empty()) << where;
    const draw_record& frame = *p.preview.front();
    const int left = f.width * 52 / 100, width = f.width - left - menu_u(m, 60);
    EXPECT_EQ(frame.x0, left - menu_u(m, 8)) << where;
    EXPECT_EQ(frame.y0, menu_u(m, 150) - menu_u(m, 8)) << where;
    EXPECT_EQ(frame.x1 - frame.x0, width + menu_u(m, 16)) << where;
}

}  // namespace

struct slot_pages : ::testing::TestWithParam<slot_pages_case> {};

TEST_P(slot_pages, the_subtitle_and_the_preview_keep_to_their_places_over_the_game) {
    const slot_pages_case& c = GetParam();
    in_game(c.window, [&](harness::app_run& run) {
        // Paused, then Save State (the third row): every slot empty.
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        run.press(key_down);
        run.press(key_down);
        run.pass();  // the selected row's help is the one drawn after the cursor moved
        ASSERT_STREQ(run.app->menu.help_text, "Choose a slot to save to.");
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_SAVE_STATE));
        check_slot_page(run, c, std::string(c.window) + ", Save State");
        // Saved into slot 1 (the menu closes), then Load State on slot 1, which
        // shows the thumbnail and the date.
        run.press(key_return);
        ASSERT_FALSE(run.app->menu_open) << "the save into an empty slot returns to the game";
        harness::end_the_toast(run);  // the one saying so (it would be drawn after the preview)
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        run.press(key_down);
        run.pass();
        ASSERT_STREQ(run.app->menu.help_text, "Choose a slot to load.");
        run.press(key_return);
        ASSERT_TRUE(run.shown(PAGE_LOAD_STATE));
        run.press(key_down);
        ASSERT_TRUE(run.app->slots[1].usable) << "slot 1 was saved";
        check_slot_page(run, c, std::string(c.window) + ", Load State");
    });
}

// The smallest window (no room for a preview), the widths where the list with
// the panel's margin is wider than 52% of the window, scale 2, and fullscreen
// at 1280x720.
INSTANTIATE_TEST_SUITE_P(windows, slot_pages,
                         ::testing::Values(slot_pages_case{"320x240", false, false},
                                           slot_pages_case{"360x270", true, false},
                                           slot_pages_case{"400x300", true, false},
                                           slot_pages_case{"440x330", true, false},
                                           slot_pages_case{"480x360", true, false},
                                           slot_pages_case{"597x448", true, false},
                                           slot_pages_case{"1280x720", true, true}),
                         [](const auto& info) { return std::string(info.param.window); });
