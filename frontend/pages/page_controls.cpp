/*
 * Shows and edits the key and controller bindings of the game's inputs and of the hotkeys, and the
 * pad chosen for each player. A page call draws its rows and handles the input on them in the same
 * pass. A binding row does not read the new key itself: it fills the capture request in the menu
 * state and pushes the capture page. The two binding pages therefore note the menu depth on entry
 * and stop once it differs, and Back leaves through page_leave_writing.
 */
#include <SDL2/SDL.h>

#include <cstdio>

#include "frontend/input/bindings.h"
#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"
#include "frontend/ui/dialogs.h"

namespace {

const char* const combo_labels[] = {"Back + Start", "Guide", "Right stick click", "L3 + R3"};
// Indexed by the same hotkey number that is added to hotkey_binding_base to find the binding, so
// reordering the names alone would put them on the wrong bindings.
const char* const hotkey_labels[HOTKEY_COUNT] = {
    "Quick Menu", "Quick Save", "Quick Load",    "Previous Slot", "Next Slot",  "Screenshot",
    "Toggle Fullscreen", "Rewind (hold)", "Pause", "Toggle FPS", "Reset Game"};

// Fills the whole request before the push, because the capture page takes its prompt, target name
// and five-second countdown from it. The index counts within the inputs or within the hotkeys, as
// the hotkey flag says; it is not a position in app.bindings.
void start_capture(frontend_app& app, int index, int field, int hotkey) {
    app.menu.capture.index = index;
    app.menu.capture.field = field;
    app.menu.capture.hotkey = hotkey;
    app.menu.capture.started = SDL_GetPerformanceCounter();
    app.menu.capture.pending_modifier = 0;
    menu_push(app.menu, PAGE_CAPTURE);
}

// One binding row: Enter captures the key, right the alternate key, action 1
// the controller binding, action 2 clears all three. Left does nothing.
void binding_row(frontend_app& app, const char* label, int group_index, int hotkey, const char* help) {
    menu_state& m = app.menu;
    // Read before menu_item is called, so that it is this row's number and can be compared with
    // the cursor.
    const int row = m.item_counter;
    // Inputs and hotkeys share one table: input 2 is entry 2, hotkey 2 is entry
    // hotkey_binding_base + 2. The reference lets the clear below write straight into it.
    input_binding& b = app.bindings[hotkey ? hotkey_binding_base + group_index : group_index];
    char v[200];
    page_binding_text(b, v, sizeof v);
    int ch = 0;
    const int a = menu_item(m, label, v, &ch, help);
    // The action in m.input belongs to the page, not to a row. Without this test, one press of
    // action 2 would clear the binding of each row drawn.
    const bool selected = row == m.cursor[menu_top(m)];
    if (a) {
        start_capture(app, group_index, CAPTURE_KEY, hotkey);
    } else if (selected && ch > 0) {
        start_capture(app, group_index, CAPTURE_ALT_KEY, hotkey);
    } else if (selected && ch == 0 && m.input.action == 1) {
        start_capture(app, group_index, CAPTURE_PAD, hotkey);
    } else if (selected && ch == 0 && m.input.action == 2) {
        // -1 marks a slot as unbound. Clearing needs no capture page, so the menu depth stays the
        // same and the page goes on drawing.
        b.key = -1;
        b.alt_key = -1;
        b.pad = -1;
    }
}

// The binding rows of a page (the game's inputs or the hotkeys) get a second
// line for their values when a row's label and key names do not fit beside
// each other in the page's width (the smallest windows). The Controls page's
// first row is measured with each of its values, so that cycling through
// them does not change the page's layout.
void fit_binding_rows(frontend_app& app, int count, bool hotkeys, const char* first_label = nullptr) {
    menu_state& m = app.menu;
    bool fit = true;
    // With no first_label the test passes without measuring anything, which is how the Hotkeys
    // page calls it.
    for (const char* c : combo_labels) fit = fit && (!first_label || menu_row_fits(m, first_label, c, true));
    char v[200];
    // Stops at the first row that does not fit, since one such row is enough to switch the page to
    // two lines.
    for (int i = 0; i < count && fit; ++i) {
        page_binding_text(app.bindings[hotkeys ? hotkey_binding_base + i : i], v, sizeof v);
        fit = menu_row_fits(m, hotkeys ? hotkey_labels[i] : app.game->inputs[i].label, v, true);
    }
    if (!fit) menu_two_line_rows(m);
}

}  // namespace

// Also called by the capture page to name its target, so a number outside the table gives "?"
// instead of reading past its end.
const char* page_hotkey_label(int hotkey) {
    return (hotkey >= 0 && hotkey < HOTKEY_COUNT) ? hotkey_labels[hotkey] : "?";
}

