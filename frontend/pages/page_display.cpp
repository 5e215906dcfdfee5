/*
 * Edits the picture and window settings and shows their effect on the running game beside the
 * list. Each row is drawn with the current value, then the input on it changes the setting in
 * place. Settings that the preview is handed at draw time need nothing more, while window, filter,
 * VSync, brightness and gamma changes also call a helper or raise a flag. The preview is drawn
 * after the rows, so it already uses the values changed in the same pass.
 */
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "frontend/media/picture_output.h"
#include "frontend/pages/page_values.h"
#include "frontend/pages/pages.h"
#include "frontend/session/app_window.h"

namespace {

const char* const scale_labels[] = {"Fit to screen", "Integer"};
const char* const aspect_labels[] = {"Original 4:3", "Square pixels"};
const char* const filter_labels[] = {"Nearest (sharp)", "Bilinear (smooth)"};
const char* const pacing_labels[] = {"Exact game rate", "Display sync"};
const char* const rotation_labels[] = {"0", "90", "180", "270"};
// Same order as rotation_labels, so that one index serves both; this set marks the game's own
// orientation.
const char* const rotation_native_labels[] = {"0 (original)", "90 (original)", "180 (original)", "270 (original)"};
const char* const mask_labels[] = {"Off", "Aperture grille", "Shadow mask", "Slot mask"};
const char* const border_labels[] = {"Black", "Gradient wallpaper", "Ambient glow"};

// An out-of-range value falls back to the first label: label_of(mask_labels, 4, 7) gives "Off". n
// must not exceed the length of the array passed.
const char* label_of(const char* const* labels, int n, int v) { return labels[(v >= 0 && v < n) ? v : 0]; }

// Without a game texture there is nothing to apply the filter to; the choice still stands in the
// settings.
void apply_filter(frontend_app& app) {
    if (app.picture.game_texture) picture_apply_filter(app.picture, app.settings.filter);
}
void apply_vsync(frontend_app& app) { app_set_vsync(app); }

}  // namespace

