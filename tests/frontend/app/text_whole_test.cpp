// Every text the menus show is whole, or says that it goes on, on the
// program's own event loop (OpenGL renderer, offscreen video) in windows at
// scale 1 to 8 and at 1280x720 and 1920x1080:
// - the Controls page shows every label and every key name of both players
//   whole, the selected row's "<  ...  >" included;
// - an error box longer than its room shows every line as it is scrolled to,
//   and says that more follows while lines are hidden;
// - small text keeps its thin strokes: an underscore is seen on the screen;
// - a toast longer than the window keeps its start and its end words.
// Set FE_TEXT_SHOTS to a folder to keep a picture of each frame looked at.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/input/bindings.h"
#include "frontend/media/png_writer.h"
#include "frontend/pages/pages.h"
#include "frontend/session/game_session.h"
#include "frontend/session/rom_loading.h"
#include "frontend/ui/dialogs.h"
#include "frontend/ui/font.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/temp_folder.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

// One text of a frame: what it says, its ink box, colour and size, and the
// ink box of each glyph that has ink (spaces have none).
struct drawn_text {
    std::string text;
    draw_record box;
    std::vector<SDL_Rect> glyphs;
};

struct frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    std::vector<drawn_text> texts;

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool has(const std::string& t) const {
        for (const drawn_text& d : texts)
            if (d.text == t) return true;
        return false;
    }
    bool has_containing(const std::string& part) const {
        for (const drawn_text& d : texts)
            if (d.text.find(part) != std::string::npos) return true;
        return false;
    }
    std::string all() const {
        std::string s;
        for (const drawn_text& d : texts) s += "\n  \"" + d.text + "\"";
        return s;
    }
};

// Runs one pass of the main loop and keeps the frame it presents (its pixels
// only when asked for, or when pictures are kept: reading them back is slow).
frame capture(harness::app_run& run, const std::string& shot_name, bool pixels = false) {
    const char* shots = std::getenv("FE_TEXT_SHOTS");
    pixels = pixels || (shots && *shots);
    frame f;
    draw_record_set(
        [](void* user, const draw_record& r) {
            if (r.kind != draw_record::text_box) return;
            drawn_text d{r.text ? r.text : "", r, {}};
            d.box.text = nullptr;
            d.box.glyphs = nullptr;
            for (int g = 0; g < r.glyph_count; g++)
                d.glyphs.push_back({r.glyphs[4 * g], r.glyphs[4 * g + 1], r.glyphs[4 * g + 2] - r.glyphs[4 * g],
                                    r.glyphs[4 * g + 3] - r.glyphs[4 * g + 1]});
            static_cast<frame*>(user)->texts.push_back(std::move(d));
        },
        &f);
    run.app->present_hook = [](frontend_app& app, void* user) {
        frame* f = static_cast<frame*>(user);
        SDL_GetRendererOutputSize(app.renderer, &f->width, &f->height);
        f->pixels.assign(size_t(f->width) * size_t(f->height), 0);
        SDL_RenderReadPixels(app.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, f->pixels.data(), f->width * 4);
        for (auto& p : f->pixels) p &= 0xFFFFFFu;
    };
    run.app->present_hook_user = &f;
    if (!pixels) run.app->present_hook = nullptr;
    run.pass();
    if (!pixels) SDL_GetRendererOutputSize(run.app->renderer, &f.width, &f.height);
    run.app->present_hook = nullptr;
    run.app->present_hook_user = nullptr;
    draw_record_set(nullptr, nullptr);
    if (shots && *shots && f.width > 0) {
        std::vector<uint8_t> rgb(f.pixels.size() * 3);
        for (size_t i = 0; i < f.pixels.size(); i++) {
            rgb[3 * i] = uint8_t(f.pixels[i] >> 16);
            rgb[3 * i + 1] = uint8_t(f.pixels[i] >> 8);
            rgb[3 * i + 2] = uint8_t(f.pixels[i]);
        }
        png_write((std::string(shots) + "/" + shot_name + ".png").c_str(), rgb.data(), f.width, f.height);
    }
    return f;
}

