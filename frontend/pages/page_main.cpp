#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/pages/page_actions.h"
#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"
#include "frontend/session/game_session.h"
#include "frontend/ui/dialogs.h"
#include "frontend/ui/draw.h"
#include "frontend/ui/font.h"
#include "frontend/ui/text_fit.h"

namespace {

void close_menu(frontend_app& app) {
    if (pages_actions().menu_close) pages_actions().menu_close(app);
}

// Where the right half begins: the middle of the window, or right of the
// list and its scroll bar when the list is wider than half the window.
int right_column(const menu_state& m) {
    return std::max(m.view.width / 2, m.layout.list_x + m.layout.list_width + menu_u(m, 24));
}

// The right half: the live game, or a "Ready" card for a loaded set.
void draw_preview(frontend_app& app) {
    menu_state& m = app.menu;
    if ((!app.rom_ready && !app.running) || !app.game || !m.view.renderer) return;
    SDL_Renderer* r = m.view.renderer;
    const int W = m.view.width, H = m.view.height;
    const int x0 = right_column(m), y0 = menu_u(m, 140);
    const int aw = W - x0 - menu_u(m, 48), ah = H - menu_u(m, 140) - menu_u(m, 110);
    if (aw < menu_u(m, 200) || ah < menu_u(m, 150)) return;
    double A = app.game->aspect > 0 ? app.game->aspect : 4.0 / 3.0;
    if (app.settings.rotation & 1) A = 1.0 / A;
    const int ph = int(aw / A);
    int x = x0, y = y0, w = aw, h = ph;
    if (ah < ph) {
        w = int(ah * A);
        h = ah;
        x += (aw - w) / 2;
    } else {
        y += (ah - ph) / 2;
    }
    fill_rounded_rect(r, x - menu_u(m, 6), y - menu_u(m, 6), w + menu_u(m, 12), h + menu_u(m, 12), menu_u(m, 10),
                      0xFF2E221E);
    if (app.running && app.picture.game_texture) {
        SDL_SetTextureColorMod(app.picture.game_texture, 255, 255, 255);
        thumbnail_draw(r, app.picture.game_texture, x, y, w, h, app.game->aspect, app.settings.rotation);
    } else {
        fill_rect(r, x, y, w, h, 0xFF120C0A);
        draw_text(r, "Ready", x + w / 2, y + h / 2 - menu_u(m, 20), menu_u(m, 30), 0xFFD6CCC8, align_centre);
        char name[fe_path_max];
        text_elide_middle(path_basename(app.rom_path), menu_u(m, 18), w - menu_u(m, 16), name, sizeof name);
        draw_text(r, name, x + w / 2, y + h / 2 + menu_u(m, 20), menu_u(m, 18), 0xFF968882, align_centre);
    }
}

}  // namespace