void page_display(frontend_app& app) {
    menu_state& m = app.menu;
    fe_settings& s = app.settings;
    menu_page_begin(m, "Display", nullptr);
    char v[64];
    int ch = 0, a = 0;

    a = menu_item(m, "Mode", s.fullscreen ? "Fullscreen" : "Windowed", &ch, "Borderless fullscreen or a window.");
    // The window follows only when the toggle reports a change, so it is not set up again on each
    // pass.
    if (page_toggle(s.fullscreen, a, ch)) app_apply_window(app);

    std::snprintf(v, sizeof v, "%dx", s.window_scale);
    // The scale concerns a window, so the row is disabled in fullscreen.
    a = menu_item_enabled(m, "Window Size", v, !s.fullscreen, &ch,
                          "Initial window size as a multiple of the native height.");
    if (page_number(s.window_scale, 1, 1, 8, a, ch)) app_apply_window(app);

    a = menu_item(m, "Scaling", label_of(scale_labels, 2, s.scale_mode), &ch,
                  "Integer keeps every source line the same height (pixel-perfect).");
    page_toggle(s.scale_mode, a, ch);

    a = menu_item(m, "Aspect Ratio", label_of(aspect_labels, 2, s.aspect_mode), &ch,
                  "4:3 matches the original arcade monitor.");
    page_toggle(s.aspect_mode, a, ch);

    a = menu_item(m, "Filtering", label_of(filter_labels, 2, s.filter), &ch, nullptr);
    if (page_toggle(s.filter, a, ch)) apply_filter(app);

    a = menu_item(m, "VSync", page_on_off(s.vsync), &ch, "Synchronise presentation with the display refresh.");
    if (page_toggle(s.vsync, a, ch)) apply_vsync(app);

    a = menu_item(m, "Frame Pacing", label_of(pacing_labels, 2, s.pacing), &ch,
                  "Exact keeps the game's own frame rate; Display sync locks one game frame per refresh when the "
                  "display is 59-61 Hz.");
    page_toggle(s.pacing, a, ch);

    // Rotation counts quarter turns: a game with rotation 3 shows "270 (original)" when the
    // setting is 3, and plain "0" when it is 0. The stored value is limited to 0 to 3 first, as it
    // indexes the label arrays.
    const int native = app.game ? app.game->rotation : 0;
    const int rot = (s.rotation >= 0 && s.rotation < 4) ? s.rotation : 0;
    a = menu_item(m, "Rotation", rot == native ? rotation_native_labels[rot] : rotation_labels[rot], &ch,
                  "Rotate the picture for rotated or vertical monitors.");
    page_cycle(s.rotation, 4, a, ch);

    std::snprintf(v, sizeof v, "%d%%", s.scanlines);
    a = menu_item(m, "Scanlines", v, &ch, "Darkens every other line of the scaled picture.");
    page_number(s.scanlines, 10, 0, 100, a, ch);

    a = menu_item(m, "Phosphor Mask", label_of(mask_labels, 4, s.mask), &ch, "Simulated CRT phosphor pattern.");
    page_cycle(s.mask, 4, a, ch);

    std::snprintf(v, sizeof v, "%d%%", s.mask_strength);
    a = menu_item_enabled(m, "Mask Strength", v, s.mask != 0, &ch, nullptr);
    page_number(s.mask_strength, 10, 0, 100, a, ch);

    std::snprintf(v, sizeof v, "%d%%", s.brightness);
    a = menu_item(m, "Brightness", v, &ch, nullptr);
    // Brightness and gamma raise the same flag, since a change to either calls for the picture's
    // correction to be brought up to date.
    if (page_number(s.brightness, 5, 50, 150, a, ch)) app.picture.gamma_dirty = true;

    // Gamma is held in hundredths: 50 to 200 stands for 0.50 to 2.00, and a step of 5 is 0.05.
    std::snprintf(v, sizeof v, "%.2f", s.gamma / 100.0);
    a = menu_item(m, "Gamma", v, &ch, nullptr);
    if (page_number(s.gamma, 5, 50, 200, a, ch)) app.picture.gamma_dirty = true;

    a = menu_item(m, "Background", label_of(border_labels, 3, s.border), &ch,
                  "What fills the space around the picture.");
    page_cycle(s.border, 3, a, ch);

    a = menu_item(m, "Menu Accent", accent_name(s.accent), &ch, nullptr);
    page_cycle(s.accent, 6, a, ch);

    if (menu_item(m, "Restore Defaults", nullptr, nullptr, "Reset display settings only.")) {
        // The defaults go into a scratch copy, because settings_defaults fills a whole fe_settings
        // and the controls, audio and other settings must survive. Only the fields copied below
        // are restored; a field left out keeps its value.
        fe_settings d;
        settings_defaults(&d, app.game);
        s.fullscreen = d.fullscreen;
        s.window_scale = d.window_scale;
        s.scale_mode = d.scale_mode;
        s.aspect_mode = d.aspect_mode;
        s.filter = d.filter;
        s.vsync = d.vsync;
        s.pacing = d.pacing;
        s.scanlines = d.scanlines;
        s.mask = d.mask;
        s.mask_strength = d.mask_strength;
        s.brightness = d.brightness;
        s.gamma = d.gamma;
        s.border = d.border;
        s.rotation = d.rotation;
        // The assignments above bypass the rows, so the follow-up work that the rows trigger on a
        // change has to be done here for all of them.
        app.picture.gamma_dirty = true;
        apply_filter(app);
        apply_vsync(app);
        app_apply_window(app);
        toast_show(m.toast, "Display settings restored");
    }
    menu_page_end(m);

    // A live preview, so every change shows at once, effects included.
    const int W = m.view.width, H = m.view.height;
    // Right of the list and its scroll bar, however wide the list is.
    const int x = std::max(W * 52 / 100, m.layout.list_x + m.layout.list_width + menu_u(m, 24)), y = menu_u(m, 150);
    // What is left after the margins. If menu_u returned its argument and the list ended early, a
    // 1280 by 720 view would give x = 665, pw = 1280 - 665 - 48 = 567 and ph = 720 - 150 - 120 =
    // 450.
    const int pw = W - x - menu_u(m, 48), ph = H - menu_u(m, 150) - menu_u(m, 120);
    // Skipped when no game runs or the space is too small. The size test also keeps a zero or
    // negative width or height out of the viewport.
    if (app.running && app.game && app.renderer && pw > menu_u(m, 200) && ph > 0) {
        SDL_Rect vp = {x, y, pw, ph};
        // The viewport moves the origin to the preview's corner and clips to it, so picture_draw
        // can work as if pw by ph were the whole output. It must be reset to null afterwards, or
        // later drawing would be shifted and clipped too.
        SDL_RenderSetViewport(app.renderer, &vp);
        picture_draw(app.picture, *app.game, s, pw, ph, false);
        SDL_RenderSetViewport(app.renderer, nullptr);
    }
    if (m.input.back) page_leave_writing(app);
}