// Texts that run past the window's edges.
std::vector<std::string> outside(const frame& f) {
    std::vector<std::string> out;
    for (const drawn_text& d : f.texts)
        if (d.box.x0 < 0 || d.box.y0 < 0 || d.box.x1 > f.width || d.box.y1 > f.height) out.push_back(d.text);
    return out;
}

using size_case = harness::window_size;
constexpr const size_case (&sizes)[10] = harness::window_sizes;
// The error boxes where the lines were lost: scale 1 and 8, and 1920x1080.
const size_case box_sizes[] = {sizes[0], sizes[7], sizes[9]};

struct text_whole : ::testing::TestWithParam<size_case> {
    temp_folder home{"fe_text_whole"};
    // Built here, not in the child, so that this process removes it.
    const std::string set = program_runner::idle_set();

    // Starts the program on the idle set in the size of this case.
    void start(harness::app_run& run) {
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--window", GetParam().window},
                              harness::renderer_kind::opengl));
        run.pass();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(run.app->renderer, &w, &h);
        ASSERT_EQ(std::to_string(w) + "x" + std::to_string(h), GetParam().window);
    }
    std::string shot(const std::string& what) const { return std::string(GetParam().name) + "-" + what; }
};

// The key a scancode name stands for.
int scancode(const char* name) {
    const SDL_Scancode s = SDL_GetScancodeFromName(name);
    EXPECT_NE(s, SDL_SCANCODE_UNKNOWN) << name;
    return int(s);
}

}  // namespace

TEST_P(text_whole, the_controls_page_shows_both_players_labels_and_key_names_whole) {
    harness::in_child([&] {
        harness::app_run run;
        start(run);
        frontend_app& app = *run.app;
        // Player 2's buttons on the keypad, as by default, with the longest
        // keypad names as their alternate keys; Tilt with the two longest
        // key names there are, which may be cut (with "...") only where the
        // window is too narrow for them.
        const char* alternates[] = {"Keypad Backspace", "Keypad MemRecall", "Keypad ClearEntry",
                                    "Keypad MemDivide", "Keypad MemStore", "Keypad MemClear"};
        int tilt = -1, p2_button = 0;
        for (uint64_t i = 0; i < app.game->input_count; i++) {
            const std::string id = app.game->inputs[i].id;
            if (id.rfind("p2_b", 0) == 0) app.bindings[i].alt_key = scancode(alternates[p2_button++ % 6]);
            if (id == "tilt") tilt = int(i);
        }
        ASSERT_EQ(p2_button, 6);
        ASSERT_GE(tilt, 0);
        app.bindings[tilt].key = scancode("Keypad MemSubtract");
        app.bindings[tilt].alt_key = scancode("Keypad Hexadecimal");
        app.bindings[tilt].pad = 9;  // a shoulder button, a long controller name

        menu_push(app.menu, PAGE_CONTROLS);
        run.pass();
        ASSERT_TRUE(run.shown(PAGE_CONTROLS));
        const int rows = app.menu.item_count;
        ASSERT_GT(rows, int(app.game->input_count));
        // The cursor walks down every row (the list scrolls with it).
        std::vector<frame> frames;
        for (int r = 0; r < rows; r++) {
            frames.push_back(capture(run, shot("controls-" + std::to_string(r))));
            EXPECT_EQ(app.menu.cursor[PAGE_CONTROLS], r);
            run.press(SDL_SCANCODE_DOWN);  // the frame after shows the cursor moved
        }
        const int W = frames[0].width;
        const bool narrow = W * 100 / app.menu.view.ui_unit < 1000;  // only the scale-1 window
        for (size_t r = 0; r < frames.size(); r++)
            for (const std::string& t : outside(frames[r])) ADD_FAILURE() << "row " << r << ": past the edge: " << t;
        auto drawn_anywhere = [&](const std::string& t) {
            for (const frame& f : frames)
                if (f.has(t)) return true;
            return false;
        };
        for (uint64_t i = 0; i < app.game->input_count; i++) {
            const char* label = app.game->inputs[i].label;
            char value[200];
            page_binding_text(app.bindings[i], value, sizeof value);
            EXPECT_TRUE(drawn_anywhere(label)) << "the label \"" << label << "\" whole";
            // Selected (the row the cursor is on), framed.
            const frame& selected = frames[size_t(4 + i)];
            const std::string framed = std::string("<  ") + value + "  >";
            if (int(i) == tilt && narrow) {
                // Wider than the row: cut, with the sign that it goes on.
                bool cut = false;
                for (const drawn_text& d : selected.texts)
                    cut = cut || (d.text.rfind("<  Keypad Mem", 0) == 0 && d.text.find("...") != std::string::npos);
                EXPECT_TRUE(selected.has(framed) || cut) << "Tilt's value, whole or cut with \"...\"" << selected.all();
                continue;
            }
            EXPECT_TRUE(drawn_anywhere(value)) << label << ": the value \"" << value << "\" whole";
            EXPECT_TRUE(selected.has(framed)) << label << ": selected, \"" << framed << "\"" << selected.all();
        }
        EXPECT_TRUE(drawn_anywhere("Quick Menu (controller)"));
        EXPECT_TRUE(frames[0].has("<  Back + Start  >")) << frames[0].all();
        // No row's text is cut.
        for (const frame& f : frames)
            for (const drawn_text& d : f.texts)
                if (d.text.find("...") != std::string::npos && d.text.find("Keypad Mem") == std::string::npos)
                    ADD_FAILURE() << "a cut text: " << d.text;
        run.finish();
    });
}