void page_main(frontend_app& app) {
    menu_state& m = app.menu;
    const int depth = m.depth;
    const bool running = app.running, ready = app.rom_ready;
    const bool states = page_feature(app, FEATURE_SAVE_STATES);
    menu_page_begin(m, "Main Menu", app.game ? app.game->kind : nullptr);
    if (app.slots_stale) app_refresh_slots(app);
    // Why no ROM set is ready is told right of the list; in a window too
    // narrow for that, by the help line of the first row instead.
    // A message about a refused set names it: the ROM Selection row may name
    // another (the set remembered), and the message must not read as its.
    const bool status_shown = !ready && app.status_message[0];
    const char* status_name = app.status_rom[0] ? path_basename(app.status_rom) : "";
    const int status_x = right_column(m), status_room = m.view.width - status_x - menu_u(m, 40);
    const bool status_in_column = status_shown && status_room >= menu_u(m, 200);
    // In a window too narrow for the column, the help line says both: a long
    // name there cut in its middle, so that the message keeps its room.
    char help_name[64], status_help[sizeof help_name + 2 + sizeof app.status_message];
    path_elide_middle(status_name, sizeof help_name - 1, help_name, sizeof help_name);
    std::snprintf(status_help, sizeof status_help, "%s%s%s", help_name, help_name[0] ? ": " : "", app.status_message);
    const char* start_help = ready ? "Power on the board and start from the beginning."
                             : (status_shown && !status_in_column) ? status_help
                                                                     : "Select a ROM set first.";
    bool ended = false;  // an item closed the menu or quit: draw nothing further

    if (running && menu_item(m, "Resume", nullptr, nullptr, "Return to the game in progress.")) {
        close_menu(app);
        ended = true;
    }
    if (!ended && menu_item_enabled(m, running ? "Start New Game" : "Start Game", nullptr, ready, nullptr,
                                    start_help)) {
        if (running) {
            dialog_open(m, CONFIRM_NEW_GAME, 0,
                        "Start a new game? Unsaved progress in the current game will be lost.");
        } else if (ready) {
            if (pages_actions().game_start) pages_actions().game_start(app);
            close_menu(app);
        }
        ended = true;
    }
    if (!ended && states) {
        const bool usable = app.slots[0].usable != 0;
        if (menu_item_enabled(m, "Continue", usable ? "Autosave" : "none", ready && usable, nullptr,
                              "Resume from the automatic save made when you last left a game.")) {
            if (running) {
                dialog_open(m, CONFIRM_LOAD_SLOT, 0, "Continue from the autosave? Unsaved progress will be lost.");
            } else if (slot_load(app.paths.states_dir, app.game, 0, &app.notify)) {
                if (pages_actions().resume_after_load) pages_actions().resume_after_load(app);
                close_menu(app);
            }
            ended = true;
        }
        if (!ended && menu_item_enabled(m, "Load State", nullptr, ready, nullptr, "Pick one of the save-state slots.")) {
            menu_push(m, PAGE_LOAD_STATE);
            app.slots_stale = true;
            ended = true;
        }
        if (!ended && running && menu_item(m, "Save State", nullptr, nullptr, "Save the current game to a slot.")) {
            menu_push(m, PAGE_SAVE_STATE);
            app.slots_stale = true;
            ended = true;
        }
    }
    static const page_link links[] = {
        {"Display Settings", "Scaling, filtering, CRT effects, colour and borders.", PAGE_DISPLAY},
        {"Audio Settings", "Volume, output device and latency.", PAGE_AUDIO},
        {"Controller Settings", "Keyboard and controller mappings for both players.", PAGE_CONTROLS},
        {"Gameplay Settings", "Cabinet DIP switches: difficulty, lives, coinage.", PAGE_GAMEPLAY},
        {"Gadgets", "On-screen panels: score, FPS, frame time, input display.", PAGE_GADGETS},
        {"Extras", "Rewind, input movies, screenshots and folders.", PAGE_EXTRAS},
        {"About", "Version, credits and licences.", PAGE_ABOUT},
    };
    if (!ended) {
        // The set in use; else the one remembered (a --rom refused, or the
        // remembered set itself no longer loading), which is not in use.
        const char* value = "not set";
        const char* help = "Choose the ROM archive to play.";
        char remembered[fe_path_max + 16], remembered_help[fe_path_max + 32];
        if (ready && app.rom_path[0]) {
            value = path_basename(app.rom_path);
            help = app.rom_path;
        } else if (app.rom_path[0]) {
            std::snprintf(remembered, sizeof remembered, "remembered: %s", path_basename(app.rom_path));
            std::snprintf(remembered_help, sizeof remembered_help, "Remembered, not loaded: %s", app.rom_path);
            value = remembered;
            help = remembered_help;
        }
        if (menu_item(m, "ROM Selection", value, nullptr, help)) {
            menu_push(m, PAGE_ROM_SELECTION);
            ended = true;
        }
    }
    if (!ended) ended = page_links(m, links);
    if (!ended && menu_item(m, "Exit", nullptr, nullptr, "Quit to the desktop.")) {
        if (running)
            page_ask_leaving(app, CONFIRM_EXIT, app.settings.autosave_exit != 0,
                             {"Exit the game? Progress will be autosaved.",
                              "Exit the game? Unsaved progress will be lost.", "Exit the game?"});
        else
            app.quit = true;
        ended = true;
    }
    if (ended || m.depth != depth) return;
    menu_page_end(m);
    draw_preview(app);
    if (status_in_column && m.view.renderer) {
        char line[sizeof app.status_message];
        text_elide_end("ROM not ready", menu_u(m, 26), status_room, line, sizeof line);
        draw_text(m.view.renderer, line, status_x, menu_u(m, 150), menu_u(m, 26), 0xFF78A0FF, align_left);
        // The set's name on a line of its own, a long one cut in its middle
        // (its end, the extension, stays); the message below it.
        int y0 = menu_u(m, 190);
        if (status_name[0]) {
            text_elide_middle(status_name, menu_u(m, 18), status_room, line, sizeof line);
            draw_text(m.view.renderer, line, status_x, y0, menu_u(m, 18), 0xFFF6F2F0, align_left);
            y0 += menu_u(m, 30);
        }
        // The message wraps in the column, down to the list's bottom.
        text_line lines[12];
        const int n = text_wrap(app.status_message, menu_u(m, 18), status_room, lines, 12);
        for (int i = 0; i < n; i++) {
            const int y = y0 + i * menu_u(m, 24);
            if (y + text_line_height(menu_u(m, 18)) > m.layout.list_bottom) break;
            std::memcpy(line, app.status_message + lines[i].start, lines[i].length);
            line[lines[i].length] = 0;
            draw_text(m.view.renderer, line, status_x, y, menu_u(m, 18), 0xFFD2C8C8, align_left);
        }
    }
    if (m.input.back && running) close_menu(app);
}
