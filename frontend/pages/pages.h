// The menu pages: the game pages (main, pause, save and load state, extras,
// about, ROM selection), the settings pages (display, audio, controls, player
// controllers, hotkeys, gameplay), the gadget pages and the prompt of a
// binding capture. Each draws its rows through the menu framework and acts on
// this frame's navigation input.
#pragma once
#include "frontend/session/frontend_app.h"

// Draws the page on top of the menu stack and handles its input, the
// confirmation dialog, the error box and the capture prompt included.
void pages_draw(frontend_app& app);

void page_main(frontend_app& app);
void page_pause(frontend_app& app);
void page_states(frontend_app& app, int save);
void page_extras(frontend_app& app);
void page_about(frontend_app& app);
void page_rom_selection(frontend_app& app);
// Back to the browser's first view (ZIP archives, not the drives).
void page_rom_browser_reset();
// "Quick Menu" ... "Reset Game" in hotkey order.
const char* page_hotkey_label(int hotkey);
void page_display(frontend_app& app);
void page_audio(frontend_app& app);
void page_controls(frontend_app& app);
void page_player_controllers(frontend_app& app);
void page_hotkeys(frontend_app& app);
void page_gameplay(frontend_app& app);
// The gadget list and the placement page of the remembered gadget.
void page_gadgets(frontend_app& app);
void page_gadget_placement(frontend_app& app);
// The prompt of a binding capture, with its five-second countdown (the page
// pops itself when it runs out).
void page_capture(frontend_app& app);

// "On" / "Off".
const char* page_on_off(int v);
// The label of a game input's or hotkey's three bindings:
// "key / alternate   |   controller", "-" for an unset key, "?" for a key SDL cannot name.
void page_binding_text(const input_binding& b, char* out, size_t size);
// A file name counts as a ZIP archive: longer than three characters, ending in ".zip" in any case.
bool page_is_archive_name(const char* name);
