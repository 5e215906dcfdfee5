// Feeds arbitrary bytes to the save-state container checks, with and without
// a summary, against a game that has every hook the checks may call. On an empty
// corpus folder the target first writes containers made by the frontend's writer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <cstdlib>
#include <vector>

#include "frontend/state/state_container.h"
#include "frontend/platform/log.h"
#include "tests/fuzz_support.h"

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

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    log_to_stderr(false);  // no line per input: the run\'s report stays readable
    const fuzz::seed_writer seeds(*argc, *argv);
    if (!seeds.active) return 0;
    const std::vector<uint32_t> picture(16 * 12, 0x00FF8040u);
    const uint8_t blob[] = {2, 4, 6, 8, 10, 12};  // an even sum: the validate hook accepts it
    for (int odd = 0; odd < 2; odd++) {
        state_contents c{};
        c.game_id = "vashmere";
        c.adapter_version = "1.0";
        c.rom_fingerprint = 0x1234ABCD;
        c.saved_time = 1700000000;
        c.frames_played = 1234;
        c.picture = picture.data();
        c.picture_width = 16;
        c.picture_height = 12;
        c.blob = blob;
        c.blob_size = sizeof blob - size_t(odd);  // an odd file size has the fingerprint hook
        size_t size = 0;
        uint8_t* file = state_container_make(c, &size);
        if (!file) fuzz::fail("state_parse_fuzz", "cannot make a container");
        seeds.write(odd ? "odd_size.fest" : "even_size.fest", file, size);
        std::free(file);
    }
    return 0;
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
