// sound_demo_set OUT.zip: writes the sound board's end-to-end set (the one the
// sound tests play, tests/board/sound_set.h) as a ROM archive the program
// loads, so that without the real set the program can be seen and heard
// working: scripts/demo.sh builds it and runs the program on it.
#include <cstdio>
#include <string>

#include "tests/board/sound_set.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_demo_set OUT.zip\n");
        return 2;
    }
    std::string err;
    if (!sound_set::build(SOUND_SET_PROG_DIR, argv[1], err)) {
        std::fprintf(stderr, "sound_demo_set: %s\n", err.empty() ? "the set could not be written" : err.c_str());
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return 0;
}
