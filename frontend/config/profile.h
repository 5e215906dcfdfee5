// Game profiles: an optional JSON file that adjusts what the frontend shows
// and offers for a game (titles, ROM archive name, aspect, rotation, which
// optional features to offer) without touching the adapter.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/game/game_descriptor.h"

enum profile_feature {
    FEATURE_SAVE_STATES, FEATURE_REWIND, FEATURE_NVRAM, FEATURE_INPUT_MOVIES,
    FEATURE_GADGETS, FEATURE_INPUT_DISPLAY, FEATURE_SCREENSHOTS, FEATURE_WIDESCREEN,
    FEATURE_COUNT
};

// The feature's key in a profile ("save_states", ...), "?" for any other index.
const char* feature_name(int index);

struct game_profile {
    int32_t loaded;  // 1 once a file was parsed and validated
    char path[512];
    char id[32];
    char title[96];
    char subtitle[128];
    char manufacturer[96];
    char year[16];
    char rom_hint[64];
    double aspect;          // 0 when absent
    int32_t rotation;       // degrees; -1 when absent
    int32_t players;        // 0 when absent
    int32_t integer_scale;  // 1 true, 0 false, -1 null or absent
    int32_t features[FEATURE_COUNT];  // 1 true, 0 false, -1 null or absent
    char error[256];        // why the profile was rejected
};

// Parses profile text. False with the reason in profile->error ("line %d: ..."
// for a syntax error).
bool profile_parse(game_profile* profile, const char* text, size_t length);

// Reads a file whole and parses it; on success the path is stored. An
// unreadable file zeroes the record and gives "cannot read %s".
bool profile_read_file(game_profile* profile, const char* path);

// Where profiles are looked for.
struct profile_places {
    const char* cli_path;  // --profile, or null
    const char* data_dir;  // the data folder
    const char* exe_dir;   // the executable's folder ending in "/", or null when unknown
};

// The first existing profile file for the game: the --profile path, then
// "profiles" in the data folder, then "profiles" beside the executable, then
// "../share/<id>/profiles" from the executable's folder. False when none exists.
bool profile_find(const profile_places& places, const game_descriptor* game, char* out,
                  size_t out_size);

// Applies a loaded profile to the frontend's copy of the descriptor, logging
// what it ignores. A profile naming another game is dropped (the record is
// zeroed) and false is returned.
bool profile_apply(game_profile* profile, game_descriptor* game);

// Resolves the eight features against what the descriptor's hooks support,
// logs each one, and writes the one-line summary for the About page.
void profile_resolve_features(const game_profile* profile, const game_descriptor* game,
                              int32_t features[FEATURE_COUNT], char* summary, size_t summary_size);

// The whole start-up step: find, read, apply, resolve and log. The profile
// record ends zeroed when no usable profile exists.
void profile_load(const profile_places& places, game_descriptor* game, game_profile* profile,
                  int32_t features[FEATURE_COUNT], char* summary, size_t summary_size);
