// Input movies (FEMOVIE1, ".femv"): a save-state container of the first frame
// followed by the input word of every recorded frame.
//
// Layout (little-endian): 0 "FEMOVIE1" | 8 u32 L | 12 FESTATE1 container (L
// bytes) | 12 + L one u32 input word per frame, to the end of the file.
//
// At most one movie runs: starting either kind ends the other first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "frontend/game/game_descriptor.h"
#include "frontend/platform/notice.h"
#include "frontend/platform/paths.h"

constexpr char fe_movie_magic[8] = {'F', 'E', 'M', 'O', 'V', 'I', 'E', '1'};
constexpr size_t fe_movie_header_size = 12;
// "PLAY " and a whole file name (a folder listing keeps names of up to 511
// bytes): what shows it fits it to its room.
constexpr size_t movie_status_size = 520;
// Recorded words reach the file at least this often, so a crash loses at most
// about a second of a recording.
constexpr uint64_t movie_flush_interval_ms = 1000;

struct movie_state {
    FILE* record_file;              // an open recording, or null
    char record_path[fe_path_max];  // its path
    uint32_t unflushed;             // words written since the last flush
    uint64_t first_unflushed_ms;    // when the oldest of them was written
    uint8_t* play_buffer;           // the whole movie file while it plays, or null
    size_t play_size;
    size_t play_pos;                // offset of the next word
    char status[movie_status_size];  // "REC %s" / "PLAY %s", empty when idle
};

bool movie_recording(const movie_state* m);
bool movie_playing(const movie_state* m);

// Ends whatever runs: a recording is closed with the toast "Recording saved"
// (or "Recording stopped: cannot write %s" when its last words cannot be
// written), a playback is freed with the toast "Playback finished"; the status
// text is cleared.
void movie_stop(movie_state* m, const fe_notify* notify);

// The file name a recording started at local time `now` gets:
// "movie-%Y%m%d-%H%M%S.femv", or, when a file of that name already exists in
// the folder, the same name with "_02" .. "_99" before ".femv" (these sort
// after the plain name, so the newest movie stays the greatest name). False
// when every name is taken or the path does not fit.
bool movie_new_path(const char* movies_dir, time_t now, char* path, size_t path_size);

// Starts recording from the running game: ends any movie, builds a container
// (state_build with the last fetched picture and the frame count), creates the
// next free movie file for `now` and writes the head. Toasts "Recording inputs
// to %s", or "Cannot start recording" / "Cannot write %s" on failure.
bool movie_start_recording(movie_state* m, const char* movies_dir, const game_descriptor* game,
                           const uint32_t* picture, uint64_t frame_count, time_t now,
                           const fe_notify* notify);

// Appends one frame's word (the word sent to set_inputs) to the recording, at
// monotonic time now_ms. When a write or flush fails, the recording stops with
// the toast "Recording stopped: cannot write %s"; what reached the file stays
// a playable movie.
void movie_record_word(movie_state* m, uint32_t word, uint64_t now_ms, const fe_notify* notify);

// Flushes recorded words that have waited a second or more; the main loop
// calls it every pass, so words reach the file while the game is paused too.
void movie_poll(movie_state* m, uint64_t now_ms, const fe_notify* notify);

// The newest movie of the folder: among its files (not folders) whose text
// after the last "." is exactly "femv", the greatest name byte by byte. False
// when there is none; errno is then the system's reason when the folder
// could not be listed, else 0.
bool movie_find_latest(const char* movies_dir, char* path, size_t path_size);

// Checks a whole movie file and loads its first frame into the machine (the
// game's validate_state and load_state hooks). On success the movie takes the
// buffer (malloc'ed; freed when the playback ends) and plays from the first
// word; the status text becomes "PLAY %s" with the name. On failure the
// buffer is freed and the file (`name`, its path) is named with the reason:
// "Cannot play movie <path>: file is empty" / "not a movie file" / "file is
// truncated (N of M bytes)" as a toast (the reasons the save-state container
// gives the same faults); a container the checks or the
// machine refuse as the "Cannot play movie" error box ("<path> could not be
// played:" and the reason). Ends any movie first.
bool movie_play_buffer(movie_state* m, uint8_t* file, size_t size, const char* name,
                       const game_descriptor* game, const fe_notify* notify);

// Plays the newest movie of the folder (movie_find_latest, then
// movie_play_buffer). Toasts "No recorded movies yet" when there is none (or
// no movies folder), "Cannot play movie <folder>: <reason>" when the folder
// may not be listed, and "Cannot play movie <path>: <reason>" when the file
// cannot be read.
// On success the caller resumes the game (running, inputs cleared, audio
// emptied).
bool movie_play_latest(movie_state* m, const char* movies_dir, const game_descriptor* game,
                       const fe_notify* notify);

// The next recorded word of a playing movie. When fewer than 4 bytes remain,
// the playback ends (movie_stop, "Playback finished"; with 1 to 3 bytes left,
// a word the file was cut inside, "Playback finished: file is truncated
// (frame N's input is cut short)"), *word is 0 and the result false.
bool movie_next_word(movie_state* m, uint32_t* word, const fe_notify* notify);
