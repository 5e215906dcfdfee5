#include "frontend/vashmere/game_adapter.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "board/rom_set.h"
#include "board/w5_machine.h"
#include "frontend/game/game_descriptor.h"
#include "frontend/vashmere/adapter_convert.h"
#include "frontend/vashmere/rom_check_message.h"

namespace {

// The adapter's process-wide state: the one machine it owns, whether it has
// loaded a ROM set and been started, and the archive last loaded.
w5_machine* adapter_board = nullptr;
bool adapter_loaded = false;
std::string adapter_rom_path_text;

double adapter_last_rate = 0;

void copy_message(char* err, size_t err_size, const char* text) {
    if (err && err_size > 0) std::snprintf(err, err_size, "%s", text);
}

void destroy_machine() {
    delete adapter_board;
    adapter_board = nullptr;
    adapter_loaded = false;
    adapter_last_rate = 0;
}

// A machine still owned when the process ends is destroyed then. Registered
// with the first machine, so it runs before the statics that machine uses go.
void register_exit_action() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(destroy_machine);
    }
}

}  // namespace

w5_machine* adapter_machine() { return adapter_board; }
bool adapter_is_loaded() { return adapter_loaded; }
const char* adapter_rom_path() { return adapter_rom_path_text.c_str(); }

bool adapter_check_rom(const char* path, char* err, size_t err_size) {
    std::string message;
    if (rom_set_check(path ? path : "", message)) return true;
    rom_check_message_copy(message, err, err_size);
    return false;
}

bool adapter_load_rom(const char* path, char* err, size_t err_size) {
    if (adapter_loaded) destroy_machine();
    register_exit_action();
    w5_machine* fresh = new (std::nothrow) w5_machine();
    if (!fresh) {
        copy_message(err, err_size, "Not enough memory for the machine.");
        return false;
    }
    delete adapter_board;  // a machine left over from a failed load
    adapter_board = fresh;
    std::string message;
    if (!fresh->load_roms(path ? path : "", message)) {
        rom_check_message_copy(message, err, err_size);
        destroy_machine();
        return false;
    }
    adapter_rom_path_text = path ? path : "";
    fresh->start();
    predecode_reset(fresh->maincpu.predecode_hook);
    adapter_loaded = true;
    return true;
}

void adapter_unload() { destroy_machine(); }

void adapter_reset() {
    if (!adapter_loaded) return;
    // Power-on again with the game's settings and records kept.
    std::array<uint16_t, serial_eeprom::words> kept = adapter_board->eeprom.data;
    adapter_board->start();
    adapter_board->eeprom.data = kept;
    predecode_reset(adapter_board->maincpu.predecode_hook);
}

void adapter_set_dips(const uint16_t*) {}  // the board has no DIP switches

void adapter_set_inputs(uint32_t input_word) {
    if (!adapter_loaded) return;
    adapter_board->input_word = apply_coin_lockout(input_word, adapter_board->coin_lockout[0],
                                                   adapter_board->coin_lockout[1]);
}

int adapter_run_frame(int16_t* samples, int* frames, char*, size_t) {
    if (frames) *frames = 0;
    if (!adapter_loaded) return 0;
    const uint32_t rate_before = adapter_board->output_clock.rate;
    adapter_board->run_frame();
    const std::vector<float>& s = adapter_board->samples;
    const size_t pairs = s.size() / 2;
    size_t n = samples ? convert_samples(s.data(), pairs, samples, adapter_max_sample_pairs) : 0;
    if (frames) *frames = int(n);
    const uint32_t rate = adapter_board->output_clock.rate;
    adapter_last_rate = double(rate);
    // A rate change takes effect inside a frame, so its pairs come at two rates: the
    // frame's own average keeps the sound's length (and so its place) right.
    const int64_t period = adapter_board->frame_period;
    if (rate != rate_before && period > 0 && pairs > 0)
        adapter_last_rate = double(pairs) * double(mv::attoseconds_per_second) / double(period);
    return 0;
}

