// No two texts collide, and no text touches a drawn rule or box: every page
// and overlay is composed at the smallest window and at larger ones, with the
// cursor on each row in turn, while the draw layer records each text's ink
// box, every filled box and every picture.
// - A text collides with a later text whose ink meets or comes within a pixel
//   of its own, unless an opaque panel drawn between them covers it whole.
// - A text touches a filled box or picture, drawn before or after it, that its
//   ink meets or comes within a pixel of, unless the box holds the text whole
//   (the text's panel, or an opaque cover that hides it). Backdrops (the
//   background, the game's picture, the panel behind a menu over the game)
//   and faint boxes are not rules.
// - A text collides with the window's edge when it runs past it.
// Texts beneath a modal veil (a dialog, the error box, the capture prompt)
// are out of the game once the veil is drawn.
// And the menu's own rules:
// - A row's texts are never drawn smaller than the page's row sizes (the
//   label's and the value's): what does not fit is cut, not shrunk.
// - The footer is one line: the help and the hint share one row below the
//   footer's separator.
// - A toast over a menu sits above the footer's separator, so it hides
//   neither the help nor the hint.
// - Long texts are drawn whole, wrapped (the subtitles, the About text, which
//   scrolls where its box is too small for it, an error box's text, which
//   scrolls likewise, a toast).
// - The Controls page shows both players' labels and key names whole.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/app/app.h"
#include "frontend/input/bindings.h"
#include "frontend/pages/page_actions.h"
#include "frontend/pages/pages.h"
#include "frontend/ui/dialogs.h"
#include "frontend/ui/draw.h"
#include "frontend/ui/font.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/support/temp_folder.h"
#include "tests/frontend/support/test_game.h"

namespace fs = std::filesystem;

