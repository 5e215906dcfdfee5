// The game adapter: the one unit that knows both the frontend and the board.
// It owns the single w5_machine and implements every hook of vashmere_game by
// calling the machine's entry points or reading and writing its members.
#pragma once
#include <cstddef>
#include <cstdint>

class w5_machine;
struct state_changes_sink;

bool adapter_check_rom(const char* path, char* err, size_t err_size);
bool adapter_load_rom(const char* path, char* err, size_t err_size);
void adapter_unload();
void adapter_reset();
void adapter_set_dips(const uint16_t* words);
void adapter_set_inputs(uint32_t input_word);
// The board's output rate follows the ES5505's active voices, clock / (16 x (voices + 1)):
// from 29,761 Hz with 32 voices up to 952,380 Hz with one, which makes about 16,150
// pairs in a frame; the cap leaves room above that.
constexpr size_t adapter_max_sample_pairs = 16384;
int adapter_run_frame(int16_t* samples, int* frames, char* err, size_t err_size);
// The rate of the pairs the last adapter_run_frame delivered: the board's output rate,
// or, in a frame the rate changed in, the frame's pairs over its length.
double adapter_audio_frame_rate();
void adapter_get_frame_xrgb8888(uint32_t* pixels);
uint8_t* adapter_save_state(size_t* size);
bool adapter_save_state_pieces(void (*put)(void* context, const uint8_t* bytes, size_t size), void* context);
uint64_t adapter_save_state_changes(const state_changes_sink* sink, uint64_t since);
bool adapter_validate_state(const uint8_t* blob, size_t size, char* err, size_t err_size);
bool adapter_load_state(const uint8_t* blob, size_t size, char* err, size_t err_size);
uint32_t adapter_rom_fingerprint();
size_t adapter_nvram_get(uint8_t* buffer, size_t capacity);
bool adapter_nvram_set(const uint8_t* data, size_t size);
bool adapter_nvram_dirty();
bool adapter_format_score_p1(char* text, size_t size);

// The machine while one exists (null otherwise), and whether a ROM set is loaded.
w5_machine* adapter_machine();
bool adapter_is_loaded();
// The archive last loaded successfully ("" before any).
const char* adapter_rom_path();
