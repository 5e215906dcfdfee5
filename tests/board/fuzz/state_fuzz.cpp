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

// ---- signal processor -----------------------------------------------------------------
// A delay-line program loaded through the host interface and the processor let run, so
// that every accepted state runs passes from its loaded processor block.
void start_es5510(w5_machine& m) {
    auto host = [&m](uint32_t reg, uint8_t v) { m.sound_write(0x260000 + 2 * reg, v, 0x00FF); };
    auto reg = [&host](uint8_t number, uint32_t v) {
        host(0, uint8_t(v >> 16));
        host(1, uint8_t(v >> 8));
        host(2, uint8_t(v));
        host(160, number);
    };
    reg(244, 0);      // memory size: one word per step
    reg(245, 1023);   // ring length
    reg(3, 5);        // read offset of instruction 3
    reg(11, 0x100);   // the ramp's step
    const uint64_t program[] = {
        0xC8C80B0A0070,  // ADD r10 = r10 + r11
        0xC8C80AC89570,  // MOV r10 onto the DOL queue
        0xC8C8C8C89048,  // write delay (offset r2 = 0)
        0xC8C8C8C89040,  // read delay (offset r3)
        0xC8C80AF19070,  // MOV r10 to serial 241
        0xC8C8C8F09970,  // MOV DIL to serial 240
        0xC8C8C8C8F070,  // END
    };
    for (uint8_t i = 0; i < 7; i++) {
        for (uint32_t r = 3; r <= 8; r++) host(r, uint8_t(program[i] >> (8 * (8 - r))));
        host(192, i);
    }
    on_duart_output(&m, 0xBF);  // OP6 set: the processor runs
}
// ---- end of signal processor -----------------------------------------------------------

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
    start_es5510(*machine);
    machine->run_frame();
    if (seed) write_seed(corpus, "es5510_running");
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