namespace {

// An end no run reaches: a toast shown through every frame composed, where
// its two seconds would otherwise begin with the first of them.
constexpr uint64_t held_toast = toast_not_yet_seen - 1;

struct item {
    draw_record r;
    std::string text;
    std::vector<draw_record> glyphs;  // a text's glyph ink boxes
};

struct frame_items {
    std::vector<item> items;
};

void record(void* user, const draw_record& r) {
    auto* f = static_cast<frame_items*>(user);
    item i{r, r.text ? r.text : "", {}};
    for (int g = 0; g < r.glyph_count; g++) {
        draw_record b = r;
        b.x0 = r.glyphs[4 * g];
        b.y0 = r.glyphs[4 * g + 1];
        b.x1 = r.glyphs[4 * g + 2];
        b.y1 = r.glyphs[4 * g + 3];
        i.glyphs.push_back(b);
    }
    i.r.text = nullptr;
    i.r.glyphs = nullptr;
    f->items.push_back(std::move(i));
}

// Ink closer than this to other ink or to a rule touches it: a gap of one
// pixel reads as no gap at all.
constexpr int clearance = 2;

// Whether two boxes overlap or come closer than the clearance.
bool meets(const draw_record& a, const draw_record& b) {
    return a.x0 < b.x1 + clearance && b.x0 < a.x1 + clearance && a.y0 < b.y1 + clearance && b.y0 < a.y1 + clearance;
}
bool holds(const draw_record& outer, const draw_record& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}
// Whether any glyph of one text meets any glyph of the other, or the box.
bool glyphs_meet(const item& a, const draw_record& box) {
    for (const draw_record& g : a.glyphs)
        if (meets(g, box)) return true;
    return false;
}
bool glyphs_meet(const item& a, const item& b) {
    for (const draw_record& g : b.glyphs)
        if (glyphs_meet(a, g)) return true;
    return false;
}
bool opaque(const draw_record& r) {
    return r.kind == draw_record::image_box || (r.kind == draw_record::fill_box && (r.colour >> 24) >= 0xE0);
}
// A box the user sees as a rule or a box: a picture or a fill that is not
// faint and is not a backdrop (a box across the whole window's width or
// height that is not thin: the background, the game's picture, the panel
// behind a menu over the game).
bool drawn_shape(const draw_record& r, int W, int H) {
    if (r.kind == draw_record::text_box) return false;
    if (r.kind == draw_record::fill_box && (r.colour >> 24) < 0x40) return false;
    const bool across = r.x0 <= 0 && r.x1 >= W, down = r.y0 <= 0 && r.y1 >= H;
    return !(across && (r.y1 - r.y0) * 8 >= H) && !(down && (r.x1 - r.x0) * 8 >= W);
}
// A veil over the whole output: what was drawn before is behind a modal overlay.
bool veil(const draw_record& r, int W, int H) {
    return r.kind == draw_record::fill_box && r.x0 <= 0 && r.y0 <= 0 && r.x1 >= W && r.y1 >= H &&
           (r.colour >> 24) >= 0x80;
}

std::string box_text(const item& i) {
    std::ostringstream s;
    s << "\"" << i.text << "\" [" << i.r.x0 << "," << i.r.y0 << " - " << i.r.x1 << "," << i.r.y1 << ")";
    return s.str();
}
std::string rect_text(const draw_record& r) {
    return "[" + std::to_string(r.x0) + "," + std::to_string(r.y0) + " - " + std::to_string(r.x1) + "," +
           std::to_string(r.y1) + ")";
}

// The collisions of one composed frame, one line each.
std::vector<std::string> collisions(const frame_items& f, int W, int H) {
    std::vector<std::string> out;
    const auto& it = f.items;
    size_t layer_start = 0;  // the first item above the last veil
    for (size_t a = 0; a < it.size(); a++) {
        if (veil(it[a].r, W, H)) layer_start = a + 1;
        if (it[a].r.kind != draw_record::text_box) continue;
        const draw_record& ra = it[a].r;
        if (ra.x0 < 0 || ra.y0 < 0 || ra.x1 > W || ra.y1 > H) out.push_back("past the window's edge: " + box_text(it[a]));
        // Rules and boxes of the same layer, drawn before the text.
        for (size_t b = layer_start; b < a; b++) {
            const draw_record& rb = it[b].r;
            if (drawn_shape(rb, W, H) && !holds(rb, ra) && glyphs_meet(it[a], rb))
                out.push_back(box_text(it[a]) + " touches a box " + rect_text(rb) + " drawn before it");
        }
        for (size_t b = a + 1; b < it.size(); b++) {
            const draw_record& rb = it[b].r;
            if (veil(rb, W, H)) break;
            if (rb.kind == draw_record::text_box) {
                if (!meets(ra, rb) || !glyphs_meet(it[a], it[b])) continue;
                bool hidden = false;
                for (size_t c = a + 1; c < b && !hidden; c++) hidden = opaque(it[c].r) && holds(it[c].r, ra);
                if (!hidden) out.push_back(box_text(it[a]) + " meets " + box_text(it[b]));
            } else if ((opaque(rb) || drawn_shape(rb, W, H)) && !holds(rb, ra) && glyphs_meet(it[a], rb)) {
                out.push_back(box_text(it[a]) + " touches a box " + rect_text(rb) + " drawn after it");
            }
        }
    }
    return out;
}

bool watch_text(char* t, size_t n) {
    std::snprintf(t, n, "1P %9u", 123456789u);
    return true;
}
const ram_watch score_watch = {"score_p1", "Score (Player 1)", watch_text};

struct layout : ::testing::TestWithParam<SDL_Point> {
    temp_folder dir{"fe_layout"};
    SDL_Surface* surface = nullptr;
    std::unique_ptr<frontend_app> app{new frontend_app()};
    int W = 0, H = 0;
    std::vector<std::string> found;