TEST_P(text_whole, a_toast_longer_than_the_window_keeps_its_start_and_its_end) {
    harness::in_child([&] {
        harness::app_run run;
        start(run);
        frontend_app& app = *run.app;
        const std::string folder = home.path + "/some/long/folder/of/archives/that/a/user/keeps";
        const std::string text = "ROM " + folder + "/vashmer.zip not found; using " + home.path + "/vashmere.zip";
        ASSERT_LT(text.size(), sizeof app.menu.toast.text) << "a toast the program can hold whole";
        // Over the menu and over the running game.
        for (bool over_menu : {true, false}) {
            if (!over_menu) {
                game_start(app);
                menu_close(app);
                ASSERT_TRUE(app.running);
                ASSERT_FALSE(app.menu_open);
            }
            toast_show(app.menu.toast, "%s", text.c_str());
            app.menu.toast.expires_at = UINT64_MAX;  // shown however slow the host
            const frame f = capture(run, shot(over_menu ? "toast-menu" : "toast-game"));
            std::vector<const drawn_text*> lines;
            for (const drawn_text& d : f.texts)
                if (d.box.colour == 0xFFF6F2F0u) lines.push_back(&d);
            ASSERT_FALSE(lines.empty()) << f.all();
            std::string no_spaces = text, drawn;
            no_spaces.erase(std::remove(no_spaces.begin(), no_spaces.end(), ' '), no_spaces.end());
            for (const drawn_text* d : lines) drawn += d->text;
            drawn.erase(std::remove(drawn.begin(), drawn.end(), ' '), drawn.end());
            EXPECT_EQ(drawn, no_spaces) << "the toast's characters, every one";
            EXPECT_EQ(lines.front()->text.rfind("ROM ", 0), 0u) << lines.front()->text;
            EXPECT_NE(drawn.find("notfound;using"), std::string::npos) << drawn;
            const std::string& last = lines.back()->text;
            EXPECT_EQ(last.substr(last.size() - 12), "vashmere.zip") << last;
            for (const std::string& t : outside(f)) ADD_FAILURE() << "past the edge: " << t;
            // The lines stack, each below the one before.
            for (size_t k = 1; k < lines.size(); k++) EXPECT_GE(lines[k]->box.y0, lines[k - 1]->box.y1 - 1);
        }
        run.finish();
    });
}

