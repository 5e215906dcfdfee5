// The frontend's one state record: what the session's operations, the pages
// and the program (start-up, main loop, composition) share. Nothing below
// session/ sees it: every lower part takes the narrow records it needs. It is
// created zeroed (value-initialised) when the program starts.
#pragma once
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/config/ini_store.h"
#include "frontend/config/input_binding.h"
#include "frontend/config/profile.h"
#include "frontend/config/settings.h"
#include "frontend/game/game_descriptor.h"
#include "frontend/input/controllers.h"
#include "frontend/input/input_word.h"
#include "frontend/media/audio_output.h"
#include "frontend/media/picture_output.h"
#include "frontend/media/present_probe.h"
#include "frontend/platform/notice.h"
#include "frontend/platform/paths.h"
#include "frontend/state/input_movie.h"
#include "frontend/state/rewind_ring.h"
#include "frontend/state/state_slots.h"
#include "frontend/ui/menu.h"

struct dir_entry;

// The seven places of the data folder.
struct fe_paths {
    char data_dir[fe_path_max];
    char settings_file[fe_path_max];  // settings.ini
    char states_dir[fe_path_max];
    char nvram_dir[fe_path_max];
    char screenshots_dir[fe_path_max];
    char movies_dir[fe_path_max];
    char log_file[fe_path_max];  // frontend.log
};

struct frontend_app {
    // The game: a copy of the descriptor a profile may adjust; game points at it.
    game_descriptor game_copy;
    const game_descriptor* game;

    // SDL objects. The game, scanline and mask textures live in the picture output.
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* glow_texture;  // the ambient-glow background, made on first use

    fe_paths paths;
    char base_path[fe_path_max];  // the executable's folder ending in "/", or empty

    ini_store store;
    fe_settings settings;
    input_binding bindings[fe_binding_count];  // game inputs, then hotkeys

    game_profile profile;
    int32_t features[FEATURE_COUNT];
    char feature_summary[256];
    char rom_path[fe_path_max];
    // While the loaded set stands in for a --rom that was not found, settings
    // keep the path remembered before ([paths] rom): a mistyped command line
    // must not replace it.
    bool rom_stand_in;
    char remembered_rom[fe_path_max];
    char browse_dir[fe_path_max];  // [paths] browse_dir
    char status_message[512];
    // The archive the status message is about (a set that was refused), named
    // with it; empty when it is about none ("No ROM selected.").
    char status_rom[fe_path_max];

    // Flags.
    bool rom_ready;
    bool running;
    bool paused;
    bool menu_open;
    bool quit;

    // Picture (frame_xrgb, frame_rgb555, frame_argb, gamma_dirty, the game
    // texture) and sound.
    picture_output picture;
    std::vector<int16_t> audio_buffer;  // 2 x max_audio_frames + 16 samples
    audio_output audio;

    // Timing (performance counter).
    uint64_t counter_frequency;
    uint64_t last_pass_time;
    double pacing_accumulator;  // milliseconds
    double game_frame_ms;       // smoothed duration of run_frame
    double frame_period_ms;     // 1000 / fps
    uint32_t second_game_frames;  // game frames since second_start, for game_fps
    uint64_t second_start;
    uint64_t present_count;  // output frames presented so far
    double game_fps;
    double profile_loop_ms_sum;
    double profile_present_ms_sum;
    int32_t profile_passes;
    uint64_t last_present_start;
    uint64_t last_present_end;
    present_probe present_pacing;  // whether presenting waits for the display
    bool output_unseen;            // the video driver shows nothing (offscreen): a present waits for nothing

    uint64_t frame_count;
    int32_t frames_limit;
    uint64_t loop_passes;  // main-loop passes, counted toward frames_limit while no game runs
    char exit_screenshot_path[fe_path_max];

    // Input.
    controller_list controllers;
    input_devices devices;  // snapshot of the keyboard and controllers
    uint32_t last_input_word;
    input_state input;
    int32_t stick_last_dir;  // 0 none, 1 up, 2 down, 3 left, 4 right
    uint64_t stick_next_repeat;

    // Slots, rewind, movies, menus.
    int32_t current_slot;  // 1-10
    bool slots_stale;
    slot_info slots[slot_count];
    rewind_ring rewind;
    bool rewinding;
    bool rewind_key_was_down;  // the rewind hotkey in the last game pass, for the hint on a new press
    movie_state movie;
    menu_state menu;
    fe_notify notify;  // the notice sink of the parts below the menus: the menu's toast and error box

    // The ROM browser's listing (its folder is browse_dir).
    dir_entry* browser_entries;
    int32_t browser_count;

    // NVRAM file bookkeeping: the image differs from the file, or no file exists yet.
    bool nvram_dirty;
    // Why the NVRAM file could not be written (the system's reason), while its
    // writes fail, or since its load found what writes cannot replace (a
    // folder, a pipe); empty once a write works. Said on screen once, when it
    // begins.
    char nvram_failure[96];
    // The set's NVRAM file could not be used and could not be set aside:
    // it is not written over in this run (nvram_failure says why).
    bool nvram_held;
    // Why the last save of the loaded set failed (the system's reason), until
    // one works: the questions of leaving the game then promise no autosave.
    char save_failure[96];
    // The autosave of the game ended by quitting could not be written.
    bool exit_autosave_failed;

    // The gadget the placement page edits.
    int32_t gadget_slot;

    // Called with the composed output right before it is presented (null in
    // the program; tests read the pixels there).
    void (*present_hook)(frontend_app& app, void* user);
    void* present_hook_user;
    // Called after every poll of the keyboard and controllers (null in the
    // program; tests hold keys there).
    void (*input_hook)(frontend_app& app, input_devices* devices, void* user);
    void* input_hook_user;
};