    void SetUp() override {
        W = GetParam().x;
        H = GetParam().y;
        surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        app->renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(app->renderer, nullptr);
        ASSERT_TRUE(font_init(app->renderer));
        app->game_copy = test_game::descriptor();
        app->game_copy.watches = &score_watch;
        app->game_copy.watch_count = 1;
        app->game = &app->game_copy;
        settings_defaults(&app->settings, app->game);
        bindings_set_defaults(app->bindings, app->game);
        for (int f = 0; f < FEATURE_COUNT; f++) app->features[f] = 1;
        app->features[FEATURE_WIDESCREEN] = 0;
        std::snprintf(app->feature_summary, sizeof app->feature_summary, "%s",
                      "save_states: on,  rewind: on,  nvram: on,  input_movies: on,  gadgets: on,  input_display: "
                      "on,  screenshots: on,  widescreen: n/a");
        app->current_slot = 4;
        // A long data folder, as a per-user folder is.
        const std::string data = dir / "home/someone/.local/share/Brindlewood/Vashmere";
        fs::create_directories(data + "/states");
        std::snprintf(app->paths.data_dir, sizeof app->paths.data_dir, "%s", data.c_str());
        std::snprintf(app->paths.settings_file, sizeof app->paths.settings_file, "%s/settings.ini", data.c_str());
        std::snprintf(app->paths.states_dir, sizeof app->paths.states_dir, "%s/states", data.c_str());
        std::snprintf(app->paths.movies_dir, sizeof app->paths.movies_dir, "%s/movies", data.c_str());
        std::snprintf(app->paths.screenshots_dir, sizeof app->paths.screenshots_dir, "%s/screenshots", data.c_str());
        std::snprintf(app->paths.log_file, sizeof app->paths.log_file, "%s/frontend.log", data.c_str());
        ASSERT_TRUE(picture_init(app->picture, app->renderer, 320, 224, 0));
        menu_state_init(app->menu);
        app_connect_hooks(*app);
        page_rom_browser_reset();
        test_game::machine = {};
        test_game::write_rom(dir / "vashmere.zip");
        char reason[256];
        ASSERT_TRUE(app->game->load_rom((dir / "vashmere.zip").c_str(), reason, sizeof reason));
        frame_fetch(app->picture, *app->game);
        frame_upload(app->picture, app->settings);
        std::snprintf(app->rom_path, sizeof app->rom_path, "%s", (dir / "vashmere.zip").c_str());
        app->rom_ready = true;
        app->counter_frequency = SDL_GetPerformanceFrequency();
        draw_record_set(nullptr, nullptr);
    }
    void TearDown() override {
        draw_record_set(nullptr, nullptr);
        app->game->unload();
        rewind_free(&app->rewind);
        slots_release(app->slots);
        std::free(app->browser_entries);
        ini_free(&app->store);
        picture_shutdown(app->picture);
        font_shutdown();
        SDL_DestroyRenderer(app->renderer);
        SDL_FreeSurface(surface);
        for (const std::string& c : found) ADD_FAILURE() << W << "x" << H << " " << c;
    }

    std::vector<std::string> drawn;  // every text of the frames composed so far

