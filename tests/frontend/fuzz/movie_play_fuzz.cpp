// Plays arbitrary bytes as a movie file: the head and container checks, the
// first frame's load, then every word until the playback ends.
// On an empty corpus folder the target first writes movies made by the
// frontend's own recorder (a start state of a machine or an empty one; no
// frames, one, thousands, a last word cut short; a state the machine
// refuses), and checks that each plays as it was recorded, so the fuzzing
// starts from inputs that reach the load hook and the playback.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/platform/files.h"
#include "frontend/state/input_movie.h"
#include "frontend/platform/log.h"
#include "tests/fuzz_support.h"

namespace {

constexpr const char* target = "movie_play_fuzz";

bool fuzz_validate(const uint8_t*, size_t, char*, size_t) { return true; }

// Refuses a state whose bytes sum to 0xFF (mod 256), so both answers are reachable.
bool fuzz_load(const uint8_t* blob, size_t size, char* err, size_t err_size) {
    uint8_t sum = 0;
    for (size_t i = 0; i < size; i++) sum = uint8_t(sum + blob[i]);
    if (sum == 0xFF) {
        std::snprintf(err, err_size, "refused");
        return false;
    }
    return true;
}

void quiet_toast(void*, const char*) {}
void quiet_box(void*, const char*, const char*) {}
const fe_notify quiet{quiet_toast, quiet_box, nullptr};

// The state the recorder takes: set before each recording.
std::vector<uint8_t> recorded_state;
uint8_t* fuzz_save(size_t* size) {
    auto* blob = static_cast<uint8_t*>(std::malloc(recorded_state.size() + 1));
    if (!blob) return nullptr;
    if (!recorded_state.empty()) std::memcpy(blob, recorded_state.data(), recorded_state.size());
    *size = recorded_state.size();
    return blob;
}

// A small picture keeps the thumbnail of every seed at 8 x 4 pixels.
game_descriptor fuzz_game() {
    game_descriptor game{};
    game.id = "vashmere";
    game.width = 16;
    game.height = 8;
    game.validate_state = fuzz_validate;
    game.load_state = fuzz_load;
    game.save_state = fuzz_save;
    return game;
}

// Plays a whole movie; the number of words it gave (-1: refused), and their sum.
long play(uint8_t* file, size_t size, const game_descriptor& game, uint64_t* sum) {
    static movie_state m;
    std::memset(&m, 0, sizeof m);
    long words = -1;
    if (movie_play_buffer(&m, file, size, "fuzz.femv", &game, &quiet)) {
        words = 0;
        uint32_t word = 0;
        while (movie_next_word(&m, &word, &quiet)) {
            *sum += word;
            if (size_t(++words) > size / 4) __builtin_trap();  // more words than the file holds
        }
        if (word != 0 || movie_playing(&m)) __builtin_trap();  // the end gives 0 and stops
    }
    movie_stop(&m, &quiet);
    return words;
}

// Records a movie with the frontend's recorder: `state` as its start, then
// the words; `cut` bytes are taken off the end of the file.
std::vector<uint8_t> record(const fuzz::scratch_folder& scratch, std::vector<uint8_t> state,
                            const std::vector<uint32_t>& words, size_t cut) {
    recorded_state = std::move(state);
    const game_descriptor game = fuzz_game();
    static movie_state m;
    std::memset(&m, 0, sizeof m);
    const std::vector<uint32_t> picture(size_t(game.width) * size_t(game.height), 0x00806040u);
    if (!movie_start_recording(&m, scratch.path.c_str(), &game, picture.data(), 77, time_t(1700000000), &quiet))
        fuzz::fail(target, "the recorder did not start");
    const std::string path = m.record_path;
    for (uint32_t w : words) movie_record_word(&m, w, 0, &quiet);
    movie_stop(&m, &quiet);
    size_t size = 0;
    uint8_t* data = read_file(path.c_str(), &size);
    if (!data || size < cut) fuzz::fail(target, "cannot read back " + path);
    std::vector<uint8_t> file(data, data + size - cut);
    std::free(data);
    std::remove(path.c_str());
    return file;
}

// Inputs of a game: a few held for many frames, coins and starts now and then.
std::vector<uint32_t> session(size_t frames) {
    std::vector<uint32_t> words(frames);
    uint32_t held = 0;
    for (size_t f = 0; f < frames; f++) {
        if (f % 37 == 0) held = uint32_t(f * 2654435761u) & 0x001FFFFFu;
        words[f] = held | (f % 600 == 10 ? 1u << 22 : 0) | (f % 600 == 70 ? 1u << 10 : 0);
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    log_to_stderr(false);  // no line per input: the run\'s report stays readable
    const fuzz::seed_writer seeds(*argc, *argv);
    if (!seeds.active) return 0;
    static fuzz::scratch_folder scratch(target);
    std::vector<uint8_t> machine(600);
    for (size_t i = 0; i < machine.size(); i++) machine[i] = uint8_t(i * 7 + (i >> 5));
    if (machine[0] == 0xFF) machine[0] = 0;
    std::vector<uint8_t> refused = {0x10, 0x20, 0xCF};  // sums to 0xFF
    struct seed {
        const char* name;
        std::vector<uint8_t> state;
        std::vector<uint32_t> words;
        size_t cut;
        long plays;  // words played back, -1 when the load is refused
    } list[] = {
        {"state-no-frames.femv", machine, {}, 0, 0},
        {"state-one-frame.femv", machine, {0x00400010u}, 0, 1},
        {"state-long.femv", machine, session(5000), 0, 5000},
        {"state-cut-word.femv", machine, session(40), 2, 39},
        {"empty-state-short.femv", {}, session(12), 0, 12},
        {"empty-state-long.femv", {}, session(3000), 0, 3000},
        {"refused-state.femv", refused, session(8), 0, -1},
    };
    const game_descriptor game = fuzz_game();
    for (seed& s : list) {
        std::vector<uint8_t> file = record(scratch, s.state, s.words, s.cut);
        seeds.write(s.name, file);
        // The seed plays back what was recorded.
        uint64_t want = 0, got = 0;
        for (long i = 0; i < s.plays; i++) want += s.words[size_t(i)];
        auto* copy = static_cast<uint8_t*>(std::malloc(file.size()));
        if (!copy) fuzz::fail(target, "out of memory");
        std::memcpy(copy, file.data(), file.size());
        if (play(copy, file.size(), game, &got) != s.plays || got != want)
            fuzz::fail(target, std::string("the seed ") + s.name + " does not play as recorded");
    }
    // Heads the checks refuse: another magic, and a container longer than the file.
    std::vector<uint8_t> file = record(scratch, machine, session(3), 0);
    std::vector<uint8_t> truncated(file.begin(), file.begin() + 40);
    seeds.write("truncated.femv", truncated);
    file[7] = '2';
    seeds.write("not-a-movie.femv", file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const game_descriptor game = fuzz_game();
    auto* file = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!file) return 0;
    if (size) std::memcpy(file, data, size);
    uint64_t sum = 0;
    play(file, size, game, &sum);  // takes the file
    return 0;
}
