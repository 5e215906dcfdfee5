/*
 * Describes Vashmere to the frontend as constant data: a table of inputs, one score readout, an
 * about text and the descriptor that ties them to the adapter's functions. Calls reach the board
 * through the function pointers stored in the descriptor, so no game logic runs here. Each input
 * row carries a bit of its own, 0 to 26, so the state of all 27 fits the one 32-bit word that
 * adapter_set_inputs takes.
 */
#include "frontend/vashmere/vashmere_game.h"

#include "frontend/vashmere/game_adapter.h"

namespace {
// A mask with only bit n set; n must stay within 0 to 31, since a longer shift is undefined.
// bit(10) gives 0x400, the mask of P1 Start.
constexpr uint32_t bit(int n) { return 1u << n; }
}  // namespace

// Default keys are SDL scancodes; controller buttons SDL's numbering
// (0 A, 1 B, 2 X, 3 Y, 4 Back, 6 Start, 9/10 shoulders, 11-14 D-pad).
const game_input vashmere_inputs[27] = {
    {"p1_up", "P1 Up", 1, bit(0), 82, -1, 11, 0},
    {"p1_down", "P1 Down", 1, bit(1), 81, -1, 12, 0},
    {"p1_left", "P1 Left", 1, bit(2), 80, -1, 13, 0},
    {"p1_right", "P1 Right", 1, bit(3), 79, -1, 14, 0},
    {"p1_b1", "P1 Button 1 (bottom left)", 1, bit(4), 29, 13, 0, 0},
    {"p1_b2", "P1 Button 2 (bottom middle)", 1, bit(5), 27, 14, 1, 0},
    {"p1_b3", "P1 Button 3 (bottom right)", 1, bit(6), 6, 15, 10, 0},
    {"p1_b4", "P1 Button 4 (top left)", 1, bit(7), 4, 24, 2, 0},
    {"p1_b5", "P1 Button 5 (top middle)", 1, bit(8), 22, 12, 3, 0},
    {"p1_b6", "P1 Button 6 (top right)", 1, bit(9), 7, 18, 9, 0},
    {"p1_start", "P1 Start", 1, bit(10), 40, 30, 6, 0},
    {"p2_up", "P2 Up", 2, bit(11), 96, -1, 11, 0},
    {"p2_down", "P2 Down", 2, bit(12), 90, -1, 12, 0},
    {"p2_left", "P2 Left", 2, bit(13), 92, -1, 13, 0},
    {"p2_right", "P2 Right", 2, bit(14), 94, -1, 14, 0},
    {"p2_b1", "P2 Button 1 (bottom left)", 2, bit(15), 89, -1, 0, 0},
    {"p2_b2", "P2 Button 2 (bottom middle)", 2, bit(16), 98, -1, 1, 0},
    {"p2_b3", "P2 Button 3 (bottom right)", 2, bit(17), 99, -1, 10, 0},
    {"p2_b4", "P2 Button 4 (top left)", 2, bit(18), 95, -1, 2, 0},
    {"p2_b5", "P2 Button 5 (top middle)", 2, bit(19), 97, -1, 3, 0},
    {"p2_b6", "P2 Button 6 (top right)", 2, bit(20), 87, -1, 9, 0},
    {"p2_start", "P2 Start", 2, bit(21), 31, -1, 6, 0},
    {"coin1", "Coin 1", 1, bit(22), 34, -1, 4, 5},
    {"coin2", "Coin 2", 2, bit(23), 35, -1, 4, 5},
    {"service1", "Service Coin", 0, bit(24), 38, -1, -1, 5},
    {"test", "Service Mode (Test)", 0, bit(25), 59, -1, -1, 0},
    {"tilt", "Tilt", 0, bit(26), 23, -1, -1, 0},
};

namespace {
// The descriptor gives the length of this table as a literal 1, so a row added here also needs
// that number raised.
const ram_watch vashmere_watches[] = {
    {"score_p1", "Score (Player 1)", adapter_format_score_p1},
};

// The adjacent literals join into one string, so the line breaks are exactly the \n marks; a line
// without one runs on into the next.
const char vashmere_about[] =
    "Vashmere, a two-player arcade game by Ostrel, running its own program on an\n"
    "emulation of Ostrel's W5 arcade board.\n"
    "\n"
    "Main CPU: 68EC020 at 16 MHz. Video: playfields, text and pivot layers, zoomed\n"
    "sprites, per-line effects and alpha blending over an 8,192-colour palette.\n"
    "Sound: a 68000 sound CPU, ES5505 wavetable synthesiser, ES5510 signal\n"
    "processor, MC68681 DUART and MB87078 volume control.\n"
    "\n"
    "The frontend is written on SDL2. No game data comes with it: bring your own\n"
    "copy of the ROM set.\n"
    "\n"
    "The ROM set is read with libzip (BSD 3-clause licence, \u00A9 Dieter Baron and\n"
    "Thomas Klausner).";
}  // namespace

// The values are matched to the members by position alone, so an entry added or moved must follow
// the order in game_descriptor. Neighbours of the same type, such as 320 and 224, would swap
// without a compile error.
const game_descriptor vashmere_game = {
    "vashmere",
    "Vashmere",
    "native port",
    vashmere_about,
    "vashmere.zip",
    320,
    224,
    4.0 / 3.0,
    0,
    58.97,
    29761.0 - 3e-10,  // the users round to the nearest integer
    int32_t(adapter_max_sample_pairs),
    0,
    2,
    vashmere_inputs,
    27,
    nullptr,
    0,
    vashmere_watches,
    1,
    adapter_check_rom,
    adapter_load_rom,
    adapter_unload,
    adapter_reset,
    adapter_set_dips,
    adapter_set_inputs,
    adapter_run_frame,
    nullptr,
    adapter_get_frame_xrgb8888,
    adapter_save_state,
    adapter_validate_state,
    adapter_load_state,
    adapter_rom_fingerprint,
    "1.0.0",
    adapter_nvram_get,
    adapter_nvram_set,
    adapter_nvram_dirty,
    "vashmere",
    adapter_audio_frame_rate,
    adapter_save_state_pieces,
    adapter_save_state_changes,
};
