// Plays arbitrary bytes as a movie file: the head and container checks, the
// first frame's load, then every word until the playback ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/state/input_movie.h"

static bool fuzz_validate(const uint8_t*, size_t, char*, size_t) { return true; }

static bool fuzz_load(const uint8_t* blob, size_t size, char* err, size_t err_size) {
    uint8_t sum = 0;
    for (size_t i = 0; i < size; i++) sum = uint8_t(sum + blob[i]);
    if (sum == 0xFF) {
        std::snprintf(err, err_size, "refused");
        return false;
    }
    return true;
}

static void quiet_toast(void*, const char*) {}
static void quiet_box(void*, const char*, const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game_descriptor game{};
    game.id = "vashmere";
    game.validate_state = fuzz_validate;
    game.load_state = fuzz_load;
    fe_notify quiet{quiet_toast, quiet_box, nullptr};
    auto* file = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!file) return 0;
    if (size) std::memcpy(file, data, size);
    static movie_state m;
    std::memset(&m, 0, sizeof m);
    if (movie_play_buffer(&m, file, size, "fuzz.femv", &game, &quiet)) {
        uint32_t word = 0;
        size_t frames = 0;
        while (movie_next_word(&m, &word, &quiet)) {
            if (++frames > size / 4) __builtin_trap();  // more words than the file holds
        }
        if (movie_playing(&m)) __builtin_trap();
    }
    movie_stop(&m, &quiet);
    return 0;
}
