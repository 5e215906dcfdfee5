/*
 * Joins the menu pages to the rest of the program: it picks the page to draw from the top of the
 * menu stack, holds the table of operations the pages call, and gives them shared helpers. Pages
 * reach operations such as closing the menu through pages_actions(), so pages_set_actions changes
 * what they do without touching them. The helpers turn values into text, push linked pages and
 * word the questions asked before a game is left.
 */
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "frontend/input/bindings.h"
#include "frontend/pages/page_actions.h"
#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"
#include "frontend/platform/text.h"
#include "frontend/session/app_settings.h"
#include "frontend/session/game_leaving.h"
#include "frontend/session/game_session.h"
#include "frontend/session/rom_loading.h"
#include "frontend/state/rewind_ring.h"
#include "frontend/ui/dialogs.h"

namespace {

// The old ring is freed whether or not rewind is on, so switching it off releases the memory, and
// a changed size gets a new ring.
void restart_rewind(frontend_app& app) {
    rewind_free(&app.rewind);
    if (app.settings.rewind) rewind_create(&app.rewind, app.settings.rewind_mb);
}

// The main program's own operations, unless a caller (a test) sets others.
page_actions g_actions = {game_start, menu_close, rom_choose, app_resume_after_load, restart_rewind};

}  // namespace

void pages_set_actions(const page_actions& actions) { g_actions = actions; }
const page_actions& pages_actions() { return g_actions; }

const char* page_on_off(int v) { return v ? "On" : "Off"; }

void page_binding_text(const input_binding& b, char* out, size_t size) {
    // The range test comes before the cast, so a code outside SDL's table is not passed to SDL.
    auto key_text = [](int32_t code) -> const char* {
        if (code < 0 || code >= SDL_NUM_SCANCODES) return "-";
        const char* n = SDL_GetScancodeName(SDL_Scancode(code));
        return (n && n[0]) ? n : "?";
    };
    char pad[64];
    binding_name(b.pad, pad, sizeof pad);
    // SDL's name buffer is shared between calls: copy the first name out.
    char first[64];
    std::snprintf(first, sizeof first, "%s", key_text(b.key));
    std::snprintf(out, size, "%s / %s   |   %s", first, key_text(b.alt_key), pad);
}

// The length test keeps name + n - 4 inside the string: "a.ZIP" has n 5 and is compared from
// offset 1. A bare ".zip" passes too.
bool page_is_archive_name(const char* name) {
    size_t n = std::strlen(name);
    return n > 3 && SDL_strcasecmp(name + n - 4, ".zip") == 0;
}

bool page_links(menu_state& m, const page_link* links, int count) {
    for (int i = 0; i < count; i++) {
        // Returning at the first chosen row keeps it to one push a call; the later links are not
        // drawn in that frame.
        if (menu_item(m, links[i].label, nullptr, nullptr, links[i].help)) {
            menu_push(m, links[i].page);
            return true;
        }
    }
    return false;
}

void page_leave_writing(frontend_app& app) {
    app_write_settings(app);
    menu_pop(app.menu);
}

// In doubt, the clause with the reason follows q.asked; otherwise autosave picks between the
// promise and the warning. The NVRAM sentence is added only for an exit with a failure text set.
// The text goes through "%s", so a percent sign in a reason is not read as a format.
void page_ask_leaving(frontend_app& app, confirm_action action, bool autosave, const leaving_question& q) {
    char clause[200];
    const bool doubted = autosave_doubted(app, autosave, clause, sizeof clause);
    char question[sizeof app.menu.dialog.message];
    if (doubted) std::snprintf(question, sizeof question, "%s %s", q.asked, clause);
    else str_copy(question, sizeof question, autosave ? q.autosaved : q.unsaved);
    if (action != CONFIRM_EXIT || !app.nvram_failure[0]) {
        dialog_open(app.menu, action, doubted ? 1 : 0, "%s", question);
        return;
    }
    dialog_open(app.menu, action, doubted ? 1 : 0,
                "%s The NVRAM file cannot be written (%s): the game's records and settings will be lost.", question,
                app.nvram_failure);
}

// The top is read once, so a page pushed while drawing waits for the next call. Save and load
// share page_states, told apart by 1 and 0; a page without a case draws nothing.
void pages_draw(frontend_app& app) {
    switch (menu_top(app.menu)) {
    case PAGE_MAIN: page_main(app); break;
    case PAGE_PAUSE: page_pause(app); break;
    case PAGE_DISPLAY: page_display(app); break;
    case PAGE_AUDIO: page_audio(app); break;
    case PAGE_CONTROLS: page_controls(app); break;
    case PAGE_PLAYER_CONTROLLERS: page_player_controllers(app); break;
    case PAGE_HOTKEYS: page_hotkeys(app); break;
    case PAGE_GAMEPLAY: page_gameplay(app); break;
    case PAGE_EXTRAS: page_extras(app); break;
    case PAGE_ABOUT: page_about(app); break;
    case PAGE_SAVE_STATE: page_states(app, 1); break;
    case PAGE_LOAD_STATE: page_states(app, 0); break;
    case PAGE_ROM_SELECTION: page_rom_selection(app); break;
    case PAGE_GADGETS: page_gadgets(app); break;
    case PAGE_GADGET_PLACEMENT: page_gadget_placement(app); break;
    case PAGE_CONFIRM: page_confirm(app.menu); break;
    case PAGE_ERROR: page_error(app.menu); break;
    case PAGE_CAPTURE: page_capture(app); break;
    default: break;
    }
}
