/*
 * Checks the menu: page stack, toasts, list rows, dialogs, error boxes, text wrapping and
 * thumbnails. The menu_test fixture keeps one menu_state and drives it a frame at a time:
 * menu_frame_begin, then the input, then either a list page between menu_page_begin and
 * menu_page_end or a dialog page such as page_confirm. Cursor and scroll are stored per page in
 * that state and last from one frame to the next, so many tests set the cursor, run a frame and
 * look at where it ended. Calls from the menu to the program outside it land in hook_log, where
 * they are counted.
 */
#include "frontend/ui/menu.h"

#include <cstring>
#include <string>
#include <vector>

#include "frontend/ui/dialogs.h"
#include "frontend/ui/draw.h"
#include "frontend/ui/font.h"
#include "tests/frontend/support/headless_renderer.h"

namespace {

// Stands in for the program behind the menu. The hooks get its address as their user pointer;
// running is the answer a test sets beforehand, and the counters show which hooks were called.
struct hook_log {
    bool running = false;
    int opened = 0, closed = 0, confirmed = 0;
    dialog_state last = {};
};
bool hook_running(void* u) { return static_cast<hook_log*>(u)->running; }
void hook_open(void* u) { static_cast<hook_log*>(u)->opened++; }
void hook_close(void* u) { static_cast<hook_log*>(u)->closed++; }
// Keeps a copy of the dialog state, because the tests look at the action and value after the
// dialog has closed.
void hook_confirm(void* u, const dialog_state& d) {
    auto* h = static_cast<hook_log*>(u);
    h->confirmed++;
    h->last = d;
}

// The expected values follow the smaller of width * 100 / 1280 and height * 100 / 760, rounded
// down, with a floor of 45. For 1280 x 720 the height decides: 94.7 becomes 94. For 320 x 240 the
// width would give 25, so the floor applies.
TEST(menu_units, ui_unit_follows_the_output_size) {
    EXPECT_EQ(ui_unit_for(640, 480), 50);
    EXPECT_EQ(ui_unit_for(1280, 760), 100);
    EXPECT_EQ(ui_unit_for(1280, 720), 94);
    EXPECT_EQ(ui_unit_for(320, 240), 45);
    EXPECT_EQ(ui_unit_for(2560, 1440), 189);
}

// Index 7 wraps to 1, and -1 must wrap to the last entry, 5. The % operator alone would leave -1
// negative, so an index below zero needs its own correction.
TEST(menu_units, accent_colours_wrap_by_six) {
    EXPECT_EQ(accent_colour(0), 0xFFFF9C40u);
    EXPECT_STREQ(accent_name(0), "Azure");
    EXPECT_EQ(accent_colour(7), 0xFF2EB0FFu);
    EXPECT_STREQ(accent_name(5), "Silver");
    EXPECT_STREQ(accent_name(-1), "Silver");
}

// A new state has an empty stack, for which menu_top answers PAGE_MAIN. That leaves room for 16
// pushes: the last one accepted has i = 15, which is odd and so PAGE_DISPLAY.
TEST(menu_stack, pushes_stop_at_sixteen_pages_and_pops_at_zero) {
    menu_state m;
    menu_state_init(m);
    EXPECT_EQ(menu_top(m), PAGE_MAIN);
    for (int i = 0; i < 17; i++) menu_push(m, i % 2 ? PAGE_DISPLAY : PAGE_AUDIO);
    EXPECT_EQ(m.depth, 16);
    EXPECT_EQ(menu_top(m), PAGE_DISPLAY);  // the 17th push was ignored
    m.highlight_y = 40;
    menu_push(m, PAGE_ABOUT);
    EXPECT_EQ(m.highlight_y, -1.0f);  // still a page change
    // Twenty pops on sixteen pages: the extra four must leave the depth at 0 and not take it
    // below.
    for (int i = 0; i < 20; i++) menu_pop(m);
    EXPECT_EQ(m.depth, 0);
    menu_set_only(m, PAGE_PAUSE);
    EXPECT_EQ(m.depth, 1);
    EXPECT_EQ(menu_top(m), PAGE_PAUSE);
    menu_push(m, 99);  // not a page
    EXPECT_EQ(m.depth, 1);
}

TEST(menu_toast, text_is_cut_to_159_characters_and_shown_two_seconds_from_the_frame_that_shows_it) {
    toast_state t = {};
    std::string long_text(300, 'x');
    toast_show(t, "%s", long_text.c_str());
    EXPECT_EQ(std::strlen(t.text), 159u);
    // Places the first frame an hour after toast_show, in performance counter ticks. The two
    // seconds must start at toast_seen, so even this long a delay may not use them up.
    const uint64_t f = SDL_GetPerformanceFrequency(), shown_at = SDL_GetPerformanceCounter() + 3600 * f;
    EXPECT_TRUE(toast_visible(t, shown_at)) << "shown until a frame has shown it, however late";
    toast_seen(t, shown_at);
    EXPECT_TRUE(toast_visible(t, shown_at + 2 * f - 1));
    EXPECT_FALSE(toast_visible(t, shown_at + 2 * f));
    // Only the first toast_seen sets the start. If this second call moved it, the toast would
    // still be visible at shown_at + 2 * f.
    toast_seen(t, shown_at + f);
    EXPECT_FALSE(toast_visible(t, shown_at + 2 * f)) << "a later frame does not lengthen it";
    toast_state none = {};
    EXPECT_FALSE(toast_visible(none, 0));
}

// Opens a 640 x 480 window with PAGE_DISPLAY as the only page on the stack, so closing a dialog or
// an error box pushed by a test uncovers that page.
class menu_test : public render_test {
protected:
    menu_state m;
    hook_log hooks;

