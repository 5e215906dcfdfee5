// Every row of every page can be brought into view with the cursor keys, at
// scale 1 (320x240) and scale 8 (2389x1792), through the program's own event
// loop (OpenGL renderer, offscreen video) while a game runs: the page's last
// row, and the rows that are drawn disabled (information such as the Audio
// page's output format and diagnostics), which a user reads by moving the
// cursor onto them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"

namespace fs = std::filesystem;

namespace {

constexpr int key_down = 81, key_up = 82, key_escape = 41;
constexpr uint32_t disabled_colour = 0xFF706460u;

// A page, the label of its last row, and the labels of the rows it draws
// disabled (with a game running, no controller, no rewind history, and a ROM
// folder of 30 archives).
struct page_rows {
    const char* what;
    int page;
    const char* last;
    std::vector<std::string> disabled;
};

const page_rows pages[] = {
    {"main", PAGE_MAIN, "Exit", {"Continue"}},
    {"pause", PAGE_PAUSE, "Exit", {}},
    {"display", PAGE_DISPLAY, "Restore Defaults", {"Mask Strength"}},
    {"audio", PAGE_AUDIO, "Music / Effects Volume", {"Playing On", "Output Format", "Diagnostics", "Music / Effects Volume"}},
    {"controls", PAGE_CONTROLS, "Restore Default Controls", {}},
    {"player controllers", PAGE_PLAYER_CONTROLLERS, "No controllers connected", {"No controllers connected"}},
    {"hotkeys", PAGE_HOTKEYS, "Reset Game", {}},
    {"gameplay", PAGE_GAMEPLAY, "Restart Now to Apply", {}},
    {"gadgets", PAGE_GADGETS, "Score (Player 1)", {}},
    {"gadget placement", PAGE_GADGET_PLACEMENT, "Offset Y", {}},
    {"extras", PAGE_EXTRAS, "Reset All Settings", {"Rewind Memory Limit", "Data Folder"}},
    {"save state", PAGE_SAVE_STATE, "Slot 10", {}},
    {"load state", PAGE_LOAD_STATE, "Slot 10", {"Autosave", "Slot 1  *", "Slot 2", "Slot 10"}},
    {"ROM selection", PAGE_ROM_SELECTION, "set_30.zip", {}},
};

struct menu_reach : ::testing::TestWithParam<const char*> {};

// Whether a text record lies inside the list of the page just drawn.
bool in_list(const harness::app_run& run, const draw_record& r) {
    const menu_layout& lay = run.app->menu.layout;
    return r.y0 >= lay.list_top && r.y1 <= lay.list_bottom && r.x0 >= lay.list_x - 1;
}

// The label of the row the cursor is on, as the frame drew it: the row whose
// box holds the cursor's row top; "" when none is drawn there.
std::string cursor_label(const harness::app_run& run, const harness::frame_capture& f, int page) {
    const menu_layout& lay = run.app->menu.layout;
    const int top = lay.list_top + (run.app->menu.cursor[page] - run.app->menu.scroll[page]) * lay.row_height;
    const int label_x = lay.list_x + lay.row_height * 8 / 48;
    for (size_t i = 0, k = 0; i < f.records.size(); i++) {
        if (f.records[i].kind != draw_record::text_box) continue;
        const draw_record& r = f.records[i];
        const std::string& t = f.texts[k++];
        // (A record's box is its ink: it starts a little right of the pen.)
        if (r.y0 >= top && r.y1 <= top + lay.row_height && r.x0 <= label_x + lay.row_height / 4 && in_list(run, r))
            return t;
    }
    return "";
}

}  // namespace

