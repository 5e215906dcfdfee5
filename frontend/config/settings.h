// Every user setting, and the settings file that keeps them between runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/config/ini_store.h"
#include "frontend/config/input_binding.h"
#include "frontend/game/game_descriptor.h"

// An overlay panel's place: enabled, position 0-5 (top left, top right,
// bottom left, bottom right, top centre, bottom centre), size 0-2 (small,
// medium, large) and an offset.
struct gadget_config {
    int32_t enabled;
    int32_t position;
    int32_t size;
    int32_t offset_x;
    int32_t offset_y;
};

// The three built-in panels come first, then one per RAM watch.
enum { GADGET_FPS, GADGET_FRAME_TIME, GADGET_INPUT_DISPLAY, GADGET_FIRST_WATCH };
constexpr int fe_gadget_count = GADGET_FIRST_WATCH + fe_max_watches;

// The panels a game has: the built-in ones and one per RAM watch (at most 8).
int settings_gadget_count(const game_descriptor* game);

// Members named after their settings.ini keys; on/off values count any
// non-zero as on.
struct fe_settings {
    // [display]
    int32_t fullscreen;
    int32_t window_scale;  // 1-8
    int32_t scale_mode;    // 0 fit to screen, 1 integer
    int32_t aspect_mode;   // 0 the game's aspect, 1 square pixels
    int32_t filter;        // 0 nearest, 1 bilinear
    int32_t vsync;
    int32_t pacing;         // 0 exact game rate, 1 display sync
    int32_t scanlines;      // 0-100 %
    int32_t mask;           // 0 off, 1 aperture grille, 2 shadow mask, 3 slot mask
    int32_t mask_strength;  // 0-100 %
    int32_t brightness;     // 50-150 %
    int32_t gamma;          // 50-200, gamma x 100
    int32_t border;         // 0 black, 1 gradient wallpaper, 2 ambient glow
    int32_t rotation;       // quarter turns 0-3
    // [audio]
    int32_t volume;      // 0-100 %
    int32_t mute;
    int32_t latency_ms;  // 16-250
    char device[256];    // empty: the system default
    // [ui]
    int32_t accent;  // 0-5
    int32_t autosave_exit;
    int32_t autosave_menu;
    int32_t pause_on_focus_loss;
    int32_t rewind;
    int32_t rewind_mb;  // 16-512
    // [input]
    int32_t deadzone;    // 5-90 %
    int32_t menu_combo;  // 0-3
    int32_t p1_controller, p2_controller, p3_controller, p4_controller;  // negative: player - 1
    // [gameplay]
    uint16_t dsw[fe_max_dip_words];
    // [gadgets]
    gadget_config gadgets[fe_gadget_count];
};

// The controller list index setting of player 1-4 (p1_controller ...).
int32_t settings_player_controller(const fe_settings* s, int player);

// Everything the settings file holds, wherever it lives.
struct settings_context {
    fe_settings* settings;
    ini_store* store;
    const game_descriptor* game;
    input_binding* bindings;  // fe_binding_count records: game inputs, then hotkeys
    char* rom_path;           // [paths] rom
    size_t rom_path_size;
    char* browse_dir;         // [paths] browse_dir
    size_t browse_dir_size;
    int32_t* current_slot;    // [ui] slot, 1-10
    const char* file_path;    // settings.ini
};

// Zeroes the record and sets every default: the table's values, the DIP
// words from the game's settings, the panels, and fullscreen on a handheld
// (SteamDeck or STEAM_DECK set). Bindings are not touched.
void settings_defaults(fe_settings* s, const game_descriptor* game);

// Moves every value with a range to the nearer bound.
void settings_clamp(fe_settings* s);

// Takes every known value from the store (texts, integers, bindings, DIP
// words, panels), keeping the current one where an entry is missing or
// malformed, then clamps. Returns the number of malformed entries (a value
// with no number where one is wanted, a binding without its three numbers,
// a text longer than its field).
int settings_apply_store(const settings_context& c);

// The start-up read: loads the file into the store and applies it. False
// (everything left as it was) when the file was not read. The store's lost
// lines then include the malformed values. With `damage`, a file that lost
// lines is kept as "%s.bad" at once and the count and whether the copy was
// made are given back; where no copy can be made, the file is left as it is
// from then on (its unread lines would be lost to a rewrite).
//
// A file that exists but cannot be read, or is over the size limit, holds
// the user's settings all the same: the store is marked to leave it as it is
// (settings_write then writes nothing over it), the defaults stay, one log
// line says why, and `damage` gives the reason; one over the limit is also
// kept as "%s.bad" where it can be read.
struct settings_damage {
    int lost_lines;
    bool kept;           // a copy of the file as it was is beside it as "%s.bad"
    bool left_alone;     // the file exists but was not read: never written over in this run
    char reason[128];    // why it was not read: the system's reason, or its size
};
bool settings_load(const settings_context& c, settings_damage* damage = nullptr);

// Puts every setting into the store in the fixed order and writes the file;
// unknown entries stay. Logs "could not write settings to %s: %s" with the
// reason on failure, which also goes into `why` when given. The first write
// after a read that lost lines (ini_store::lost_lines) first keeps the file
// as it was as "%s.bad", replacing an older copy, and says so in the log;
// where that copy cannot be made it writes nothing and returns false.
// A file the start-up read left alone is not written (true: there is nothing
// new to say, the start said it).
bool settings_write(const settings_context& c, char* why = nullptr, size_t why_size = 0);