    void SetUp() override {
        open(640, 480);
        ASSERT_TRUE(font_init(renderer));
        menu_state_init(m);
        m.hooks = {&hooks, hook_running, nullptr, hook_open, hook_close, hook_confirm};
        menu_set_only(m, PAGE_DISPLAY);
    }
    void TearDown() override {
        font_shutdown();
        render_test::TearDown();
    }
    // Starts a frame and then sets its input. The input has to be in place before a page function
    // runs, since the pages read their keys and pointer from m.input.
    void begin_frame(const menu_input& in) {
        menu_frame_begin(m, renderer, width, height, 0, "Vashmere");
        m.input = in;
    }
    // One frame of a page with n plain items; returns the rows activated.
    std::vector<int> frame(int n, menu_input in) {
        // Every row gets the same label and value, so the tests can tell rows apart only by the
        // index collected here.
        begin_frame(in);
        std::vector<int> activated;
        menu_page_begin(m, "Display", nullptr);
        for (int i = 0; i < n; i++)
            if (menu_item(m, "Row", "value", nullptr, nullptr)) activated.push_back(i);
        menu_page_end(m);
        return activated;
    }
    // Tests start from this cleared input and set just the keys they need; it also has no pointer
    // position, so a click added to it hits no row.
    static menu_input none() {
        menu_input in;
        menu_input_clear(in);
        return in;
    }
    // Returns a reference, so a test can also assign the row on which the next frame starts.
    int& cursor() { return m.cursor[PAGE_DISPLAY]; }
};

// At 640 x 480 (unit 50) the list starts 116 units below the header's top (18).
constexpr int list_top_640 = 18 + 58;

TEST_F(menu_test, layout_at_640_by_480) {
    frame(5, none());
    EXPECT_EQ(m.view.ui_unit, 50);
    EXPECT_EQ(m.layout.row_height, 24);
    EXPECT_EQ(m.layout.list_top, list_top_640);
    EXPECT_EQ(m.layout.list_x, 20);
    EXPECT_EQ(m.layout.list_bottom, 480 - 35);
    EXPECT_EQ(m.layout.list_width, 640 * 46 / 100 - 20);  // 46 % of the width beats the 520 u minimum
    // The list is 445 - 76 = 369 pixels high, which holds 15 full rows of 24 and leaves 9 pixels
    // over. The scrolling test relies on this 15.
    EXPECT_EQ(m.layout.visible_rows, (445 - list_top_640) / 24);
    EXPECT_EQ(m.item_count, 5);
}

// All cases use a list of five rows. Single steps wrap around at both ends, while page keys and
// the wheel stop there. A positive wheel value moves up, so -2 from row 2 lands on row 4.
TEST_F(menu_test, cursor_wraps_with_single_steps_but_not_with_pages_or_the_wheel) {
    struct {
        int start;
        // A pointer to a member of menu_input lets each case name the key it presses, so one loop
        // can serve all of them.
        int menu_input::*key;
        int amount;
        int expect;
    } cases[] = {
        {4, &menu_input::down, 1, 0},       // wraps to the first row
        {4, &menu_input::page_down, 1, 4},  // stays on the last
        {4, &menu_input::wheel, -1, 4},     // toward the user: stays
        {0, &menu_input::up, 1, 4},         // wraps to the last row
        {0, &menu_input::page_up, 1, 0},    // stays on the first
        {0, &menu_input::wheel, 1, 0},
        {2, &menu_input::wheel, 1, 1},
        {2, &menu_input::wheel, -2, 4},
        {1, &menu_input::page_down, 1, 4},
        {2, &menu_input::down, 1, 3},
    };
    for (auto c : cases) {
        cursor() = c.start;
        menu_input in = none();
        in.*c.key = c.amount;
        frame(5, in);
        EXPECT_EQ(cursor(), c.expect) << "from " << c.start;
    }
    // With no key pressed, a cursor past the end is still pulled back to the last row, so a page
    // that has shrunk always has a selected row.
    cursor() = 17;  // the page lost rows since it was last shown
    frame(5, none());
    EXPECT_EQ(cursor(), 4);
}

TEST_F(menu_test, list_scrolls_to_keep_the_cursor_visible_and_hides_other_rows) {
    const int vis = 15;
    menu_input down = none();
    down.down = 1;
    cursor() = 19;
    frame(30, down);
    EXPECT_EQ(cursor(), 20);
    // The list scrolls just far enough: with 15 rows in view, a first row of 6 puts row 20 at the
    // bottom.
    EXPECT_EQ(m.scroll[PAGE_DISPLAY], 20 - vis + 1);
    menu_input accept = none();
    accept.accept = 1;
    EXPECT_EQ(frame(30, accept), std::vector<int>{20});  // row 0 is scrolled away: not active
    cursor() = 0;
    menu_input up = none();
    up.up = 1;
    // Wrapping upward from row 0 jumps to row 29, and the scroll follows to 30 - 15 = 15, the
    // furthest it needs to go.
    frame(30, up);
    EXPECT_EQ(cursor(), 29);
    EXPECT_EQ(m.scroll[PAGE_DISPLAY], 30 - vis);
    // Ten rows fit in the view, so the cursor drops from 29 to 9 and the scroll returns to 0;
    // keeping the old scroll of 15 would show no row.
    frame(10, none());  // fewer rows: the scroll comes back
    EXPECT_EQ(cursor(), 9);
    EXPECT_EQ(m.scroll[PAGE_DISPLAY], 0);
}

TEST_F(menu_test, pointer_selects_a_row_and_a_click_activates_it_at_once) {
    cursor() = 0;
    menu_input in = none();
    in.pointer_x = 30;
    in.pointer_y = list_top_640 + 2 * 24 + 5;  // inside row 2
    // Moving and clicking arrive in the same frame. The move has to select row 2 before the rows
    // are run, or the click would find row 0 still selected.
    in.pointer_moved = 1;
    in.click = 1;
    EXPECT_EQ(frame(5, in), std::vector<int>{2});
    EXPECT_EQ(cursor(), 2);
    // Without movement the cursor stays on row 2. A click activates only the selected row, and
    // only inside its box, so neither of the next two positions does anything.
    in.pointer_moved = 0;
    in.pointer_y = list_top_640 + 4 * 24 + 5;  // a click on row 4 without moving there
    EXPECT_EQ(frame(5, in), std::vector<int>{});
    // Rows are 24 pixels apart, but the box ends before pixel 22, so this point belongs to no row
    // although row 2 is selected.
    in.pointer_y = list_top_640 + 2 * 24 + 22;  // the gap below row 2's box
    EXPECT_EQ(frame(5, in), std::vector<int>{});
    in = none();
    in.pointer_moved = 1;
    in.click = 1;  // no pointer position
    EXPECT_EQ(frame(5, in), std::vector<int>{});
    EXPECT_EQ(cursor(), 2);
}

TEST_F(menu_test, selected_rows_report_changes_and_disabled_rows_report_nothing) {
    cursor() = 1;
    menu_input in = none();
    in.left = 1;
    in.right = 1;
    in.accept = 1;
    begin_frame(in);
    menu_page_begin(m, "Display", "sub");
    // The starting 7 is a value menu_item does not report, so a 0 afterwards proves that the
    // change was written and not just left alone.
    int c0 = 7, c1 = 7, c2 = 7;
    int a0 = menu_item(m, "Zero", "x", &c0, "help zero");
    int a1 = menu_item(m, "One", "y", &c1, "help one");
    int a2 = menu_item_enabled(m, "Two", "z", false, &c2, "help two");
    menu_page_end(m);
    EXPECT_EQ(c0, 0);  // not selected: cleared
    EXPECT_EQ(c1, 1);  // right wins over left
    // Packs the three results into one number, a bit for each row; 2 means that row 1 alone was
    // activated.
    EXPECT_EQ(a0 + a1 * 2 + a2 * 4, 2);
    EXPECT_STREQ(m.help_text, "help one");
    // The input keeps left and accept for the frames below: the disabled row must ignore both, and
    // then the enabled row 0 reports -1 and its activation together.
    in.right = 0;
    frame(0, none());
    cursor() = 2;
    begin_frame(in);
    menu_page_begin(m, "Display", nullptr);
    menu_item(m, "Zero", nullptr, nullptr, nullptr);
    menu_item(m, "One", nullptr, nullptr, nullptr);
    EXPECT_EQ(menu_item_enabled(m, "Two", "z", false, &c2, "help two"), 0);
    EXPECT_EQ(c2, 0);
    EXPECT_STREQ(m.help_text, "help two");  // a disabled row still shows its help
    menu_page_end(m);
    cursor() = 0;
    begin_frame(in);
    menu_page_begin(m, "Display", nullptr);
    EXPECT_EQ(menu_item(m, "Zero", "x", &c0, nullptr), 1);
    EXPECT_EQ(c0, -1);
    menu_page_end(m);
}

// A page's subtitle is drawn at 18 units, from 80 units right of the title's
// start (past the accent bar) to the right margin of 40: one exactly as wide
// as that room stays on one line, and one pixel more wraps it onto two. At a
// height of 760 a unit is a pixel at every width from 1,280 up.
TEST_F(menu_test, a_subtitle_as_wide_as_its_room_keeps_one_line_and_a_pixel_more_wraps) {
    // The text grows to at least 1130 pixels, so that even the narrower window, 1130 + 160 - 1 =
    // 1289, is over 1280. The height of 760 then fixes the unit at 100, and size 18 measured here
    // is the size drawn.
    std::string subtitle = "Keyboard and controller mappings for both players";
    while (text_width(subtitle.c_str(), 18) < 1130) subtitle += ", and a few more words";
    const int room = text_width(subtitle.c_str(), 18);
    struct drawn_text {
        std::string text;
        int x0, x1, size;
    };
    for (const int window : {room + 40 + 80 + 40, room + 40 + 80 + 40 - 1}) {
        SCOPED_TRACE(testing::Message() << "a window " << window << " wide for a subtitle " << room << " wide");
        // The font is loaded for one renderer, so it is shut down before open replaces the window
        // and loaded again afterwards.
        font_shutdown();
        open(window, 760);
        ASSERT_TRUE(font_init(renderer));
        std::vector<drawn_text> texts;
        // Records each text box while the page is drawn, which shows how the subtitle was split
        // without reading pixels. The lambda captures nothing and reaches the list through the
        // user pointer.
        draw_record_set(
            [](void* user, const draw_record& r) {
                if (r.kind == draw_record::text_box)
                    static_cast<std::vector<drawn_text>*>(user)->push_back({r.text ? r.text : "", r.x0, r.x1, r.size});
            },
            &texts);
        begin_frame(none());
        ASSERT_EQ(m.view.ui_unit, 100);
        menu_page_begin(m, "Controls", subtitle.c_str());
        menu_page_end(m);
        // The recorder holds the address of texts, which ends with this pass of the loop, so it is
        // removed before then.
        draw_record_set(nullptr, nullptr);
        // Keeps just the texts that are pieces of the subtitle; the title and other texts on the
        // page are passed over.
        std::vector<drawn_text> lines;
        for (const drawn_text& t : texts)
            if (!t.text.empty() && subtitle.find(t.text) != std::string::npos) lines.push_back(t);
        const bool fits = window == room + 160;
        ASSERT_EQ(lines.size(), fits ? 1u : 2u);
        for (const drawn_text& t : lines) {
            EXPECT_EQ(t.size, 18) << t.text;
            // (The box is the ink's: the first letter's own bearing within it.)
            EXPECT_GE(t.x0, 40 + 80) << t.text;
            EXPECT_LE(t.x0, 40 + 80 + 3) << t.text;
            EXPECT_LE(t.x1, window - 40) << t.text;
        }
        // The space at which the line wraps is drawn on neither line, so joining the two with one
        // space must give back the whole subtitle.
        EXPECT_EQ(fits ? lines[0].text : lines[0].text + " " + lines[1].text, subtitle);
    }
}

TEST_F(menu_test, page_without_items_draws_no_footer_and_keeps_the_cursor) {
    cursor() = 3;
    menu_input in = none();
    in.down = 1;
    in.wheel = 5;
    begin_frame(in);
    menu_page_begin(m, "Empty", nullptr);
    // Taken between the two page calls, so any difference afterwards would have been drawn by
    // menu_page_end.
    auto before = pixels();
    menu_page_end(m);
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(cursor(), 3);
    EXPECT_EQ(m.item_count, 0);
}

TEST_F(menu_test, highlight_glides_toward_the_selected_row) {
    cursor() = 0;
    frame(5, none());
    EXPECT_EQ(m.highlight_y, float(list_top_640));  // placed at once after the page change
    cursor() = 2;
    frame(5, none());
    // Each frame covers 35 percent of the remaining way: from 76 toward 124 the first step is
    // 16.8, giving 92.8. A value of -1 marks a highlight not placed yet, which the next frame puts
    // straight on its row.
    EXPECT_FLOAT_EQ(m.highlight_y, float(list_top_640) + (2 * 24) * 0.35f);
    menu_push(m, PAGE_AUDIO);
    EXPECT_EQ(m.highlight_y, -1.0f);
}

TEST_F(menu_test, dialog_opens_on_no_so_accept_only_closes_it) {
    dialog_open(m, CONFIRM_RESTART, 3, "Restart the game? %s", "Unsaved progress will be lost.");
    EXPECT_EQ(menu_top(m), PAGE_CONFIRM);
    // Button 0 is "Yes" and button 1 is "No". Starting on 1 means that a repeated accept press
    // cannot confirm anything by itself.
    EXPECT_EQ(m.cursor[PAGE_CONFIRM], 1);
    EXPECT_STREQ(m.dialog.message, "Restart the game? Unsaved progress will be lost.");
    menu_input in = none();
    in.accept = 1;
    begin_frame(in);
    page_confirm(m);
    EXPECT_EQ(menu_top(m), PAGE_DISPLAY);
    EXPECT_EQ(hooks.confirmed, 0);
}

TEST_F(menu_test, dialog_yes_runs_the_action_and_back_does_nothing_else) {
    dialog_open(m, CONFIRM_LOAD_SLOT, 4, "Load?");
    menu_input in = none();
    // Left moves from "No" to "Yes" but neither closes the dialog nor runs the action; that takes
    // an accept in a later frame.
    in.left = 1;
    begin_frame(in);
    page_confirm(m);
    EXPECT_EQ(m.cursor[PAGE_CONFIRM], 0);
    EXPECT_EQ(menu_top(m), PAGE_CONFIRM);
    in = none();
    in.accept = 1;
    begin_frame(in);
    page_confirm(m);
    ASSERT_EQ(hooks.confirmed, 1);
    EXPECT_EQ(hooks.last.action, CONFIRM_LOAD_SLOT);
    EXPECT_EQ(hooks.last.value, 4);
    EXPECT_EQ(menu_top(m), PAGE_DISPLAY);

    dialog_open(m, CONFIRM_EXIT, 0, "Exit?");
    // The cursor is put on "Yes" to show that back cancels whichever button is selected; the count
    // stays at 1.
    m.cursor[PAGE_CONFIRM] = 0;
    in = none();
    in.back = 1;
    begin_frame(in);
    page_confirm(m);
    EXPECT_EQ(hooks.confirmed, 1);
    EXPECT_EQ(menu_top(m), PAGE_DISPLAY);

    // The cast makes a value above the known actions. Accepting it still closes the dialog,
    // leaving depth 1, but the confirm hook is not called.
    dialog_open(m, confirm_action(11), 0, "Unknown?");
    m.cursor[PAGE_CONFIRM] = 0;
    in = none();
    in.accept = 1;
    begin_frame(in);
    page_confirm(m);
    EXPECT_EQ(hooks.confirmed, 1);  // actions above 10 do nothing
    EXPECT_EQ(m.depth, 1);
}

TEST_F(menu_test, clicking_a_dialog_button_chooses_it) {
    dialog_open(m, CONFIRM_DELETE_SLOT, 2, "Delete?");
    // At ui_unit 50 the box is 380 x 125 centred; "Yes" spans 100 px left of x = 310.
    const int by = (480 - 125) / 2, btn_y = by + 125 - 28 - 18;
    menu_input in = none();
    // The middle of "Yes": x = 260 lies between 210 and 310, and y = 266 is 10 pixels below the
    // button's top at 256. The dialog opens on "No", so the pointer has to move the selection and
    // click within one frame.
    in.pointer_x = 320 - 10 - 50;
    in.pointer_y = btn_y + 10;
    in.pointer_moved = 1;
    in.click = 1;
    begin_frame(in);
    page_confirm(m);
    EXPECT_EQ(hooks.confirmed, 1);
    EXPECT_EQ(hooks.last.action, CONFIRM_DELETE_SLOT);
    EXPECT_EQ(hooks.last.value, 2);
}

TEST_F(menu_test, dialog_message_is_cut_to_255_characters) {
    std::string q(400, 'q');
    dialog_open(m, CONFIRM_EXIT, 0, "%s", q.c_str());
    EXPECT_EQ(std::strlen(m.dialog.message), 255u);
}

TEST_F(menu_test, switch_rom_path_survives_later_error_boxes) {
    // At 1,525 characters the path is far longer than a dialog message or an error text may be, so
    // it survives only if it is stored apart from both.
    std::string path = "/media/roms/" + std::string(1500, 'd') + "/vashmere.zip";
    ASSERT_TRUE(dialog_open_path(m, CONFIRM_SWITCH_ROM, 0, path.c_str(), "Switch to %s?", "vashmere.zip"));
    std::string filler(900, 'e');
    // The error box is pushed on top of the open dialog. Closing it must uncover the dialog with
    // its path unchanged, ready to be confirmed.
    error_box_show(m, "ROM not usable", "%s", filler.c_str());
    EXPECT_EQ(std::strlen(m.error_box.text), 699u);
    EXPECT_EQ(std::string(m.dialog.path), path);
    EXPECT_EQ(menu_top(m), PAGE_ERROR);
    menu_input in = none();
    in.accept = 1;
    begin_frame(in);
    page_error(m);
    EXPECT_EQ(menu_top(m), PAGE_CONFIRM);
    m.cursor[PAGE_CONFIRM] = 0;
    begin_frame(in);
    page_confirm(m);
    ASSERT_EQ(hooks.confirmed, 1);
    EXPECT_EQ(std::string(hooks.last.path), path);

    // A path too long to store whole is refused and no dialog opens, since a shortened path would
    // name a different file.
    std::string too_long(2048, 'p');
    EXPECT_FALSE(dialog_open_path(m, CONFIRM_SWITCH_ROM, 0, too_long.c_str(), "Switch?"));
    EXPECT_NE(menu_top(m), PAGE_CONFIRM);
    dialog_open(m, CONFIRM_EXIT, 0, "Exit?");
    EXPECT_EQ(m.dialog.path[0], 0);  // another dialog carries no stale path
}

TEST_F(menu_test, error_box_over_a_running_game_opens_the_menu_and_closing_resumes) {
    // Depth 0 with a game running means that the menu is closed. The error box must then open it
    // through the open hook, and closing the box empties the stack again and calls the close hook.
    m.depth = 0;
    hooks.running = true;
    std::string title(100, 't');
    error_box_show(m, title.c_str(), "NVRAM %s failed", "write");
    EXPECT_EQ(m.depth, 1);
    EXPECT_EQ(menu_top(m), PAGE_ERROR);
    EXPECT_EQ(hooks.opened, 1);
    EXPECT_EQ(std::strlen(m.error_box.title), 63u);
    EXPECT_STREQ(m.error_box.text, "NVRAM write failed");
    menu_input in = none();
    // A click dismisses the box even without a pointer position, so it need not hit a button.
    in.click = 1;
    begin_frame(in);
    page_error(m);
    EXPECT_EQ(m.depth, 0);
    EXPECT_EQ(hooks.closed, 1);

    // Without a game the main menu comes back; over an open menu it is pushed.
    hooks.running = false;
    // With a page already open the box goes on top of it, and the open hook is not called a second
    // time: the count stays at 1.
    menu_set_only(m, PAGE_ROM_SELECTION);
    error_box_show(m, "ROM not usable", "bad archive");
    EXPECT_EQ(m.depth, 2);
    EXPECT_EQ(hooks.opened, 1);
    in = none();
    in.back = 1;
    begin_frame(in);
    page_error(m);
    EXPECT_EQ(menu_top(m), PAGE_ROM_SELECTION);
    // An empty stack without a running game: there is nothing to resume, so closing the box leads
    // to the main menu and not to an empty stack.
    m.depth = 0;
    error_box_show(m, "Oops", "x");
    begin_frame(in);
    page_error(m);
    EXPECT_EQ(m.depth, 1);
    EXPECT_EQ(menu_top(m), PAGE_MAIN);
    begin_frame(none());
    error_box_show(m, "Still", "open");
    page_error(m);  // no input: stays
    EXPECT_EQ(menu_top(m), PAGE_ERROR);
}

// Lays out text at size 20 with 28 pixels for a line and 14 for an empty one, and returns each
// line as "text@y". The lines are offsets into the caller's text, at most 64 of them.
std::vector<std::string> wrap(const char* text, int max_width, int max_y = 10000) {
    wrapped_line lines[64];
    int n = error_text_wrap(text, 20, max_width, 28, 14, max_y, lines, 64);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.push_back(std::string(text + lines[i].start, lines[i].length) + "@" +
                                              std::to_string(lines[i].y));
    return out;
}

TEST(error_text, lines_break_at_spaces_and_path_separators) {
    // The empty line is not returned but still takes its 14 pixels, so the second text starts at
    // 28 + 14 = 42.
    EXPECT_EQ(wrap("short\n\nsecond line", 10000), (std::vector<std::string>{"short@0", "second line@42"}));
    int w = text_width("alpha beta", 20);
    EXPECT_EQ(wrap("alpha beta gamma", w), (std::vector<std::string>{"alpha beta@0", "gamma@28"}));
    w = text_width("/home/user/roms", 20);
    // A space at a break is dropped, but a path separator is kept and starts the next line, so
    // joining the lines gives back the path.
    EXPECT_EQ(wrap("/home/user/roms/vashmere.zip", w), (std::vector<std::string>{"/home/user/roms@0", "/vashmere.zip@28"}));
    w = text_width("C:\\Games", 20);
    EXPECT_EQ(wrap("C:\\Games\\W5", w), (std::vector<std::string>{"C:\\Games@0", "\\W5@28"}));
}

TEST(error_text, unbreakable_words_are_cut_and_long_lines_limited_to_199_bytes) {
    int w = text_width("abcdef", 20);
    EXPECT_EQ(wrap("abcdefghijkl", w), (std::vector<std::string>{"abcdef@0", "ghijkl@28"}));
    std::string wide(300, 'x');
    // The width would hold all 300 characters, so the break after 199 comes from the limit on the
    // length of a line.
    auto lines = wrap(wide.c_str(), 100000);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(199, 'x') + "@0");
    EXPECT_EQ(lines[1], std::string(101, 'x') + "@28");
    // A separator at the start of a line cannot stall the layout.
    std::string slashes(120, '/');
    // Three slashes fit on a line, so 120 of them need 40 lines, below the 64 that wrap has room
    // for.
    lines = wrap(slashes.c_str(), text_width("///", 20));
    EXPECT_EQ(lines.size(), 40u);
    // Multi-byte characters are not split.
    w = text_width("\xC3\xA9\xC3\xA9", 20);
    EXPECT_EQ(wrap("\xC3\xA9\xC3\xA9\xC3\xA9", w), (std::vector<std::string>{"\xC3\xA9\xC3\xA9@0", "\xC3\xA9@28"}));
}

