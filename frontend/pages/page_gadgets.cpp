// The gadget list and the placement page of one gadget.
#include <cstdio>

#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"

// Lists the on-screen gadgets and edits the switch, place, size and offsets of a chosen one. The
// list page stores the chosen slot in app.gadget_slot before it pushes the placement page, which
// reads it back from there. Both pages write directly into app.settings.gadgets, and Back leaves
// through page_leave_writing. These name tables are indexed by the stored position and size,
// wrapped into range first.
static const char* const position_names[6] = {"Top left",   "Top right",  "Bottom left",
                                              "Bottom right", "Top centre", "Bottom centre"};
static const char* const size_names[3] = {"Small", "Medium", "Large"};

static int gadget_slots(const frontend_app& app) { return settings_gadget_count(app.game); }

// Slots from GADGET_FIRST_WATCH on stand for the game's watches: GADGET_FIRST_WATCH + 2 is
// watches[2]. That branch needs a loaded game and a slot below gadget_slots; a null label becomes
// an empty string.
static const char* gadget_label(const frontend_app& app, int slot) {
    switch (slot) {
    case GADGET_FPS: return "FPS";
    case GADGET_FRAME_TIME: return "Frame Time";
    case GADGET_INPUT_DISPLAY: return "Input Display";
    default: {
        const char* l = app.game->watches[slot - GADGET_FIRST_WATCH].label;
        return l ? l : "";
    }
    }
}

// The remainder of a negative number is negative in C++, so n is added before a second remainder:
// wrap(-1, 6) is (-1 + 6) % 6 = 5. n must be above 0.
static int wrap(int v, int n) { return ((v % n) + n) % n; }
static int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void page_gadgets(frontend_app& app) {
    menu_state& m = app.menu;
    menu_page_begin(m, "Gadgets", "Enter: position and size");
    for (int i = 0; i < gadget_slots(app); i++) {
        gadget_config& g = app.settings.gadgets[i];
        char value[64];
        if (g.enabled) std::snprintf(value, sizeof value, "%s%s%s", "On", "  -  ", position_names[wrap(g.position, 6)]);
        else std::snprintf(value, sizeof value, "Off");
        const char* help = i == GADGET_INPUT_DISPLAY ? "Shows the inputs sent to the board each frame."
                           : i >= GADGET_FIRST_WATCH ? "Read from the game's verified RAM layout."
                                                     : nullptr;
        int change = 0;
        // Enter opens the placement page and takes precedence; left or right flips the gadget on
        // or off, in either direction.
        if (menu_item(m, gadget_label(app, i), value, &change, help)) {
            app.gadget_slot = i;
            menu_push(m, PAGE_GADGET_PLACEMENT);
        } else if (change) {
            g.enabled = !g.enabled;
        }
    }
    menu_page_end(m);
    if (m.input.back) page_leave_writing(app);
}

void page_gadget_placement(frontend_app& app) {
    menu_state& m = app.menu;
    // The stored slot may lie past the current list: with 3 slots, a stored 5 becomes 2.
    int slot = clamp(app.gadget_slot, 0, gadget_slots(app) - 1);
    gadget_config& g = app.settings.gadgets[slot];
    menu_page_begin(m, gadget_label(app, slot), nullptr);
    int change = 0;
    if (menu_item(m, "Enabled", g.enabled ? "On" : "Off", &change, nullptr) || change) g.enabled = !g.enabled;
    change = 0;
    // Enter counts as one step to the right. change is cleared before each row, so that this 1 is
    // not carried into the next.
    if (menu_item(m, "Position", position_names[wrap(g.position, 6)], &change, nullptr)) change = 1;
    // Wraps both ways: from "Bottom centre" (5) a step right gives 0, and from 0 a step left gives
    // 5.
    if (change) g.position = wrap(g.position + change, 6);
    change = 0;
    if (menu_item(m, "Size", size_names[wrap(g.size, 3)], &change, nullptr)) change = 1;
    if (change) g.size = wrap(g.size + change, 3);
    char text[16];
    change = 0;
    std::snprintf(text, sizeof text, "%+d", g.offset_x);
    if (menu_item(m, "Offset X", text, &change, "Fine horizontal adjustment in UI pixels.")) change = 1;
    // Moves by 8 and stops at the limit instead of wrapping: 400 + 8 is held at 400.
    if (change) g.offset_x = clamp(g.offset_x + 8 * change, -400, 400);
    change = 0;
    std::snprintf(text, sizeof text, "%+d", g.offset_y);
    if (menu_item(m, "Offset Y", text, &change, nullptr)) change = 1;
    // 300 is not a multiple of 8, so 296 + 8 = 304 is cut to 300, and the next step back gives
    // 292.
    if (change) g.offset_y = clamp(g.offset_y + 8 * change, -300, 300);
    menu_page_end(m);
    if (m.input.back) page_leave_writing(app);
}
