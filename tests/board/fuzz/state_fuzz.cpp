// libFuzzer target on w5_machine::load_state. One machine, started once around a
// test program, takes every input as a machine state (in the compact form of
// fuzz::zero_runs_decode, so mutations land on the state's fields, not its zeros):
// - accepted: the machine runs on from it for a few time slices (the sound output
//   timer ends a slice every ~537 main-CPU cycles), and for every 32nd accepted
//   input a whole frame, which renders the loaded video state; the next input
//   then loads over whatever state that left;
// - refused: the loader's snapshot rule must have put the machine back, so it
//   saves exactly the bytes it saved before the attempt (checked for every 8th
//   refusal: a save costs as much as a load).
// Nothing here names a device block, so the blocks of the sound CPU and the sound
// devices are fuzzed as they stand in the build.
// On an empty corpus folder the target first writes blobs of the machine as seeds.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/w5_machine.h"
#include "tests/fuzz_support.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

constexpr const char* target = "board_state_fuzz";

std::unique_ptr<w5_machine> machine;
// The bytes the machine saves now, while `known_valid`: a refusal must keep them.
std::vector<uint8_t> known;
bool known_valid = false;
uint64_t accepted = 0;
uint64_t refused = 0;

// Longer than any blob of the board; the loader ignores bytes after the video block.
constexpr size_t blob_limit = 3000000;
std::vector<uint8_t> blob;

std::vector<uint8_t> now_blob;

const std::vector<uint8_t>& saved() {
    machine->save_state(now_blob);
    return now_blob;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    romset::content c;
    std::string err;
    if (!romset::read_file(std::string(BOARD_PROG_DIR) + "/ports_copy.bin", c.program, err)) fuzz::fail(target, err);
    c.sound_program = {0x00, 0x00, 0xFF, 0xF0, 0x00, 0xC0, 0x00, 0x10, 0x4E, 0x71, 0x60, 0xFE};
    c.fill = romset::fill_kind::zero;
    {
        fuzz::scratch_folder scratch(target);
        const std::string zip = scratch.file("set.zip");
        if (!romset::build_set(zip, c, err)) fuzz::fail(target, err);
        machine = std::make_unique<w5_machine>();
        if (!machine->load_roms(zip.c_str(), err)) fuzz::fail(target, err);
    }
    // The graphics regions are not needed to render tiles and sprites of zeros, and
    // without them the video starts fast.
    machine->rom_regions.sprite_gfx = {};
    machine->rom_regions.sprite_gfx_hi = {};
    machine->rom_regions.tile_gfx = {};
    machine->rom_regions.tile_gfx_hi = {};
    machine->start();

    const fuzz::seed_writer seeds(*argc, *argv);
    auto seed = [&](const char* name) {
        const std::vector<uint8_t> compact = fuzz::zero_runs_encode(saved());
        fuzz::zero_runs_decode(compact.data(), compact.size(), blob, blob_limit);
        if (blob != saved()) fuzz::fail(target, "the compact form does not give the blob back");
        seeds.write(name, compact);
    };
    seed("after_start");
    machine->input_word = 0x00400011;
    for (int i = 0; i < 3; i++) machine->run_frame();
    seed("after_frames");
    machine->maincpu_exec.set_input_line(5, mv::line_assert);
    seed("line_event");
    machine->run_frame();
    machine->scheduler.timeslice();
    seed("between_slices");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::zero_runs_decode(data, size, blob, blob_limit);
    if (!machine->load_state(blob.data(), blob.size())) {
        // A save costs as much as the load; every 8th refusal is compared.
        if (!known_valid) {
            known = saved();
            known_valid = true;
        } else if (++refused % 8 == 0 && saved() != known) {
            fuzz::fail(target, "a refused load changed the machine");
        }
        return 0;
    }
    known_valid = false;
    if (++accepted % 32 == 0) {
        machine->run_frame();
    } else {
        for (int i = 0; i < 4; i++) machine->scheduler.timeslice();
    }
    return 0;
}