    // Composes one frame of what is shown now and keeps what collides.
    void compose(const std::string& what) {
        frame_items f;
        draw_record_set(record, &f);
        app->menu.opened_at = 0;  // the opening fade is over
        present_frame(*app);
        draw_record_set(nullptr, nullptr);
        for (const std::string& c : collisions(f, W, H)) {
            if (found.size() < 60) found.push_back(what + ": " + c);
        }
        if (app->menu_open && app->menu.depth > 0)
            for (const std::string& c : menu_rules(f)) {
                if (found.size() < 60) found.push_back(what + ": " + c);
            }
        for (const item& i : f.items)
            if (i.r.kind == draw_record::text_box) drawn.push_back(i.text);
    }
    // The menu's rules of one composed frame (see the top of the file).
    std::vector<std::string> menu_rules(const frame_items& f) const {
        std::vector<std::string> out;
        const menu_state& m = app->menu;
        const menu_layout& lay = m.layout;
        const int page = menu_top(m);
        const bool rows_page = m.item_count > 0 && page != PAGE_CAPTURE && page != PAGE_CONFIRM && page != PAGE_ERROR;
        const int label_size = menu_u(m, 24), value_size = menu_u(m, 22);
        const int separator = H - menu_u(m, 62);
        std::vector<const item*> footer;
        for (const item& i : f.items) {
            if (i.r.kind == draw_record::fill_box && i.r.colour == 0xE61A1210u && i.r.y1 > separator)
                out.push_back("a toast " + rect_text(i.r) + " reaches below the footer's separator at " +
                              std::to_string(separator));
            if (i.r.kind != draw_record::text_box) continue;
            const int mid = (i.r.y0 + i.r.y1) / 2;
            // A row's label starts at its left edge, its value ends at the right.
            const bool in_rows = mid >= lay.list_top && mid < lay.list_bottom && i.r.x0 >= lay.list_x &&
                                 i.r.x1 <= lay.list_x + lay.list_width;
            const bool label = i.r.x0 <= lay.list_x + menu_u(m, 8) + 4;
            const int wanted = label ? label_size : value_size;
            if (rows_page && in_rows && i.r.size < wanted)
                out.push_back(std::string("a row's ") + (label ? "label" : "value") + " drawn at size " +
                              std::to_string(i.r.size) + ", below the page's " + std::to_string(wanted) + ": " +
                              box_text(i));
            if (rows_page && mid >= separator) footer.push_back(&i);
        }
        // The footer's texts: below the separator, inside the window; the hint on the footer's row.
        for (const item* a : footer) {
            if (a->r.y0 < separator || a->r.y1 > H)
                out.push_back("a footer text outside the footer: " + box_text(*a));
            // Its ink within the line drawn at the footer's row.
            const int row_top = H - menu_u(m, 52), row_bottom = row_top + text_line_height(menu_u(m, 18));
            if (a->text.rfind("Enter/A", 0) == 0 && (a->r.y0 < row_top || a->r.y1 > row_bottom))
                out.push_back("the hint is off the footer's row: " + box_text(*a));
        }
        return out;
    }
    // Whether a text containing this was drawn.
    bool was_drawn_containing(const std::string& part) const {
        for (const std::string& t : drawn)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    // Whether the words of a text were all drawn, in lines of their own or not.
    bool words_drawn(const std::string& text) const {
        std::string all;
        for (const std::string& t : drawn) all += " " + t + " ";
        std::istringstream words(text);
        for (std::string w; words >> w;)
            if (all.find(" " + w + " ") == std::string::npos && all.find(" " + w) == std::string::npos) return false;
        return true;
    }
    bool was_drawn_exactly(const std::string& text) const {
        return std::find(drawn.begin(), drawn.end(), text) != drawn.end();
    }
    // Whether a text beginning so was drawn (the checks above see only what is drawn).
    bool was_drawn(const std::string& start) const {
        for (const std::string& t : drawn)
            if (t.rfind(start, 0) == 0) return true;
        return false;
    }
    // Composes the page on top with the cursor on each row in turn.
    void each_row(const std::string& what) {
        const int page = menu_top(app->menu);
        compose(what);  // learns the row count
        const int rows = std::max(1, app->menu.item_count);
        for (int r = 0; r < rows; r++) {
            // The list scrolled to the row as the cursor keys would have done.
            const int vis = std::max(1, app->menu.layout.visible_rows);
            int& top = app->menu.scroll[page];
            if (top > r) top = r;
            if (r >= top + vis) top = r - vis + 1;
            app->menu.cursor[page] = r;
            app->menu.highlight_y = -1;
            compose(what + " row " + std::to_string(r));
        }
        app->menu.cursor[page] = 0;
    }
    void show(int bottom, int page = -1) {
        app->menu_open = true;
        menu_set_only(app->menu, bottom);
        if (page >= 0) menu_push(app->menu, page);
        menu_input_clear(app->menu.input);
    }
};

}  // namespace

TEST_P(layout, every_page_keeps_its_texts_apart) {
    // Without a game and without a ROM set, then with a set that is ready.
    app->rom_ready = false;
    std::snprintf(app->status_message, sizeof app->status_message,
                  "No ROM selected. Choose ROM Selection and pick vashmere.zip.");
    show(PAGE_MAIN);
    each_row("main, no ROM set");
    app->rom_ready = true;
    app->status_message[0] = 0;
    each_row("main, ready");

    // Player 2's buttons keep their keypad keys and get long keypad names as
    // their alternate keys.
    const char* alternates[] = {"Keypad Backspace", "Keypad MemRecall", "Keypad ClearEntry",
                                "Keypad MemDivide", "Keypad MemStore", "Keypad MemClear"};
    for (uint64_t i = 0, b = 0; i < app->game->input_count; i++)
        if (std::string(app->game->inputs[i].id).rfind("p2_b", 0) == 0)
            app->bindings[i].alt_key = int(SDL_GetScancodeFromName(alternates[b++ % 6]));
    for (int page : {PAGE_DISPLAY, PAGE_AUDIO, PAGE_CONTROLS, PAGE_PLAYER_CONTROLLERS, PAGE_HOTKEYS,
                     PAGE_GAMEPLAY, PAGE_GADGETS, PAGE_EXTRAS, PAGE_ABOUT, PAGE_ROM_SELECTION}) {
        show(PAGE_MAIN, page);
        each_row("page " + std::to_string(page));
    }
    // The About text read to its end: it scrolls where its box is too small.
    show(PAGE_MAIN, PAGE_ABOUT);
    for (int step = 0; step < 60; step++) {
        compose("about, scrolled " + std::to_string(step));
        menu_input_clear(app->menu.input);
        app->menu.input.down = 1;
    }
    menu_input_clear(app->menu.input);
    EXPECT_TRUE(was_drawn_containing("Bitstream, Inc.")) << "the About page's end";
    EXPECT_TRUE(words_drawn(app->game->about)) << "every word of the About text";
    EXPECT_TRUE(words_drawn("Enter: keyboard   Right: alternate key   Y/Tab: controller   Del: clear"))
        << "the Controls subtitle whole";
    EXPECT_TRUE(words_drawn("Cabinet DIP switches - applied when the game is next started or restarted"))
        << "the Gameplay subtitle whole";
    EXPECT_TRUE(was_drawn_containing("P2 Button 5")) << "both players' rows";
    for (uint64_t i = 0; i < app->game->input_count; i++) {
        char value[200];
        page_binding_text(app->bindings[i], value, sizeof value);
        EXPECT_TRUE(was_drawn_exactly(app->game->inputs[i].label)) << "whole: " << app->game->inputs[i].label;
        EXPECT_TRUE(was_drawn_exactly(value)) << "whole: " << value;
        EXPECT_TRUE(was_drawn_exactly(std::string("<  ") + value + "  >")) << "whole, selected: " << value;
    }
    show(PAGE_MAIN, PAGE_GADGETS);
    app->gadget_slot = GADGET_INPUT_DISPLAY;
    menu_push(app->menu, PAGE_GADGET_PLACEMENT);
    each_row("gadget placement");
    for (const char* t : {"Main Menu", "No ROM selected.", "Data Folder", "Data folder: ", "save_states: on", "P2 Button 2",
                          "Restore Default Controls", "Output Format", "Player 2", "Offset Y", ".. (parent folder)"})
        EXPECT_TRUE(was_drawn(t)) << t;
}

TEST_P(layout, pages_over_a_running_game_keep_their_texts_apart) {
    app->running = true;
    app->settings.rewind = 1;
    ASSERT_TRUE(rewind_create(&app->rewind, 64));
    std::snprintf(app->movie.status, sizeof app->movie.status, "REC movie-20240101-000000.femv");
    show(PAGE_PAUSE);
    each_row("pause");
    show(PAGE_MAIN);
    each_row("main, running");
    show(PAGE_PAUSE, PAGE_DISPLAY);
    each_row("display, running");
    show(PAGE_PAUSE, PAGE_EXTRAS);
    each_row("extras, running");
    // The Controls page's list spans the window, over the game's picture.
    show(PAGE_PAUSE, PAGE_CONTROLS);
    each_row("controls, running");

    // Slots: one usable, one from another ROM revision, the rest empty.
    ASSERT_TRUE(slot_save(app->paths.states_dir, app->game, app->picture.frame_xrgb.data(), 1234, 2, &app->notify));
    ASSERT_TRUE(slot_save(app->paths.states_dir, app->game, app->picture.frame_xrgb.data(), 99, 5, &app->notify));
    char path[fe_path_max];
    ASSERT_TRUE(slot_path(app->paths.states_dir, app->game, 5, path, sizeof path));
    {
        std::string bytes = get(path);
        bytes[100] ^= 0x5A;
        put(path, bytes);
    }
    app->slots_stale = true;
    show(PAGE_PAUSE, PAGE_SAVE_STATE);
    each_row("save state");
    show(PAGE_PAUSE, PAGE_LOAD_STATE);
    each_row("load state");
    for (const char* t : {"Paused", "REC movie-", "Resume", "Rewind History", "Unusable", "Slot 4  *"})
        EXPECT_TRUE(was_drawn(t)) << t;
}

TEST_P(layout, overlays_keep_their_texts_apart) {
    app->running = true;
    show(PAGE_MAIN, PAGE_EXTRAS);
    dialog_open(app->menu, CONFIRM_RESET_SETTINGS, 0,
                "Reset all settings and controls to defaults? Save states are kept.");
    compose("confirm");
    show(PAGE_MAIN, PAGE_ROM_SELECTION);
    dialog_open(app->menu, CONFIRM_SWITCH_ROM, 0, "Switch to %s? The current game will end.",
                "a-rather-long-archive-name-for-the-same-game-revision-two.zip");
    compose("confirm, long");
    {
        std::string name = "a-very-long-archive-name";
        while (name.size() < 200) name += "-and-more";
        show(PAGE_MAIN, PAGE_ROM_SELECTION);
        dialog_open(app->menu, CONFIRM_SWITCH_ROM, 0, "Switch to %s.zip? The current game will end.", name.c_str());
        compose("confirm, longest");
        EXPECT_TRUE(words_drawn("The current game will end.")) << "the longest question's end";
    }
    show(PAGE_MAIN, PAGE_ROM_SELECTION);
    error_box_show(app->menu, "ROM not usable",
                   "a-rather-long-archive-name.zip\n\nThe archive holds no file named vashmere-prg0.ic21 of the "
                   "expected size, and 14 other files of the set are missing or have another checksum.\n\n"
                   "Expected: vashmere.zip (Ostrel set, unmodified).");
    compose("error");
    // Error boxes longer than their room, read to their ends with the Down
    // key: the ROM chooser's for a zip that is not the set, and a long list.
    std::string missing = "Not_the_set.zip\n\nNot the Ostrel 'vashmere' set. Missing:";
    for (const char* f : {"program_00.rom", "program_01.rom", "program_02.rom", "program_03.rom", "sprite_04.rom",
                          "sprite_05.rom", "sprite_06.rom", "sprite_07.rom", "sprite_08.rom", "sprite_09.rom",
                          "sprite_10.rom", "sprite_11.rom", "sprite_hi_12.rom", "sprite_hi_13.rom", "sprite_hi_14.rom",
                          "sprite_hi_15.rom", "tile_16.rom", "tile_17.rom", "tile_18.rom", "tile_19.rom",
                          "tile_hi_20.rom", "tile_hi_21.rom", "sound_22.rom", "sound_23.rom", "samples_24.rom",
                          "samples_25.rom", "samples_26.rom"})
        missing += std::string(" ") + f;
    missing += "\n\nExpected: vashmere.zip (Ostrel set, unmodified).";
    std::string list = "These files could not be read:";
    for (int i = 0; i < 30; i++) list += "\nsample_bank_" + std::to_string(i) + ".bin";
    for (const std::string& text : {missing, list}) {
        show(PAGE_MAIN, PAGE_ROM_SELECTION);
        error_box_show(app->menu, "ROM not usable", "%s", text.c_str());
        for (int step = 0; step < 40; step++) {
            compose("long error, scrolled " + std::to_string(step));
            menu_input_clear(app->menu.input);
            app->menu.input.down = 1;
        }
        menu_input_clear(app->menu.input);
        EXPECT_TRUE(words_drawn(text)) << "every word of " << text;
    }
    EXPECT_TRUE(was_drawn("Expected: vashmere.zip (Ostrel set, unmodified)."));
    EXPECT_TRUE(was_drawn("sample_bank_29.bin"));
    for (int field : {CAPTURE_KEY, CAPTURE_PAD}) {
        for (int hotkey : {0, 1}) {
            show(PAGE_MAIN, hotkey ? PAGE_HOTKEYS : PAGE_CONTROLS);
            app->menu.capture = {hotkey ? int(HOTKEY_FULLSCREEN) : 5, field, hotkey, SDL_GetPerformanceCounter(), 0};
            menu_push(app->menu, PAGE_CAPTURE);
            compose("capture");
        }
    }
    // A toast over a menu.
    show(PAGE_MAIN, PAGE_DISPLAY);
    toast_show(app->menu.toast, "Screenshot saved: shot-20240101-000000-123.png");
    app->menu.toast.expires_at = held_toast;  // shown through every frame, however slow the host
    each_row("toast over the display page");
    // A toast longer than the window wraps, over a menu and over the game.
    const std::string long_toast = "ROM " + dir.path + "/some/long/folder/of/archives/vashmer.zip not found; using " +
                                   dir.path + "/vashmere.zip";
    toast_show(app->menu.toast, "%s", long_toast.c_str());
    app->menu.toast.expires_at = held_toast;  // shown through every frame, however slow the host
    each_row("long toast over the display page");
    show(PAGE_MAIN, PAGE_CONTROLS);
    each_row("long toast over the controls page");
    app->menu_open = false;
    app->menu.depth = 0;
    compose("long toast over the game");
    EXPECT_TRUE(words_drawn("not found; using")) << "the toast's middle";
    for (const char* t : {"Yes", "No", "Press Enter / A to continue", "Press a key for",
                          "Press a controller button or move a stick for", "Toggle Fullscreen", "Screenshot saved"})
        EXPECT_TRUE(was_drawn(t)) << t;
}

TEST_P(layout, the_banners_and_panels_over_the_game_keep_their_texts_apart) {
    app->running = true;
    app->menu_open = false;
    app->menu.depth = 0;
    for (int i = 0; i < GADGET_FIRST_WATCH + 1; i++) app->settings.gadgets[i].enabled = 1;
    app->game_fps = 58.97;
    app->game_frame_ms = 3.21;
    std::snprintf(app->movie.status, sizeof app->movie.status, "PLAY movie-20240101-000000.femv");
    app->rewinding = true;
    toast_show(app->menu.toast, "Recording inputs to movie-20240101-000000.femv");
    app->menu.toast.expires_at = held_toast;
    compose("rewinding, every panel, a toast and the movie line");
    app->rewinding = false;
    app->paused = true;
    compose("paused, every panel, a toast and the movie line");
    // Every panel in every place.
    for (int place = 0; place < 6; place++) {
        for (int i = 0; i < GADGET_FIRST_WATCH + 1; i++) app->settings.gadgets[i].position = place;
        compose("every panel at place " + std::to_string(place));
    }
    for (const char* t : {"<< REWIND", "PAUSED", "PLAY movie-", "Recording inputs", "59.0 fps", "3.21 ms", "1P", "2P",
                          "1P 123456789"})
        EXPECT_TRUE(was_drawn(t)) << t;
}

INSTANTIATE_TEST_SUITE_P(sizes, layout,
                         // Windows at scale 1 to 8 (scale 1 is held at the smallest window),
                         // fullscreen at 1280x720 and 1920x1080, and a few others.
                         ::testing::Values(SDL_Point{320, 240}, SDL_Point{597, 448}, SDL_Point{896, 672},
                                           SDL_Point{1195, 896}, SDL_Point{1493, 1120}, SDL_Point{1792, 1344},
                                           SDL_Point{2091, 1568}, SDL_Point{2389, 1792}, SDL_Point{1280, 720},
                                           SDL_Point{1920, 1080}, SDL_Point{640, 480}, SDL_Point{1024, 600}),
                         [](const auto& info) {
                             return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

TEST_P(layout, the_input_display_lights_the_lamp_of_each_input_it_shows) {
    // One row per player of up, down, left, right and buttons 1 to 4: the
    // first eight inputs of the player in the table; buttons 5 and 6, start
    // and the coins have no lamp.
    app->running = true;
    app->menu_open = false;
    app->menu.depth = 0;
    app->settings.gadgets[GADGET_INPUT_DISPLAY].enabled = 1;
    const uint32_t accent = accent_colour(app->settings.accent);
    struct lamp {
        int x, y;
        bool lit;
    };
    auto lamps = [&](uint32_t word) {
        app->last_input_word = word;
        frame_items f;
        draw_record_set(record, &f);
        present_frame(*app);
        draw_record_set(nullptr, nullptr);
        std::vector<lamp> out;
        for (const item& i : f.items)
            if (i.r.kind == draw_record::fill_box && (i.r.colour == accent || i.r.colour == 0xFF423632u))
                out.push_back({i.r.x0, i.r.y0, i.r.colour == accent});
        return out;
    };
    const std::vector<lamp> dark = lamps(0);
    ASSERT_EQ(dark.size(), 16u) << "eight lamps for each of the two players";
    for (const lamp& l : dark) EXPECT_FALSE(l.lit);
    for (uint64_t i = 0; i < app->game->input_count; i++) {
        const game_input& in = app->game->inputs[i];
        const std::vector<lamp> now = lamps(in.mask);
        ASSERT_EQ(now.size(), 16u);
        int lit = -1, count = 0;
        for (size_t k = 0; k < now.size(); k++)
            if (now[k].lit) lit = int(k), count++;
        // The k-th input of player p lights lamp k of row p.
        int k = -1;
        if (in.player >= 1 && in.player <= 2) {
            int seen = 0;
            for (uint64_t j = 0; j < i; j++) seen += app->game->inputs[j].player == in.player;
            if (seen < 8) k = (in.player - 1) * 8 + seen;
        }
        if (k < 0) {
            EXPECT_EQ(count, 0) << in.id << " has no lamp";
        } else {
            EXPECT_EQ(count, 1) << in.id;
            EXPECT_EQ(lit, k) << in.id;
        }
    }
    // P1 Up, Down, Left, Right, Button 1-4 and P2 the same, by name.
    for (const char* id : {"p1_up", "p1_down", "p1_left", "p1_right", "p1_b1", "p1_b2", "p1_b3", "p1_b4", "p2_up",
                           "p2_b4"}) {
        uint32_t mask = 0;
        for (uint64_t i = 0; i < app->game->input_count; i++)
            if (std::string(app->game->inputs[i].id) == id) mask = app->game->inputs[i].mask;
        int lit = 0;
        for (const lamp& l : lamps(mask)) lit += l.lit;
        EXPECT_EQ(lit, 1) << id;
    }
}
