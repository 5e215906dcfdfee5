/*
 * Stateless helpers that turn the machine's samples, bitmap and RAM into the frontend's forms and
 * mask its input word, writing only into buffers the caller supplies.
 */
#include "frontend/vashmere/adapter_convert.h"

#include <cstdio>

int16_t sample_to_i16(float v) {
    double s = double(v) * 32768.0;
    if (s != s) return 0;  // NaN
    // Clamped before the cast, because converting an out-of-range double to int16_t is undefined:
    // 1.0 scales to 32768 and gives 32767.
    if (s >= 32767.0) return 32767;
    if (s <= -32768.0) return -32768;
    return int16_t(s);  // toward zero
}

size_t convert_samples(const float* interleaved, size_t pairs, int16_t* out, size_t max_pairs) {
    size_t n = pairs < max_pairs ? pairs : max_pairs;
    for (size_t i = 0; i < 2 * n; i++) out[i] = sample_to_i16(interleaved[i]);
    return n;
}

uint32_t rom_fingerprint_fold(const uint32_t* words, size_t count) {
    uint32_t h = 0x811C9DC5u;
    for (size_t i = 0; i < count; i++) h = (h ^ words[i]) * 0x01000193u;
    return h;
}

void copy_visible_window(const uint32_t* bitmap, size_t pitch, uint32_t* out) {
    for (int y = 0; y < visible_height; y++) {
        // With a pitch of 416 the first pixel read is 31 * 416 + 46 = 12942; bounds are the
        // caller's to check.
        const uint32_t* row = bitmap + size_t(visible_y + y) * pitch + visible_x;
        for (int x = 0; x < visible_width; x++) *out++ = row[x] & 0x00FFFFFFu;
    }
}

uint32_t score_p1_value(const uint32_t* main_ram, size_t words) {
    constexpr uint32_t offset = 0x4140B6 - 0x400000;  // 2 bytes into a long
    // 0x140B6 >> 2 is 0x502D, the long at 0x4140B4, so the score straddles that long's low half
    // and the next one's high half.
    constexpr size_t first = offset >> 2;
    if (!main_ram || words < first + 2) return 0;
    uint32_t high = main_ram[first] & 0xFFFFu;      // word at 0x4140B6
    uint32_t low = main_ram[first + 1] >> 16;       // word at 0x4140B8
    return (high << 16) | low;
}

bool format_score(uint32_t score, char* text, size_t size) {
    if (!text || size == 0) return false;
    std::snprintf(text, size, "1P %9u", unsigned(score));
    return true;
}

uint32_t apply_coin_lockout(uint32_t input_word, uint8_t lockout_a, uint8_t lockout_b) {
    if (lockout_a) input_word &= ~(1u << 22);
    if (lockout_b) input_word &= ~(1u << 23);
    return input_word;
}
