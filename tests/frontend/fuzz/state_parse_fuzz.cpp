// Feeds arbitrary bytes to the save-state container checks, with and without
// a summary, against a game that has every hook the checks may call.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "frontend/state_container.h"

static uint32_t fuzz_fingerprint() { return 0x1234ABCD; }

static bool fuzz_validate(const uint8_t* blob, size_t size, char* err, size_t err_size) {
    // Touch every byte so a blob that runs past the data is caught.
    uint8_t sum = 0;
    for (size_t i = 0; i < size; i++) sum = uint8_t(sum + blob[i]);
    if (sum & 1) {
        std::snprintf(err, err_size, "odd blob");
        return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game_descriptor game{};
    game.id = "vashmere";
    game.rom_fingerprint = (size & 1) ? fuzz_fingerprint : nullptr;
    game.validate_state = fuzz_validate;
    char err[200];
    size_t blob_size = 0;
    state_summary sum{};
    const uint8_t* blob = state_parse(data, size, &game, &sum, &blob_size, err, sizeof err);
    if (blob) {
        if (blob < data || blob + blob_size > data + size) __builtin_trap();
    } else if (strnlen(err, sizeof err) == 0 || strnlen(err, sizeof err) == sizeof err) {
        __builtin_trap();  // every rejection carries a terminated reason
    }
    if (sum.thumbnail) {
        size_t thumb = size_t(sum.thumb_width) * size_t(sum.thumb_height) * 2;
        volatile uint8_t last = sum.thumbnail[thumb - 1];
        (void)last;
    }
    state_parse(data, size, &game, nullptr, &blob_size, err, 8);
    return 0;
}
