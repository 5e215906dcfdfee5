/*
 * Edits the game's DIP switches as bit fields inside the words of s.dsw. Each row finds the choice
 * matching the masked bits and writes back only those bits. Nothing here touches the running game;
 * a restart is offered through a dialog.
 */
#include <cstdio>

#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"
#include "frontend/ui/dialogs.h"

void page_gameplay(frontend_app& app) {
    menu_state& m = app.menu;
    fe_settings& s = app.settings;
    menu_page_begin(m, "Gameplay", "Cabinet DIP switches - applied when the game is next started or restarted");
    // No game, no switch table or 256 settings and more all give 0 rows.
    const int count = (app.game && app.game->dips && app.game->dip_setting_count < 256) ? int(app.game->dip_setting_count) : 0;
    for (int i = 0; i < count; ++i) {
        const dip_setting& d = app.game->dips[i];
        // Only the four words the settings hold can be edited.
        if (d.word < 0 || d.word >= fe_max_dip_words || d.choice_count <= 0 || !d.choices) continue;
        uint16_t& word = s.dsw[d.word];
        // Bits that match no choice show the first one.
        int cur = 0;
        for (int c = 0; c < d.choice_count; ++c)
            if (d.choices[c].value == (word & d.mask)) cur = c;
        int ch = 0;
        const int a = menu_item(m, d.name, d.choices[cur].label, &ch, nullptr);
        if (a || ch) {
            const int step = a ? 1 : ch;
            // Adding choice_count keeps a step left from going negative: with 4 choices, (0 - 1 +
            // 4) % 4 = 3.
            const int next = (cur + step + d.choice_count) % d.choice_count;
            // With word 0xF3, mask 0x0C and value 0x08 the result is 0xFB. The value is not masked
            // here, so it must lie within the mask.
            word = uint16_t((word & ~d.mask) | d.choices[next].value);
        }
    }
    if (menu_item(m, "Restore Defaults", nullptr, nullptr, nullptr)) {
        for (int i = 0; i < count; ++i) {
            const dip_setting& d = app.game->dips[i];
            if (d.word < 0 || d.word >= fe_max_dip_words) continue;
            s.dsw[d.word] = uint16_t((s.dsw[d.word] & ~d.mask) | (d.default_value & d.mask));
        }
    }
    if (app.running && menu_item(m, "Restart Now to Apply", nullptr, nullptr, nullptr))
        dialog_open(m, CONFIRM_RESTART, 0,
                    "Restart the game with the new switch settings? Unsaved progress will be lost.");
    menu_page_end(m);
    // Back counts only while this page is still on top.
    if (m.input.back && menu_top(m) == PAGE_GAMEPLAY) page_leave_writing(app);
}
