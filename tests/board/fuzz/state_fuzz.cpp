// libFuzzer target on w5_machine::load_state. A started machine running a test
// program is the fixed starting point; every input is offered as a machine state:
// - refused: the machine must save exactly the bytes it saved before;
// - accepted: one frame is run on it, then the starting state is loaded back.
// On an empty corpus folder the target first writes real blobs there as seeds.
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
