// The Vashmere game run through its descriptor's hooks, as the frontend runs it:
// frames (their sound thrown away) and its whole machine state.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frontend/vashmere/vashmere_game.h"

namespace vashmere_frames {

inline std::vector<uint8_t> machine_state() {
    size_t size = 0;
    uint8_t* blob = vashmere_game.save_state(&size);
    std::vector<uint8_t> v(blob, blob + (blob ? size : 0));
    std::free(blob);
    return v;
}

inline void run_frames(int n) {
    static int16_t samples[2 * 1024 + 16];
    for (int i = 0; i < n; i++) {
        int frames = 0;
        char err[300];
        ASSERT_EQ(vashmere_game.run_frame(samples, &frames, err, sizeof err), 0) << err;
    }
}

}  // namespace vashmere_frames
