// libFuzzer target on w5_machine::load_state. A started machine running a test
// program is the fixed starting point; every input is offered as a machine state:
// - refused: the machine must save exactly the bytes it saved before;
// - accepted: one frame is run on it, then the starting state is loaded back.
// On an empty corpus folder the target first writes real blobs there as seeds, one
// of them with every ES5505 voice playing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

#include "board/w5_machine.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

std::unique_ptr<w5_machine> machine;
std::vector<uint8_t> start_blob;

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "state_fuzz: %s\n", why);
    std::abort();
}

// Every ES5505 voice playing, looping and filtered, through the sound map as the sound
// CPU would set them up, so the chip's whole block is live when inputs mutate it.
void play_every_voice() {
    auto reg = [](uint32_t r, uint32_t data) { machine->sound_write(0x200000 + 2 * r, uint16_t(data), 0xFFFF); };
    for (uint32_t v = 0; v < 32; v++) {
        machine->sound_write(0x300000 + 2 * v, uint16_t(v & 3 ? 2 : 0), 0xFFFF);  // bank 2 holds samples
        reg(15, v);
        reg(1, 0x0400 + 0x0123 * v);
        reg(2, v);  // start
        reg(3, 0);
        reg(4, v + 1);  // end, 128 words on
        reg(5, 0);
        reg(10, v);
        reg(11, 0x0100 * v);
        reg(6, 0x2000 + 0x0510 * v);
        reg(7, 0xFFF0 - 0x0330 * v);
        reg(8, (0xE0 + v) << 8);
        reg(9, (0xFF - v) << 8);
        const uint32_t loop = (v & 1) ? 0x18 : 0x08;  // bounce or wrap
        reg(0, loop | (v & 3) << 8 | ((v >> 2) & 3) << 10 | 0x20);
    }
}

void write_seed(const std::filesystem::path& dir, const char* name) {
    std::vector<uint8_t> blob;
    machine->save_state(blob);
    std::string err;
    if (!romset::write_file((dir / name).string(), blob, err)) fail(err.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    namespace fs = std::filesystem;
    romset::content c;
    std::string err;
    if (!romset::read_file(std::string(BOARD_PROG_DIR) + "/ports_copy.bin", c.program, err)) fail(err.c_str());
    c.fill = romset::fill_kind::zero;
    std::vector<uint8_t>& samples = c.rows[24];  // sample words from 0x200000
    for (uint32_t i = 0; i < 0x10000; i++) samples.push_back(romset::pattern_byte(24, i, 0));
    std::error_code ec;
    fs::create_directories(BOARD_ROMSET_DIR, ec);
    const std::string zip = std::string(BOARD_ROMSET_DIR) + "/fuzz" + std::to_string(::getpid()) + ".zip";
    if (!romset::build_set(zip, c, err)) fail(err.c_str());
    machine = std::make_unique<w5_machine>();
    if (!machine->load_roms(zip.c_str(), err)) fail(err.c_str());
    fs::remove(zip, ec);
    // Graphics are not needed to run frames here; without them the video starts fast.
    machine->rom_regions.sprite_gfx = {};
    machine->rom_regions.sprite_gfx_hi = {};
    machine->rom_regions.tile_gfx = {};
    machine->rom_regions.tile_gfx_hi = {};
    machine->start();

    // The corpus folder is the last argument that is not an option.
    fs::path corpus;
    for (int i = *argc - 1; i > 0; i--) {
        if ((*argv)[i][0] != '-') {
            corpus = (*argv)[i];
            break;
        }
    }
    const bool seed = !corpus.empty() && (!fs::exists(corpus, ec) || fs::is_empty(corpus, ec));
    if (seed) fs::create_directories(corpus, ec);
    if (seed) write_seed(corpus, "after_start");
    machine->input_word = 0x00400011;
    for (int i = 0; i < 3; i++) machine->run_frame();
    if (seed) write_seed(corpus, "after_frames");
    // The DUART busy: channel A sends a character to itself at 9600 bit/s, channel B
    // one clocked by the counter/timer, which runs in timer mode and interrupts; the
    // blob is taken with both characters in flight.
    for (const auto& [reg, value] : {std::pair<uint32_t, uint8_t>{2, 0x10}, {0, 0x07}, {0, 0x80}, {1, 0xBB}, {2, 0x05},
                                     {10, 0x10}, {8, 0x13}, {8, 0x80}, {9, 0xDD}, {10, 0x05}, {6, 0x00}, {7, 0x40},
                                     {5, 0x0B}, {4, 0x60}, {3, 0xA5}, {11, 0x5A}})
        machine->sound_write(0x280000 + 2 * reg, value, 0x00FF);
    for (int i = 0; i < 8; i++) machine->scheduler.timeslice();
    if (seed) write_seed(corpus, "duart_traffic");
    play_every_voice();
    machine->run_frame();
    if (seed) write_seed(corpus, "es5505_voices");
    machine->maincpu_exec.set_input_line(5, mv::line_assert);
    if (seed) write_seed(corpus, "line_event");
    machine->save_state(start_blob);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (machine->load_state(data, size)) {
        machine->run_frame();
        if (!machine->load_state(start_blob.data(), start_blob.size())) fail("the starting state no longer loads");
        return 0;
    }
    std::vector<uint8_t> now;
    machine->save_state(now);
    if (now != start_blob) fail("a refused load changed the machine");
    return 0;
}