namespace {

// The zip a user may pick by mistake: two files, none of the set.
std::string other_zip(const std::string& folder) {
    const std::string path = folder + "/Not_the_set.zip";
    std::string err;
    EXPECT_TRUE(romset::write_zip(path, {{"readme_first.txt", std::vector<uint8_t>(40, 'a')},
                                         {"data/sprite_hi.bin", std::vector<uint8_t>(80, 7)}},
                                  err))
        << err;
    return path;
}

// The long texts of error boxes: the ROM chooser's for a zip that is not the
// set, a list of many short lines, one long paragraph, a long path.
struct box_case {
    const char* name;
    std::string title, text;  // empty text: the ROM chooser's own box
};

std::vector<box_case> box_cases() {
    std::string list = "These files could not be read:\n";
    for (int i = 0; i < 30; i++) list += "sample_bank_" + std::to_string(i) + ".bin\n";
    list += "The last line of the list.";
    std::string paragraph;
    for (int i = 0; i < 40; i++) paragraph += "word_" + std::to_string(i) + " of a long paragraph, ";
    paragraph += "and its end.";
    std::string path = "Cannot write /home/someone";
    for (int i = 0; i < 12; i++) path += "/a_folder_named_" + std::to_string(i);
    path += "/settings.ini: No space left on device";
    return {{"rom", "ROM not usable", ""},
            {"list", "Files unreadable", list},
            {"paragraph", "A long message", paragraph},
            {"path", "Settings not written", path}};
}

}  // namespace

struct error_box_whole : text_whole {};

TEST_P(error_box_whole, a_box_longer_than_its_room_shows_every_line_or_says_more_follows) {
    for (const box_case& c : box_cases()) {
        SCOPED_TRACE(c.name);
        harness::in_child([&] {
            harness::app_run run;
            start(run);
            frontend_app& app = *run.app;
            menu_push(app.menu, PAGE_ROM_SELECTION);
            run.pass();
            if (c.text.empty()) {
                // The ROM browser's choice.
                rom_choose(app, other_zip(home.path).c_str());
            } else {
                error_box_show(app.menu, c.title.c_str(), "%s", c.text.c_str());
            }
            ASSERT_TRUE(run.shown(PAGE_ERROR));
            const std::string text = app.menu.error_box.text;
            if (c.text.empty()) {
                ASSERT_NE(text.find("Missing: program_00.rom"), std::string::npos) << text;
                ASSERT_NE(text.find("Expected: vashmere.zip (Ostrel set, unmodified)."), std::string::npos) << text;
            }
            // The box's text lines: drawn in the box's text colour.
            auto lines_of = [](const frame& f) {
                std::vector<const drawn_text*> out;
                for (const drawn_text& d : f.texts)
                    if (d.box.colour == 0xFFDED6D2u && d.text.rfind("More ", 0) != 0) out.push_back(&d);
                return out;
            };
            // Read to the end with the Down key, as a user does.
            std::vector<std::string> read;  // every line shown, in order
            bool ended = false;
            for (int step = 0; step < 80 && !ended; step++) {
                const frame f = capture(run, shot(std::string("error-") + c.name + "-" + std::to_string(step)), true);
                ASSERT_TRUE(run.shown(PAGE_ERROR));
                for (const std::string& t : outside(f)) ADD_FAILURE() << "past the edge: " << t;
                const auto lines = lines_of(f);
                ASSERT_FALSE(lines.empty()) << f.all();
                // After the lines read so far, without those seen again.
                size_t overlap = std::min(read.size(), lines.size());
                for (;; overlap--) {
                    bool same = true;
                    for (size_t k = 0; k < overlap && same; k++)
                        same = read[read.size() - overlap + k] == lines[k]->text;
                    if (same || overlap == 0) break;
                }
                for (size_t k = overlap; k < lines.size(); k++) read.push_back(lines[k]->text);
                // A line of the text's end shown: the reading is done.
                const std::string& last = lines.back()->text;
                ended = text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0;
                EXPECT_EQ(f.has("More below: Up/Down"), !ended)
                    << "the sign that more follows, exactly while lines are hidden below" << f.all();
                if (step == 0) {
                    EXPECT_FALSE(f.has("More above: Up/Down"));
                } else if (ended) {
                    EXPECT_TRUE(f.has("More above: Up/Down")) << f.all();
                }
                // Small text keeps its underscores: the screen shows ink under each.
                for (const drawn_text* d : lines) {
                    size_t glyph = 0;
                    for (char ch : d->text) {
                        if (ch == ' ') continue;
                        if (ch == '_' && glyph < d->glyphs.size()) {
                            const SDL_Rect& g = d->glyphs[glyph];
                            int brightest = 0;
                            for (int y = std::max(0, g.y); y < std::min(f.height, g.y + g.h); y++)
                                for (int x = std::max(0, g.x); x < std::min(f.width, g.x + g.w); x++)
                                    brightest = std::max(brightest, int((f.at(x, y) >> 8) & 0xFF));
                            // The box is dark (green 0x1B); the text light (0xD6).
                            EXPECT_GE(brightest, 0x60) << "the underscore in \"" << d->text << "\" at size "
                                                       << d->box.size << " is not seen";
                        }
                        glyph++;
                    }
                }
                run.key(SDL_SCANCODE_DOWN);
            }
            EXPECT_TRUE(ended) << "the end of the text was never shown";
            // What was read holds every character of the text, in order.
            std::string joined, whole = text;
            for (const std::string& l : read) joined += l;
            for (std::string* s : {&joined, &whole})
                s->erase(std::remove_if(s->begin(), s->end(), [](char ch) { return ch == ' ' || ch == '\n'; }),
                         s->end());
            EXPECT_EQ(joined, whole);
            // Enter still closes it.
            run.press(SDL_SCANCODE_RETURN);
            EXPECT_FALSE(run.shown(PAGE_ERROR));
            run.finish();
        });
    }
}