TEST(error_text, layout_stops_at_the_bottom_of_the_box) {
    // A line is laid out if its top is above max_y: "c" at 56 still counts with a limit of 60, and
    // "d" at 84 does not.
    EXPECT_EQ(wrap("a\nb\nc\nd", 1000, 60), (std::vector<std::string>{"a@0", "b@28", "c@56"}));
    EXPECT_TRUE(wrap("", 1000).empty());
}

TEST_F(menu_test, thumbnails_fit_the_box_and_turn_with_the_picture) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 32, 24);
    ASSERT_NE(t, nullptr);
    std::vector<uint32_t> white(32 * 24, 0xFFFFFFFF);
    SDL_UpdateTexture(t, nullptr, white.data(), 32 * 4);
    // Draws into a 100 x 100 box at (100, 100) and returns the lit area as x, y, width and height.
    // The last lit column and row are inclusive, hence the + 1.
    auto box_of = [&](int rotation) {
        clear(0xFF000000);
        thumbnail_draw(renderer, t, 100, 100, 100, 100, 4.0 / 3.0, rotation);
        auto px = pixels();
        int x0 = width, x1 = -1, y0 = height, y1 = -1;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (px[size_t(y) * width + x]) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        return std::vector<int>{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    };
    // A 4:3 picture 100 wide is 75 high, and the 25 spare rows are split into 13 above and 12
    // below.
    EXPECT_EQ(box_of(0), (std::vector<int>{100, 113, 100, 75}));
    // Upright in the box; the odd height turns about a half-pixel centre.
    auto turned = box_of(1);
    EXPECT_NEAR(turned[0], 113, 1);
    EXPECT_NEAR(turned[1], 100, 1);
    EXPECT_NEAR(turned[2], 75, 1);
    EXPECT_NEAR(turned[3], 100, 1);
    SDL_DestroyTexture(t);
}

