// libFuzzer target on w5_machine::load_state. One machine, started once around a
// test program, takes every input as a machine state (in the compact form of
// fuzz::zero_runs_decode, so mutations land on the state's fields, not its zeros):
// - accepted: the machine runs on from it for a few time slices (the sound output
//   timer ends a slice every ~537 main-CPU cycles), and for every 32nd accepted
//   input a whole frame, which renders the loaded video state, and for every 8th
//   its own save from there must load again; the next input then loads over
//   whatever state that left;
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
#include <utility>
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

// The DUART busy: channel A sends a character to itself at 9600 bit/s, channel B one
// clocked by the counter/timer, which runs in timer mode and interrupts.
void duart_traffic() {
    for (const auto& [reg, value] : {std::pair<uint32_t, uint8_t>{2, 0x10}, {0, 0x07}, {0, 0x80}, {1, 0xBB}, {2, 0x05},
                                     {10, 0x10}, {8, 0x13}, {8, 0x80}, {9, 0xDD}, {10, 0x05}, {6, 0x00}, {7, 0x40},
                                     {5, 0x0B}, {4, 0x60}, {3, 0xA5}, {11, 0x5A}})
        machine->sound_write(0x280000 + 2 * reg, value, 0x00FF);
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
    romset::content c;
    std::string err;
    if (!romset::read_file(std::string(BOARD_PROG_DIR) + "/ports_copy.bin", c.program, err)) fuzz::fail(target, err);
    c.sound_program = {0x00, 0x00, 0xFF, 0xF0, 0x00, 0xC0, 0x00, 0x10, 0x4E, 0x71, 0x60, 0xFE};
    c.fill = romset::fill_kind::zero;
    std::vector<uint8_t>& samples = c.rows[24];  // sample words from 0x200000
    for (uint32_t i = 0; i < 0x10000; i++) samples.push_back(romset::pattern_byte(24, i, 0));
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
    duart_traffic();
    for (int i = 0; i < 8; i++) machine->scheduler.timeslice();
    seed("duart_traffic");  // both characters in flight
    play_every_voice();
    machine->run_frame();
    seed("es5505_voices");
    start_es5510(*machine);
    for (int i = 0; i < 8; i++) machine->scheduler.timeslice();
    seed("es5510_running");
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
    // A state the loader takes must not lead the machine into one it refuses: its
    // own save from where it ran loads again (every 8th, for the cost of a load).
    if (accepted % 8 == 0) {
        const std::vector<uint8_t>& own = saved();
        char err[200] = {};
        if (!machine->load_state(own.data(), own.size(), err, sizeof err))
            fuzz::fail(target, std::string("the machine's own save after an accepted state is refused: ") + err);
    }
    return 0;
}
