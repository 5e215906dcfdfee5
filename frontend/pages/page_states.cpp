/*
 * Draws the save and load lists with a preview of the slot under the cursor, and carries out the
 * choice. One function serves both lists: the rows come from app.slots, refreshed first when
 * marked stale, and a choice is acted on only after the loop. Overwriting a file, replacing a
 * running game and deleting a slot go through a confirmation dialog; other saves and loads run at
 * once. The preview comes last, after the page has ended, with the same text that slot_value makes
 * for the rows.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "frontend/pages/page_actions.h"
#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"
#include "frontend/session/game_leaving.h"
#include "frontend/session/game_session.h"
#include "frontend/ui/dialogs.h"
#include "frontend/ui/draw.h"
#include "frontend/ui/font.h"
#include "frontend/ui/text_fit.h"

namespace {

// A slot can be present and still not usable, so that is tested before its time is read. strftime
// returns 0 and leaves the buffer undefined when the text does not fit, hence the "?" written over
// it; a four-digit year needs 17 bytes with the terminator, and the callers pass 64.
void slot_value(const slot_info& s, char* out, size_t size) {
    if (!s.present) {
        std::snprintf(out, size, "Empty");
    } else if (!s.usable) {
        std::snprintf(out, size, "Unusable");
    } else {
        time_t t = time_t(s.saved_time);
        struct tm local = {};
        if (localtime_r(&t, &local) == nullptr || std::strftime(out, size, "%Y-%m-%d %H:%M", &local) == 0)
            std::snprintf(out, size, "?");
    }
}

void draw_slot_preview(frontend_app& app, const slot_info& s, const char* date) {
    menu_state& m = app.menu;
    SDL_Renderer* r = m.view.renderer;
    if (!r || !app.game) return;
    const int W = m.view.width, H = m.view.height;
    // Its frame (8 u round the box) right of the list, its scroll bar and the
    // panel's margin past them, however wide the list is: it never stands in
    // the panel's margin over the game.
    const int list_end = m.layout.list_x + m.layout.list_width;
    const int top = menu_u(m, 150), t = std::max(W * 52 / 100, list_end + menu_panel_margin(m) + menu_u(m, 8));
    int w = W - t - menu_u(m, 60);
    const int max_h = H - top - menu_u(m, 160);
    // With less than 120 units of width or no height left beside the list, the preview is left out
    // and the list stands alone.
    if (w < menu_u(m, 120) || max_h <= 0) return;
    const int room = W - t - menu_u(m, 24);
    // Width over height, 4:3 when the game gives none; an odd rotation swaps the sides. The width
    // is tried first and the height then caps it: w 600 at 4:3 gives h 450, and with max_h 400 the
    // box becomes 533 by 400.
    double A = app.game->aspect > 0 ? app.game->aspect : 4.0 / 3.0;
    if (app.settings.rotation & 1) A = 1.0 / A;
    int h = int(w / A);
    if (h > max_h) {
        h = max_h;
        w = int(h * A);
    }
    fill_rounded_rect(r, t - menu_u(m, 8), top - menu_u(m, 8), w + menu_u(m, 16), h + menu_u(m, 16), menu_u(m, 10),
                      0xFF2E221E);
    if (s.usable && s.thumbnail) {
        thumbnail_draw(r, s.thumbnail, t, top, w, h, app.game->aspect, app.settings.rotation);
    } else {
        fill_rect(r, t, top, w, h, 0xFF120C0A);
        draw_text(r, s.present ? "Unusable" : "Empty", t + w / 2, top + h / 2 - menu_u(m, 16), menu_u(m, 28),
                  0xFF8C7E78, align_centre);
    }
    char line[200];
    if (s.usable) {
        char full[128];
        std::snprintf(full, sizeof full, "%s   -   %u frames played", date, s.frames_played);
        text_elide_end(full, menu_u(m, 20), room, line, sizeof line);
        draw_text(r, line, t, top + h + menu_u(m, 20), menu_u(m, 20), 0xFFCEC2BE, align_left);
    } else if (s.present) {
        text_elide_end(s.error, menu_u(m, 18), room, line, sizeof line);
        draw_text(r, line, t, top + h + menu_u(m, 20), menu_u(m, 18), 0xFF78A0FF, align_left);
    }
}

}  // namespace

void page_states(frontend_app& app, int save) {
    menu_state& m = app.menu;
    const int depth = m.depth;
    const int page = menu_top(m);
    if (app.slots_stale) app_refresh_slots(app);
    // While a game runs the page is drawn over it, on the panel: the subtitle
    // keeps inside the panel.
    const char* title = save ? "Save State" : "Load State";
    static const char subtitle[] = "Thumbnails show the moment each slot was saved";
    if (app.running) menu_page_begin_in_panel(m, title, subtitle);
    else menu_page_begin(m, title, subtitle);
    // Saving leaves out slot 0, the autosave, so the cursor's row and the slot number differ by
    // one there: row 2 is slot 3 when saving and slot 2 when loading.
    const int first = save ? 1 : 0;
    const int selected = m.cursor[page] + first;
    int chosen = -1;
    char chosen_label[32] = "", chosen_value[64] = "";
    for (int i = first; i < slot_count; ++i) {
        const slot_info& s = app.slots[i];
        // The row's name, and its label with the current slot's mark; the
        // load question names the slot without the mark.
        char name[24], label[32], value[64];
        if (i == 0) std::snprintf(name, sizeof name, "Autosave");
        else std::snprintf(name, sizeof name, "Slot %d", i);
        std::snprintf(label, sizeof label, "%s%s", name, i != 0 && i == app.current_slot ? "  *" : "");
        slot_value(s, value, sizeof value);
        const bool enabled = save ? true : s.usable != 0;
        // The row call stands before the test of chosen, so the rows after an activated one are
        // still drawn, and only the first activation counts.
        if (menu_item_enabled(m, label, value, enabled, nullptr, (s.present && !s.usable) ? s.error : nullptr) &&
            chosen < 0) {
            chosen = i;
            std::snprintf(chosen_label, sizeof chosen_label, "%s", name);
            std::snprintf(chosen_value, sizeof chosen_value, "%s", value);
        }
    }
    if (chosen >= 0) {
        if (save) {
            const slot_info& s = app.slots[chosen];
            // A file already there is replaced only after a question. An empty slot, or one
            // holding something that is not a file, goes straight to the save, which may refuse.
            if (s.present && !s.not_a_file) {
                dialog_open(m, CONFIRM_SAVE_SLOT, chosen, "Overwrite slot %d (saved %s)?", chosen, chosen_value);
            } else if (app_slot_save(app, chosen, &app.notify)) {
                app.current_slot = chosen;
                app_refresh_slots(app);
                menu_pop(m);
                // The pop uncovers the page beneath; when that is the pause page, a finished save
                // closes the menu as well.
                if (menu_top(m) == PAGE_PAUSE && pages_actions().menu_close) pages_actions().menu_close(app);
            } else {
                // Refused (what is there is no file the save may replace, or
                // the disk said no): the toast says why, and the list stays
                // for another slot.
                app_refresh_slots(app);
            }
        } else if (app.running) {
            dialog_open(m, CONFIRM_LOAD_SLOT, chosen, "Load %s? Unsaved progress will be lost.", chosen_label);
        } else if (slot_load(app.paths.states_dir, app.game, chosen, &app.notify)) {
            // Loading the autosave leaves the current slot as it was, since slot 0 is not in the
            // save list.
            if (chosen != 0) app.current_slot = chosen;
            if (pages_actions().resume_after_load) pages_actions().resume_after_load(app);
            if (pages_actions().menu_close) pages_actions().menu_close(app);
        }
        return;
    }
    if (selected >= first && selected < slot_count) {
        const slot_info& s = app.slots[selected];
        // Deleting is offered only for a slot that holds something, and not for the autosave.
        if (m.input.action == 2 && selected != 0 && s.present) {
            dialog_open(m, CONFIRM_DELETE_SLOT, selected, "Delete slot %d?", selected);
            return;
        }
    }
    if (m.depth != depth) return;
    menu_page_end(m);
    // Read again, since the cursor may have moved after selected was taken.
    const int sel = m.cursor[page] + first;
    if (sel >= first && sel < slot_count) {
        char value[64];
        slot_value(app.slots[sel], value, sizeof value);
        draw_slot_preview(app, app.slots[sel], value);
    }
    if (m.input.back) menu_pop(m);
}