// Each quarter turn clockwise, as the picture turns: the thumbnail's top-left corner
// (red) goes to the box's top right, bottom right, then bottom left.
TEST_F(menu_test, a_thumbnail_turns_clockwise_as_the_picture_does) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 32, 24);
    ASSERT_NE(t, nullptr);
    std::vector<uint32_t> px(32 * 24, 0xFFFFFFFF);
    // Paints the top-left quarter red, 16 x 12 of 32 x 24. Only one corner differs, so its place
    // after drawing tells the rotation.
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++) px[size_t(y) * 32 + size_t(x)] = 0xFFFF0000;
    SDL_UpdateTexture(t, nullptr, px.data(), 32 * 4);
    // The drawn rectangle's four corners a few pixels in: 100 x 75 at (100, 113)
    // upright, 75 x 100 at (113, 100) turned.
    struct corner {
        int x, y;
    };
    // For rotation 1 the picture covers x 113 to 187 and y 100 to 199, so (183, 104) is its top
    // right. A turn the other way would put red at (117, 195), where white is expected.
    const struct {
        int rotation;
        corner red, white;  // a corner that shows red, and the one opposite
    } rows[] = {
        {0, {104, 117}, {195, 183}},
        {1, {183, 104}, {117, 195}},
        {2, {195, 183}, {104, 117}},
        {3, {117, 195}, {183, 104}},
    };
    for (const auto& r : rows) {
        clear(0xFF000000);
        thumbnail_draw(renderer, t, 100, 100, 100, 100, 4.0 / 3.0, r.rotation);
        const std::vector<uint32_t> out = pixels();
        // pixels() returns no alpha, so the red 0xFFFF0000 put into the texture is read back as
        // 0xFF0000.
        EXPECT_EQ(out[size_t(r.red.y) * width + size_t(r.red.x)], 0xFF0000u) << "rotation " << r.rotation;
        EXPECT_EQ(out[size_t(r.white.y) * width + size_t(r.white.x)], 0xFFFFFFu) << "rotation " << r.rotation;
    }
    SDL_DestroyTexture(t);
}

}  // namespace
