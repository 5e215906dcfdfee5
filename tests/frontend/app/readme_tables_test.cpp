// The README's tables held to the program, so that what a player reads is what
// the program does:
// - the key tables (Keys) are the default bindings: each row's keys, alternate
//   keys and controller buttons, by the names the Controls page shows, and
//   every game input and hotkey of the program is in them;
// - the options table (Command-line options) is what --help lists, each option
//   with its argument, none left out and none more;
// - the page table (The menu) has a row for each page the Main Menu and the
//   Paused page lead to and for no other, and every item it names is shown on
//   its page, in the real program on its own event loop (OpenGL renderer,
//   offscreen video).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "frontend/input/bindings.h"
#include "frontend/pages/page_actions.h"
#include "frontend/pages/pages.h"
#include "frontend/session/game_session.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/app/app_harness.h"
#include "tests/frontend/support/doc_names.h"
#include "tests/frontend/support/program_runner.h"
#include "tests/frontend/support/readme_tables.h"
#include "tests/frontend/support/temp_folder.h"

namespace fs = std::filesystem;
namespace rt = readme_tables;

namespace {

std::string readme() { return doc_names::read_file(fs::path(FE_SOURCE_DIR) / "README.md"); }

// ---- Keys ----

// The keys a cell names, in order, by SDL's names (those the Controls page
// shows): "arrow keys" are the four arrows, "keypad 1, 0, ." three keypad keys,
// "Esc" the Escape key.
std::vector<std::string> key_names(const std::string& text) {
    if (text == "arrow keys") return {"Up", "Down", "Left", "Right"};
    std::string prefix, rest = text;
    if (rest.rfind("keypad ", 0) == 0) {
        prefix = "Keypad ";
        rest = rest.substr(7);
    }
    std::vector<std::string> out;
    for (const std::string& slash : rt::split(rest, " / "))
        for (const std::string& k : rt::split(slash, ", ")) out.push_back(k == "Esc" ? "Escape" : prefix + k);
    return out;
}

// A key cell: its keys, and the alternate keys of "(or ...)"; other words in
// parentheses are prose.
struct key_cell {
    std::vector<std::string> keys, alternates;
};
key_cell key_cell_of(const std::string& cell) {
    key_cell c;
    c.keys = key_names(rt::before_parentheses(cell));
    for (const std::string& group : rt::in_parentheses(cell))
        if (group.rfind("or ", 0) == 0) c.alternates = key_names(group.substr(3));
    return c;
}

// Controller buttons by the names the Controls page shows ("D-pad": its four directions).
std::vector<std::string> button_names(const std::string& cell) {
    std::vector<std::string> out;
    for (const std::string& b : rt::split(rt::before_parentheses(cell), ", ")) {
        if (b == "D-pad") {
            for (const char* d : {"D-Up", "D-Down", "D-Left", "D-Right"}) out.push_back(d);
        } else {
            out.push_back(b);
        }
    }
    return out;
}

// The game inputs a row of the players' table stands for, by the labels the
// Controls page gives them: "Move", "Buttons 1, 2, 3 (...)", "Start", "Coin".
std::vector<std::string> player_row_labels(const std::string& row, int player) {
    const std::string p = "P" + std::to_string(player) + " ", head = rt::before_parentheses(row);
    if (head == "Move") return {p + "Up", p + "Down", p + "Left", p + "Right"};
    if (head == "Start") return {p + "Start"};
    if (head == "Coin") return {"Coin " + std::to_string(player)};
    std::vector<std::string> out;
    if (head.rfind("Buttons ", 0) == 0)
        for (const std::string& n : rt::split(head.substr(8), ", ")) out.push_back(p + "Button " + n);
    return out;
}

// The input whose label is this one, or begins with it and a parenthesis ("P1
// Button 1" is "P1 Button 1 (bottom left)"); -1 when none is.
int input_labelled(const game_descriptor& g, const std::string& label) {
    for (uint64_t i = 0; i < g.input_count; i++) {
        const std::string l = g.inputs[i].label;
        if (l == label || l.rfind(label + " (", 0) == 0) return int(i);
    }
    return -1;
}

// What the Controls page shows for a binding, as the README says it.
std::string said_binding(const std::string& key, const std::string& alternate, const std::string& button) {
    return key + " / " + (alternate.empty() ? "-" : alternate) + "   |   " + (button.empty() ? "-" : button);
}
std::string shown_binding(const input_binding& b) {
    char text[200];
    page_binding_text(b, text, sizeof text);
    return text;
}

// The key tables' findings against the defaults: a line for each difference,
// and the game inputs and hotkeys they covered.
struct key_findings {
    std::vector<std::string> wrong;
    std::set<int> inputs, hotkeys;
};

key_findings check_keys(const std::string& doc, const game_descriptor& g) {
    key_findings f;
    input_binding bindings[fe_binding_count];
    bindings_set_defaults(bindings, &g);
    auto compare = [&](const std::string& what, const input_binding& b, const std::string& key,
                       const std::string& alternate, const std::string& button) {
        const std::string said = said_binding(key, alternate, button), shown = shown_binding(b);
        if (said != shown) f.wrong.push_back(what + ": the README says \"" + said + "\", the program \"" + shown + "\"");
    };
    for (const rt::table& t : rt::tables_under(doc, "Keys")) {
        if (t.header.size() < 2) continue;
        const std::string kind = t.header[0];
        if (kind.empty()) {
            // The players' table: a column per player, and the controller's.
            int controller_column = -1;
            for (size_t c = 1; c < t.header.size(); c++)
                if (t.header[c] == "Controller") controller_column = int(c);
            for (const auto& row : t.rows)
                for (size_t c = 1; c < t.header.size() && c < row.size(); c++) {
                    if (t.header[c].rfind("Player ", 0) != 0) continue;
                    const int player = std::atoi(t.header[c].c_str() + 7);
                    const std::vector<std::string> labels = player_row_labels(row[0], player);
                    const key_cell keys = key_cell_of(row[c]);
                    const std::vector<std::string> buttons =
                        controller_column >= 0 && size_t(controller_column) < row.size()
                            ? button_names(row[size_t(controller_column)])
                            : std::vector<std::string>{};
                    if (labels.empty() || keys.keys.size() != labels.size() ||
                        (!keys.alternates.empty() && keys.alternates.size() != labels.size()) ||
                        (!buttons.empty() && buttons.size() != labels.size())) {
                        f.wrong.push_back("the row \"" + row[0] + "\" of " + t.header[c] + " cannot be read: \"" +
                                          row[c] + "\"");
                        continue;
                    }
                    for (size_t k = 0; k < labels.size(); k++) {
                        const int i = input_labelled(g, labels[k]);
                        if (i < 0) {
                            f.wrong.push_back("the program has no input " + labels[k]);
                            continue;
                        }
                        f.inputs.insert(i);
                        compare(labels[k], bindings[i], keys.keys[k], keys.alternates.empty() ? "" : keys.alternates[k],
                                buttons.empty() ? "" : buttons[k]);
                    }
                }
        } else {
            // The cabinet's and the hotkeys' tables: a label (or several, "A / B") and their keys.
            for (const auto& row : t.rows) {
                if (row.size() < 2) continue;
                const key_cell keys = key_cell_of(row[1]);
                std::vector<std::string> labels;
                for (const std::string& l : rt::split(row[0], " / ")) labels.push_back(rt::before_parentheses(l));
                if (keys.keys.size() != labels.size() || keys.alternates.size() > 1) {
                    f.wrong.push_back("the row \"" + row[0] + "\" cannot be read: \"" + row[1] + "\"");
                    continue;
                }
                for (size_t k = 0; k < labels.size(); k++) {
                    const std::string alternate = keys.alternates.empty() ? "" : keys.alternates[0];
                    int hotkey = -1;
                    for (int h = 0; h < HOTKEY_COUNT; h++)
                        if (rt::before_parentheses(page_hotkey_label(h)) == labels[k]) hotkey = h;
                    const int input = input_labelled(g, row[0]);
                    if (kind == "Hotkey" && hotkey >= 0) {
                        f.hotkeys.insert(hotkey);
                        compare(labels[k], bindings[hotkey_binding_base + hotkey], keys.keys[k], alternate, "");
                    } else if (kind != "Hotkey" && input >= 0) {
                        f.inputs.insert(input);
                        compare(row[0], bindings[input], keys.keys[k], alternate, "");
                    } else {
                        f.wrong.push_back("the program has no " + kind + " " + labels[k]);
                    }
                }
            }
        }
    }
    for (uint64_t i = 0; i < g.input_count; i++)
        if (!f.inputs.count(int(i)) && (bindings[i].key >= 0 || bindings[i].pad >= 0))
            f.wrong.push_back(std::string("the README leaves out ") + g.inputs[i].label);
    for (int h = 0; h < HOTKEY_COUNT; h++)
        if (!f.hotkeys.count(h)) f.wrong.push_back(std::string("the README leaves out the hotkey ") + page_hotkey_label(h));
    return f;
}

std::string lines_of(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

}  // namespace

TEST(readme_tables, the_key_tables_are_the_default_bindings) {
    const key_findings f = check_keys(readme(), vashmere_game);
    EXPECT_TRUE(f.wrong.empty()) << "README.md, Keys:" << lines_of(f.wrong);
    EXPECT_EQ(f.inputs.size(), size_t(vashmere_game.input_count)) << "every game input is in the tables";
    EXPECT_EQ(f.hotkeys.size(), size_t(HOTKEY_COUNT)) << "every hotkey is in the table";
}

TEST(readme_tables, the_key_check_finds_a_wrong_key_a_wrong_button_and_a_row_left_out) {
    const std::string doc = readme();
    struct slip {
        const char* from;
        const char* to;
        const char* finding;
    } slips[] = {
        {"| Quick Save / Quick Load (current slot) | F5 / F9 |", "| Quick Save / Quick Load (current slot) | F5 / F8 |",
         "Quick Load: the README says \"F8 / -   |   -\""},
        {"| A, B, RB |", "| A, B, RT |", "P1 Button 3: the README says \"C / L   |   RT\""},
        {"| Tilt | T |\n", "", "the README leaves out Tilt"},
        {"| Start | Return (or 1) |", "| Start | Return |", "P1 Start: the README says \"Return / -"},
    };
    for (const slip& s : slips) {
        std::string changed = doc;
        const size_t at = changed.find(s.from);
        ASSERT_NE(at, std::string::npos) << s.from;
        changed.replace(at, std::string(s.from).size(), s.to);
        const key_findings f = check_keys(changed, vashmere_game);
        bool found = false;
        for (const std::string& w : f.wrong) found |= harness::contains(w, s.finding);
        EXPECT_TRUE(found) << s.finding << lines_of(f.wrong);
    }
}

// ---- Options ----

namespace {

// "--option ARG" of each line of --help that names one.
std::set<std::string> help_options(const std::string& help) {
    std::set<std::string> out;
    static const std::regex line(R"((^|\n)\s+(--[a-z][a-z0-9-]*)( [A-Z]+| [A-Z]x[A-Z])?(?=\s|$))");
    for (std::sregex_iterator m(help.begin(), help.end(), line), end; m != end; ++m)
        out.insert((*m)[2].str() + (*m)[3].str());
    return out;
}

std::set<std::string> readme_options(const std::string& doc) {
    std::set<std::string> out;
    for (const rt::table& t : rt::tables_under(doc, "Command-line options"))
        for (const auto& row : t.rows)
            for (const std::string& span : rt::code_spans(row[0])) out.insert(span);
    return out;
}

}  // namespace

TEST(readme_tables, the_options_table_is_what_help_lists) {
    temp_folder home("fe_readme_options");
    const program_runner::run_result help = program_runner::run_program(home.path, "--help");
    ASSERT_EQ(help.exit_code, 0) << help.output;
    const std::set<std::string> listed = help_options(help.output), said = readme_options(readme());
    ASSERT_GE(listed.size(), 10u) << "the options were not read from --help:\n" << help.output;
    ASSERT_TRUE(listed.count("--scale N") && listed.count("--window WxH") && listed.count("--no-menu"))
        << "options with and without an argument are read";
    for (const std::string& o : listed) EXPECT_TRUE(said.count(o)) << "the README's options table leaves out " << o;
    for (const std::string& o : said) EXPECT_TRUE(listed.count(o)) << "--help does not list " << o;
}

// ---- The menu ----

namespace {

constexpr int key_return = 40, key_escape = 41, key_down = 81;
// A window tall enough for every row of every page (the Controls page's 31).
const char tall_window[] = "1280x3000";

// A page as a user reads it: its title and every text it shows as the cursor
// goes down each of its rows.
struct page_read {
    std::string title;
    std::set<std::string> texts;
};

page_read read_page(harness::app_run& run) {
    page_read p;
    const int page = run.top();
    const int title_size = menu_u(run.app->menu, 44);
    auto keep = [&](const harness::frame_capture& f) {
        for (size_t i = 0, k = 0; i < f.records.size(); i++) {
            if (f.records[i].kind != draw_record::text_box) continue;
            const std::string& t = f.texts[k++];
            if (f.records[i].size == title_size && p.title.empty()) p.title = t;
            p.texts.insert(t);
        }
    };
    keep(harness::texts_of_pass(run));
    const int rows = run.app->menu.item_count;
    // In a window too short for every row, the cursor goes down each.
    const int steps = run.app->menu.layout.visible_rows >= rows ? 0 : rows;
    for (int step = 0; step < steps && run.top() == page; step++) {
        run.key(key_down);
        keep(harness::texts_of_pass(run));
        keep(harness::texts_of_pass(run));  // the list scrolls to the cursor as the frame after the move is drawn
    }
    return p;
}

// The pages a page leads to: each row chosen in turn (Return), the page it
// opens read and left again (Esc). A row that opens a question gets "No"
// (Esc); one that closes the menu or ends the program is put back: the menu
// opened again on the page (Esc during a game opens the Paused page), the
// game ended where the page was the Main Menu.
std::map<std::string, page_read> pages_led_to(harness::app_run& run, int from) {
    std::map<std::string, page_read> out;
    frontend_app& app = *run.app;
    harness::texts_of_pass(run);
    const int rows = app.menu.item_count;
    for (int row = 0; row < rows; row++) {
        if (!run.shown(from)) {
            ADD_FAILURE() << "the page " << from << " is not shown before row " << row;
            return out;
        }
        const int depth = app.menu.depth;
        app.menu.cursor[from] = row;
        harness::texts_of_pass(run);
        run.press(key_return);
        // A row that ends the program (Exit) is taken back at once.
        const bool ended = app.quit;
        app.quit = false;
        if (!ended && run.shown(from) && app.menu.depth == depth) continue;  // a row that does nothing now
        if (!ended && app.menu_open && app.menu.depth == depth + 1 && run.top() != PAGE_CONFIRM &&
            run.top() != PAGE_ERROR) {
            const int page = run.top();
            page_read p = read_page(run);
            out[p.title] = p;
            app.menu.cursor[page] = 0;
            app.menu.scroll[page] = 0;
            run.press(key_escape);
        } else if (!ended && app.menu_open && run.top() == PAGE_CONFIRM) {
            run.press(key_escape);
        } else if (from == PAGE_MAIN) {
            if (app.running) game_end(app, false);
            run.pass();  // without a game the Main Menu opens again
        } else {
            run.press(key_escape);
        }
    }
    return out;
}

// What a cell of the page table names: quoted texts, and each part (between
// commas) that begins with a capital letter: an item's label as its page shows
// it ("Score (Player 1)"), else its words before any parenthesis, split at
// " and " ("Rewind and Rewind Memory Limit"). A part that begins in small
// letters is prose; "words: " before a part are too. What parentheses hold is
// read as parts of its own.
std::vector<std::string> names_in(const std::string& cell, const std::set<std::string>& shown) {
    std::vector<std::string> out;
    std::string rest = cell;
    for (size_t a; (a = rest.find('"')) != std::string::npos;) {
        const size_t b = rest.find('"', a + 1);
        if (b == std::string::npos) break;
        out.push_back(rest.substr(a + 1, b - a - 1));
        rest.erase(a, b - a + 1);
    }
    std::vector<std::string> parts = rt::top_level_parts(rest);
    for (size_t i = 0; i < parts.size(); i++) {
        std::string part = parts[i];
        const size_t colon = part.find(": ");
        if (colon != std::string::npos && colon < part.find('(')) part = part.substr(colon + 2);
        if (shown.count(part)) {
            out.push_back(part);
            continue;
        }
        for (const std::string& g : rt::in_parentheses(part))
            for (const std::string& inner : rt::top_level_parts(g)) parts.push_back(inner);
        if (part.empty() || !std::isupper(uint8_t(part[0]))) continue;
        for (const std::string& piece : rt::split(rt::before_parentheses(part), " and ")) out.push_back(piece);
    }
    return out;
}

}  // namespace

TEST(readme_tables, the_page_table_is_the_pages_the_menus_lead_to_and_their_items) {
    temp_folder home("fe_readme_pages");
    // The set under the name the ROM Selection page looks for.
    const std::string set = home / "roms" + "/" + vashmere_game.rom_archive;
    fs::create_directories(home / "roms");
    fs::copy_file(program_runner::idle_set(), set);
    const std::string doc = readme();
    harness::in_child([&] {
        harness::app_run run;
        ASSERT_TRUE(run.start(home.path, {"--rom", set, "--window", tall_window},
                              harness::renderer_kind::opengl));
        run.pass();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(run.app->renderer, &w, &h);
        ASSERT_EQ(std::to_string(w) + "x" + std::to_string(h), tall_window);
        ASSERT_TRUE(run.shown(PAGE_MAIN));
        std::map<std::string, page_read> pages;
        pages["Main Menu"] = read_page(run);
        run.app->menu.cursor[PAGE_MAIN] = 0;
        const std::map<std::string, page_read> from_main = pages_led_to(run, PAGE_MAIN);
        // And during a game, from the Paused page.
        run.app->menu.cursor[PAGE_MAIN] = 0;
        harness::texts_of_pass(run);
        run.press(key_return);
        ASSERT_TRUE(run.app->running) << "Start Game started the game ";
        run.press(key_escape);
        ASSERT_TRUE(run.shown(PAGE_PAUSE));
        const std::map<std::string, page_read> from_pause = pages_led_to(run, PAGE_PAUSE);
        pages.insert(from_main.begin(), from_main.end());
        pages.insert(from_pause.begin(), from_pause.end());
        for (const char* p : {"ROM Selection", "Display", "Gameplay", "About", "Save State", "Load State"})
            EXPECT_TRUE(pages.count(p)) << "the menus lead to " << p;

        std::set<std::string> in_readme;
        size_t names = 0;
        for (const rt::table& t : rt::tables_under(doc, "The menu")) {
            if (t.header.empty() || t.header[0] != "Page") continue;
            for (const auto& row : t.rows) {
                if (row.size() < 2) continue;
                std::set<std::string> shown;
                for (const std::string& page : rt::split(row[0], ", ")) {
                    in_readme.insert(page);
                    if (!pages.count(page)) {
                        ADD_FAILURE() << "README.md names a page \"" << page << "\" that no menu leads to";
                        continue;
                    }
                    shown.insert(pages[page].texts.begin(), pages[page].texts.end());
                }
                for (const std::string& name : names_in(row[1], shown)) {
                    names++;
                    EXPECT_TRUE(shown.count(name)) << row[0] << ": README.md names \"" << name
                                                   << "\", which the page does not show";
                }
            }
        }
        for (const auto& [title, p] : pages)
            EXPECT_TRUE(in_readme.count(title)) << "README.md's page table leaves out the page " << title;
        EXPECT_GE(names, 40u) << "too few items were read from the page table";
        EXPECT_EQ(run.finish(), 0);
    });
}
