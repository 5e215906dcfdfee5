// The read-only record through which the frontend reaches a game: identity,
// picture and timing, the tables of inputs, DIP settings and RAM watches, and
// the hooks that run the machine. A null hook means the feature is absent.
#pragma once
#include <cstddef>
#include <cstdint>

struct game_input {
    const char* id;     // also its key in the [input] section of settings.ini
    const char* label;  // shown on the Controls page
    int32_t player;     // 0 any controller, 1 or 2 that player's controller
    uint32_t mask;      // the input_word bit set while the input is active
    int32_t key;        // default SDL scancodes, -1 none
    int32_t alt_key;
    int32_t pad_button;    // SDL controller button 0-20, 100 + 2 x axis (+1 positive), -1 none
    int32_t pulse_frames;  // 0 a level input; n > 0 held for n frames from the press
};

struct dip_choice {
    const char* label;
    uint16_t value;
};

struct dip_setting {
    const char* name;
    const dip_choice* choices;
    int32_t choice_count;
    int32_t word;  // index of the DIP word it lives in, 0-3
    uint16_t mask;
    uint16_t default_value;
};

struct ram_watch {
    const char* id;     // its key in the [gadgets] section
    const char* label;  // shown on the Gadgets page
    // Writes the value as text; false when there is nothing to show.
    bool (*format)(char* text, size_t size);
};

// Where save_state_changes hands the machine state: `put` takes it as a run of
// pieces in order (each valid only during its call), as save_state_pieces gives
// it, and `put_marked` those of its large arrays whose writes the game marks, with
// one mark per `block` bytes from the piece's start (the last block may be short).
// A zero mark says the block holds the bytes at the same place of the state saved
// by the call whose epoch was asked for; marks is null when they say nothing.
struct state_changes_sink {
    void (*put)(void* context, const uint8_t* bytes, size_t size);
    void (*put_marked)(void* context, const uint8_t* bytes, size_t size, const uint8_t* marks, size_t block);
    void* context;
};

struct game_descriptor {
    const char* id;           // prefix of per-game files, save-state game id, profile fallback
    const char* title;        // window title, per-user folder name
    const char* kind;         // one line under the title
    const char* about;        // credits paragraph of the About page
    const char* rom_archive;  // expected ROM archive file name
    int32_t width, height;    // native picture size
    double aspect;            // display aspect ratio
    int32_t rotation;         // native rotation in quarter turns
    double fps;
    double audio_rate;         // usual rate of the stereo frames run_frame delivers
    int32_t max_audio_frames;  // most stereo frames one run_frame delivers, at the highest rate
    int32_t dip_count;         // 16-bit DIP words, at most 4
    int32_t players;
    const game_input* inputs;
    uint64_t input_count;  // at most 40
    const dip_setting* dips;
    uint64_t dip_setting_count;
    const ram_watch* watches;
    uint64_t watch_count;  // at most 8

    bool (*check_rom)(const char* path, char* err, size_t err_size);
    bool (*load_rom)(const char* path, char* err, size_t err_size);
    void (*unload)();
    void (*reset)();
    void (*set_dips)(const uint16_t* words);
    void (*set_inputs)(uint32_t input_word);
    // Runs one frame; writes 2 x n interleaved stereo samples and n to *frames.
    // Non-zero when the game stopped, with the reason in err.
    int (*run_frame)(int16_t* samples, int* frames, char* err, size_t err_size);
    void (*get_frame_rgb555)(uint16_t* pixels);    // width x height
    void (*get_frame_xrgb8888)(uint32_t* pixels);  // width x height
    // A malloc'ed machine-state blob (free with free()), or null.
    uint8_t* (*save_state)(size_t* size);
    bool (*validate_state)(const uint8_t* blob, size_t size, char* err, size_t err_size);
    bool (*load_state)(const uint8_t* blob, size_t size, char* err, size_t err_size);
    uint32_t (*rom_fingerprint)();
    const char* version;  // written into every save-state header
    size_t (*nvram_get)(uint8_t* buffer, size_t capacity);
    bool (*nvram_set)(const uint8_t* data, size_t size);
    bool (*nvram_dirty)();
    const char* profile_id;  // profile file "%s.json"; null means id
    // The rate of the stereo frames the last run_frame delivered, for a game whose
    // sound hardware changes its rate as it runs; null means always audio_rate.
    double (*audio_frame_rate)();
    // The blob of save_state handed to `put` as a run of pieces in order (each
    // valid only during its call) instead of one copy: for rewind, which only
    // compares it with the snapshot before. False when no state could be made;
    // null where the game has no such path (save_state serves then).
    bool (*save_state_pieces)(void (*put)(void* context, const uint8_t* bytes, size_t size), void* context);
    // save_state_pieces with the marks of what changed: `since` is the epoch an
    // earlier call returned (0 none), for a consumer that still holds exactly the
    // state of that call. Returns this state's epoch, which no other call of the
    // process returns, or 0 when no state could be made. Null where the game marks
    // nothing (save_state_pieces serves then).
    uint64_t (*save_state_changes)(const state_changes_sink* sink, uint64_t since);
};

// Limits of the frontend's fixed tables.
constexpr int fe_max_inputs = 40;
constexpr int fe_max_watches = 8;
constexpr int fe_max_dip_words = 4;