TEST_P(menu_reach, every_row_of_every_page_comes_into_view_with_the_keys) {
    temp_folder home("fe_reach");
    const std::string roms = home / "roms";
    fs::create_directories(roms);
    for (int i = 1; i <= 30; i++) test_game::write_rom(roms + "/set_" + (i < 10 ? "0" : "") + std::to_string(i) + ".zip");
    fs::create_directories(program_runner::data_dir(home.path));
    put(program_runner::data_dir(home.path) + "/settings.ini", "[paths]\nbrowse_dir = " + roms + "\n");
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", roms + "/set_01.zip", "--no-menu", "--window", GetParam()},
                              harness::renderer_kind::opengl, &test_game::descriptor()));
        ASSERT_TRUE(run.app->running);
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        for (page_rows p : pages) {
            // A host that shows the program a controller lists it last instead.
            const int pads = run.app->controllers.count;
            std::string connected = "Connected " + std::to_string(pads);
            if (p.page == PAGE_PLAYER_CONTROLLERS && pads > 0) {
                p.last = connected.c_str();
                p.disabled = {connected};
            }
            if (p.page != PAGE_PAUSE) menu_push(run.app->menu, p.page);
            if (p.page == PAGE_GADGET_PLACEMENT) run.app->gadget_slot = 3;  // the score's panel
            harness::frame_capture f = harness::texts_of_pass(run);
            ASSERT_TRUE(run.shown(p.page)) << p.what;
            const int rows = run.app->menu.item_count;
            ASSERT_GT(rows, 0) << p.what;
            // Down through every row, then once more (back to the first):
            // each row the cursor lands on is drawn inside the list, and so
            // is every disabled row when the cursor is on it.
            std::set<std::string> seen, seen_disabled;
            bool last_seen = false;
            for (int step = 0; step <= rows; step++) {
                const int cursor = run.app->menu.cursor[p.page];
                const std::string label = cursor_label(run, f, p.page);
                EXPECT_FALSE(label.empty()) << p.what << " " << GetParam() << ": row " << cursor << " not in view";
                seen.insert(label);
                if (cursor == rows - 1) last_seen |= label == p.last;
                for (size_t i = 0, k = 0; i < f.records.size(); i++) {
                    if (f.records[i].kind != draw_record::text_box) continue;
                    if (f.records[i].colour == disabled_colour && in_list(run, f.records[i]) && f.texts[k] == label)
                        seen_disabled.insert(label);
                    k++;
                }
                run.press(key_down);
                f = harness::texts_of_pass(run);
            }
            EXPECT_EQ(run.app->menu.cursor[p.page], 1) << p.what << ": down from the last row wraps to the first";
            EXPECT_TRUE(last_seen) << p.what << " " << GetParam() << ": the last row, " << p.last;
            for (const std::string& d : p.disabled)
                EXPECT_TRUE(seen_disabled.count(d)) << p.what << " " << GetParam() << ": the disabled row " << d;
            EXPECT_EQ(int(seen.size()), rows) << p.what << ": every row once";
            // Up from the first row reaches the last at once.
            run.press(key_up);
            run.press(key_up);
            f = harness::texts_of_pass(run);
            EXPECT_EQ(cursor_label(run, f, p.page), p.last) << p.what << " " << GetParam();
            run.app->menu.cursor[p.page] = 0;
            run.app->menu.scroll[p.page] = 0;
            if (p.page != PAGE_PAUSE) menu_pop(run.app->menu);
        }
        // The About page has no rows: its text scrolls with the same keys, to its end.
        const std::string about = run.app->game->about;
        const std::string last_word = about.substr(about.find_last_of(" \n") + 1);
        menu_push(run.app->menu, PAGE_ABOUT);
        bool end_seen = false;
        for (int step = 0; step < 80 && !end_seen; step++) {
            const harness::frame_capture f = harness::texts_of_pass(run);
            for (const std::string& t : f.texts)
                end_seen |= t.size() >= last_word.size() && t.compare(t.size() - last_word.size(), last_word.size(), last_word) == 0;
            run.key(key_down);
        }
        EXPECT_TRUE(end_seen) << GetParam() << ": the About text's last word, " << last_word;
        EXPECT_EQ(run.finish(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(scales, menu_reach, ::testing::Values("320x240", "2389x1792"),
                         [](const auto& info) { return std::string(info.param) == "320x240" ? "scale_1" : "scale_8"; });