double adapter_audio_frame_rate() {
    if (adapter_last_rate > 0) return adapter_last_rate;
    return adapter_board ? double(adapter_board->output_clock.rate) : double(w5_machine::output_rate);
}

void adapter_get_frame_xrgb8888(uint32_t* pixels) {
    if (!pixels) return;
    const mv::bitmap_t<uint32_t>* bm = adapter_board ? &adapter_board->video.bitmap : nullptr;
    // Without a rendered bitmap of the board's size there is no picture to copy.
    if (!bm || bm->width < board_bitmap_width || bm->height < board_bitmap_height ||
        bm->pixels.size() < size_t(bm->pitch) * size_t(bm->height)) {
        std::memset(pixels, 0, sizeof(uint32_t) * visible_width * visible_height);
        return;
    }
    copy_visible_window(bm->pixels.data(), size_t(bm->pitch), pixels);
}

uint8_t* adapter_save_state(size_t* size) {
    if (size) *size = 0;
    if (!adapter_board) return nullptr;
    // Kept between saves: the machine's writer swaps its storage with this
    // vector, and the buffer given back is reused by the next save, so a save
    // writes the state once and copies it once, without a fresh allocation.
    static std::vector<uint8_t> blob;
    try {
        adapter_board->save_state(blob);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    uint8_t* out = static_cast<uint8_t*>(std::malloc(blob.empty() ? 1 : blob.size()));
    if (!out) return nullptr;
    if (!blob.empty()) std::memcpy(out, blob.data(), blob.size());
    if (size) *size = blob.size();
    return out;
}

bool adapter_save_state_pieces(void (*put)(void* context, const uint8_t* bytes, size_t size), void* context) {
    if (!adapter_board || !put) return false;
    try {
        adapter_board->save_state(put, context);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint64_t adapter_save_state_changes(const state_changes_sink* sink, uint64_t since) {
    if (!adapter_board || !sink || !sink->put || !sink->put_marked) return 0;
    try {
        return adapter_board->save_state_changes(sink->put, sink->put_marked, sink->context, since);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool adapter_validate_state(const uint8_t* blob, size_t size, char* err, size_t err_size) {
    if (blob && state_header_check(blob, size)) return true;
    copy_message(err, err_size, "This state was made by a different build of the Vashmere runtime.");
    return false;
}

bool adapter_load_state(const uint8_t* blob, size_t size, char* err, size_t err_size) {
    if (adapter_board && blob && adapter_board->load_state(blob, size)) return true;
    copy_message(err, err_size, "The state file is damaged or from another build.");
    return false;
}

uint32_t adapter_rom_fingerprint() {
    if (!adapter_loaded) return 0;
    const auto& program = adapter_board->rom_regions.program;
    return rom_fingerprint_fold(program.data(), program.size());
}

size_t adapter_nvram_get(uint8_t* buffer, size_t capacity) {
    if (!adapter_loaded || !buffer || capacity < eeprom_image_size) return 0;
    serial_eeprom& e = adapter_board->eeprom;
    for (size_t i = 0; i < serial_eeprom::words; i++) {
        buffer[2 * i] = uint8_t(e.data[i] >> 8);
        buffer[2 * i + 1] = uint8_t(e.data[i]);
    }
    e.dirty = 0;
    return eeprom_image_size;
}

bool adapter_nvram_set(const uint8_t* data, size_t size) {
    if (!adapter_loaded || !data || size != eeprom_image_size) return false;
    serial_eeprom& e = adapter_board->eeprom;
    for (size_t i = 0; i < serial_eeprom::words; i++)
        e.data[i] = uint16_t(data[2 * i] << 8 | data[2 * i + 1]);
    e.dirty = 0;
    return true;
}

bool adapter_nvram_dirty() { return adapter_loaded && adapter_board->eeprom.dirty != 0; }

bool adapter_format_score_p1(char* text, size_t size) {
    if (!adapter_loaded) return false;
    return format_score(score_p1_value(adapter_board->main_ram, w5_machine::main_ram_words), text,
                        size);
}
