/*
 * Draws the pause menu and acts on the row activated in the same pass: each menu_item call stands
 * for a row and reports its activation, so the order of the calls is the order of the rows. A
 * chosen row opens a page, asks a question in a dialog or closes the menu through the action
 * table. Once a row has acted, the rows after it are skipped for that frame.
 */
#include <cstdio>

#include "frontend/pages/page_actions.h"
#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"
#include "frontend/ui/dialogs.h"
#include "frontend/ui/text_fit.h"

void page_pause(frontend_app& app) {
    menu_state& m = app.menu;
    // Kept from before the rows, so that the check after them can tell whether one of them changed
    // the menu stack.
    const int depth = m.depth;
    // The movie's label on the subtitle's one line, inside the panel over the
    // game: a long name keeps its start and its extension.
    char movie[movie_status_size];
    text_elide_middle(app.movie.status, menu_u(m, 18), menu_panel_subtitle_width(m), movie, sizeof movie);
    menu_page_begin(m, "Paused", movie[0] ? movie : nullptr);
    auto close = [&] {
        if (pages_actions().menu_close) pages_actions().menu_close(app);
    };
    char slot[32];
    std::snprintf(slot, sizeof slot, "Slot %d", app.current_slot);
    bool ended = false;
    if (menu_item(m, "Resume", nullptr, nullptr, "Return to the game.")) {
        close();
        return;
    }
    if (menu_item(m, "Restart Game", nullptr, nullptr, "Reset the board. Unsaved progress is lost.")) {
        dialog_open(m, CONFIRM_RESTART, 0, "Restart the game? Unsaved progress will be lost.");
        ended = true;
    }
    if (!ended && page_feature(app, FEATURE_SAVE_STATES)) {
        if (menu_item(m, "Save State", slot, nullptr, "Choose a slot to save to.")) {
            menu_push(m, PAGE_SAVE_STATE);
            // Makes page_states refresh the slots before it draws its first rows.
            app.slots_stale = true;
            ended = true;
        }
        if (!ended && menu_item(m, "Load State", slot, nullptr, "Choose a slot to load.")) {
            menu_push(m, PAGE_LOAD_STATE);
            app.slots_stale = true;
            ended = true;
        }
    }
    static const page_link links[] = {
        {"Display Settings", nullptr, PAGE_DISPLAY},
        {"Audio Settings", nullptr, PAGE_AUDIO},
        {"Controller Settings", nullptr, PAGE_CONTROLS},  // the main page's name for it
        {"Gadgets", nullptr, PAGE_GADGETS},
        {"Extras", "Rewind, input movie recording, screenshots.", PAGE_EXTRAS},
    };
    if (!ended) ended = page_links(m, links);
    // Two settings decide separately, am for the main menu and ae for the exit: one way out may
    // promise an autosave while the other warns of a loss.
    const bool am = app.settings.autosave_menu, ae = app.settings.autosave_exit;
    if (!ended && menu_item(m, "Return to Main Menu", nullptr, nullptr,
                            am ? "Leaves the game; it is autosaved first." : "Leaves the game without saving.")) {
        page_ask_leaving(app, CONFIRM_MAIN_MENU, am,
                         {"Return to the main menu? The game will be autosaved.",
                          "Return to the main menu? Unsaved progress will be lost.", "Return to the main menu?"});
        ended = true;
    }
    if (!ended && menu_item(m, "Exit", nullptr, nullptr, nullptr)) {
        page_ask_leaving(app, CONFIRM_EXIT, ae,
                         {"Exit to the desktop? The game will be autosaved.",
                          "Exit to the desktop? Unsaved progress will be lost.", "Exit to the desktop?"});
        ended = true;
    }
    // Ending the page and taking the back input belong to the page that was on top at the start,
    // so both are skipped once the stack has changed.
    if (m.depth != depth) return;
    menu_page_end(m);
    if (m.input.back) close();
}