void page_controls(frontend_app& app) {
    menu_state& m = app.menu;
    fe_settings& s = app.settings;
    const int depth = m.depth;
    menu_page_begin_wide(m, "Controls", "Enter: keyboard   Right: alternate key   Y/Tab: controller   Del: clear");
    int ch = 0, a = 0;
    // A stored value outside 0 to 3 is shown as the first combination, which keeps the label
    // lookup inside the array.
    const int combo = (s.menu_combo >= 0 && s.menu_combo < 4) ? s.menu_combo : 0;
    // The cap is applied in 64 bits before the cast to int, and limits the rows to fe_max_inputs.
    // With no game the count is 0, so the binding loop never touches app.game.
    const int inputs = app.game ? int(app.game->input_count > uint64_t(fe_max_inputs) ? fe_max_inputs
                                                                                       : app.game->input_count)
                                : 0;
    // Must come before the first row is drawn, because it settles the row layout for the page.
    fit_binding_rows(app, inputs, false, "Quick Menu (controller)");
    a = menu_item(m, "Quick Menu (controller)", combo_labels[combo], &ch,
                  "Controller shortcut that opens the in-game menu. Esc always works.");
    page_cycle(s.menu_combo, 4, a, ch);
    if (menu_item(m, "Hotkeys", nullptr, nullptr, "Quick save/load, slots, screenshot, rewind, pause."))
        menu_push(m, PAGE_HOTKEYS);
    if (menu_item(m, "Player Controllers", nullptr, nullptr, "Which connected controller drives Player 1 and Player 2."))
        menu_push(m, PAGE_PLAYER_CONTROLLERS);
    char v[32];
    std::snprintf(v, sizeof v, "%d%%", s.deadzone);
    a = menu_item(m, "Stick Dead Zone", v, &ch, "Analog sticks act as the D-pad beyond this deflection.");
    page_number(s.deadzone, 5, 5, 90, a, ch);

    // Ends as soon as a row has pushed the capture page; further rows would be drawn against a
    // different top page.
    for (int i = 0; i < inputs && m.depth == depth; ++i)
        binding_row(app, app.game->inputs[i].label, i, 0,
                    "Enter: set key.  Right: set alternate key.  Y or Tab: set controller button.  Delete/X: clear.");
    if (m.depth == depth && menu_item(m, "Restore Default Controls", nullptr, nullptr, nullptr))
        dialog_open(m, CONFIRM_DEFAULT_CONTROLS, 0, "Restore all default keyboard and controller mappings?");
    if (m.depth != depth) return;  // a capture or another page was opened
    menu_page_end(m);
    if (m.input.back) page_leave_writing(app);
}

void page_hotkeys(frontend_app& app) {
    menu_state& m = app.menu;
    const int depth = m.depth;
    menu_page_begin_wide(m, "Hotkeys", "Enter: key   Right: alternate key   Y/Tab: controller   Del: clear");
    fit_binding_rows(app, HOTKEY_COUNT, true);
    // The loop variable is both the label index and the binding offset, and the flag 1 makes
    // binding_row add hotkey_binding_base.
    for (int h = 0; h < HOTKEY_COUNT && m.depth == depth; ++h)
        binding_row(app, hotkey_labels[h], h, 1,
                    h == HOTKEY_MENU ? "Esc is always available as a fallback for the menu." : nullptr);
    if (m.depth != depth) return;
    menu_page_end(m);
    if (m.input.back) page_leave_writing(app);
}

void page_player_controllers(frontend_app& app) {
    menu_state& m = app.menu;
    fe_settings& s = app.settings;
    menu_page_begin(m, "Player Controllers", nullptr);
    // Two players are assumed without a game or with a count below 1. The upper limit of 4 matches
    // the four settings in the pointer array below.
    int players = app.game ? app.game->players : 2;
    if (players < 1) players = 2;
    if (players > 4) players = 4;
    // Pointers to the settings themselves, so that page_number in the loop changes them directly.
    int32_t* setting[4] = {&s.p1_controller, &s.p2_controller, &s.p3_controller, &s.p4_controller};
    const int open = app.controllers.count < 0 ? 0 : app.controllers.count;
    char label[32], v[300];
    for (int p = 0; p < players; ++p) {
        // Stored from 0 but shown from 1: -1 reads "Automatic", 0 reads "1: " and the pad's name,
        // and 2 with only two pads open reads "Controller 3 (not connected)". The number of an
        // absent pad is kept, not reset.
        const int32_t c = *setting[p];
        if (c < 0) {
            std::snprintf(v, sizeof v, "Automatic");
        } else if (c < open && c < max_controllers) {
            // SDL may return null for the name, which must not reach a %s.
            const char* name = SDL_GameControllerName(app.controllers.pads[c]);
            std::snprintf(v, sizeof v, "%d: %s", c + 1, name ? name : "?");
        } else {
            std::snprintf(v, sizeof v, "Controller %d (not connected)", c + 1);
        }
        std::snprintf(label, sizeof label, "Player %d", p + 1);
        int ch = 0;
        const int a = menu_item(m, label, v, &ch, "Coin, service and test accept every controller.");
        page_number(*setting[p], 1, -1, 7, a, ch);
    }
    // Disabled rows, for information only; their numbers match those shown in the player rows
    // above.
    for (int i = 0; i < open && i < max_controllers; ++i) {
        const char* name = SDL_GameControllerName(app.controllers.pads[i]);
        std::snprintf(label, sizeof label, "Connected %d", i + 1);
        menu_item_enabled(m, label, name ? name : "?", false, nullptr, nullptr);
    }
    if (open == 0)
        menu_item_enabled(m, "No controllers connected", nullptr, false, nullptr,
                          "Plug one in at any time; it is detected automatically.");
    menu_page_end(m);
    if (m.input.back) page_leave_writing(app);
}