TEST_P(error_box_whole, a_long_question_is_shown_whole_above_its_buttons) {
    harness::in_child([&] {
        harness::app_run run;
        start(run);
        frontend_app& app = *run.app;
        std::string name = "a-very-long-archive-name";
        while (name.size() < 200) name += "-and_more";
        dialog_open(app.menu, CONFIRM_PLAY_MOVIE, 0, "Switch to %s.zip? The current game will end.", name.c_str());
        const std::string question = app.menu.dialog.message;
        ASSERT_GT(question.size(), 240u);
        const frame f = capture(run, shot("question"));
        ASSERT_TRUE(run.shown(PAGE_CONFIRM));
        std::string drawn, whole = question;
        const draw_record* yes = nullptr;
        int last_line_bottom = 0;
        for (const drawn_text& d : f.texts) {
            if (d.box.colour == 0xFFF0EAE8u) {
                drawn += d.text;
                last_line_bottom = std::max(last_line_bottom, d.box.y1);
            }
            if (d.text == "Yes") yes = &d.box;
        }
        for (std::string* t : {&drawn, &whole}) t->erase(std::remove(t->begin(), t->end(), ' '), t->end());
        EXPECT_EQ(drawn, whole) << f.all();
        ASSERT_NE(yes, nullptr);
        EXPECT_TRUE(f.has("No"));
        EXPECT_LT(last_line_bottom, yes->y0) << "the question ends above the buttons";
        for (const std::string& t : outside(f)) ADD_FAILURE() << "past the edge: " << t;
        run.finish();
    });
}

INSTANTIATE_TEST_SUITE_P(window_sizes, text_whole, ::testing::ValuesIn(sizes),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(window_sizes, error_box_whole, ::testing::ValuesIn(box_sizes),
                         [](const auto& info) { return std::string(info.param.name); });
