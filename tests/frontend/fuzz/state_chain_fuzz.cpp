// libFuzzer target on the whole --state chain, as the program runs it on a file:
// the container checks of state_parse against the game's descriptor, whose
// validate_state hook vets the blob, then the game's load_state hook into the one
// machine the adapter holds (built once from a ROM set made with the project's
// builder). An input is the file in the compact form of fuzz::zero_runs_decode
// (a container is mostly the machine state's zeros). Files whose CRC-32 alone is
// wrong are also tried with it put right, so the mutations reach the blob behind
// it. A refusal must carry a reason.
// On an empty corpus folder the target writes containers of the running game.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/state/state_container.h"
#include "frontend/vashmere/game_adapter.h"
#include "frontend/vashmere/vashmere_game.h"
#include "frontend/platform/log.h"
#include "tests/fuzz_support.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

constexpr const char* target = "state_chain_fuzz";

void seed_container(const fuzz::seed_writer& seeds, const char* name, uint64_t frames) {
    std::vector<uint32_t> picture(size_t(vashmere_game.width) * size_t(vashmere_game.height));
    adapter_get_frame_xrgb8888(picture.data());
    size_t size = 0;
    uint8_t* file = state_build(&vashmere_game, picture.data(), frames, &size);
    if (!file) fuzz::fail(target, "cannot build a container");
    seeds.write(name, fuzz::zero_runs_encode(std::vector<uint8_t>(file, file + size)));
    std::free(file);
}

void run_frames(int n) {
    std::vector<int16_t> samples(4096);
    char err[160];
    for (int i = 0; i < n; i++) {
        int frames = 0;
        adapter_run_frame(samples.data(), &frames, err, sizeof err);
    }
}

// The chain of the program's --state step; the blob's load only when the checks pass.
void load_chain(const uint8_t* data, size_t size) {
    char err[200] = "";
    size_t blob_size = 0;
    const uint8_t* blob = state_parse(data, size, &vashmere_game, nullptr, &blob_size, err, sizeof err);
    if (!blob) {
        if (!err[0] || !std::memchr(err, 0, sizeof err)) fuzz::fail(target, "a refused container without a reason");
        return;
    }
    if (blob < data || blob_size > size || blob + blob_size > data + size) fuzz::fail(target, "blob outside the file");
    err[0] = 0;
    if (!vashmere_game.load_state(blob, blob_size, err, sizeof err) && !err[0])
        fuzz::fail(target, "a refused state without a reason");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    log_to_stderr(false);  // no line per input: the run\'s report stays readable
    romset::content c;
    std::string message;
    if (!romset::read_file(FUZZ_PROGRAM, c.program, message)) fuzz::fail(target, message);
    c.sound_program = {0x00, 0x00, 0xFF, 0xF0, 0x00, 0xC0, 0x00, 0x10, 0x4E, 0x71, 0x60, 0xFE};
    c.fill = romset::fill_kind::zero;
    {
        fuzz::scratch_folder scratch(target);
        const std::string zip = scratch.file("set.zip");
        if (!romset::build_set(zip, c, message)) fuzz::fail(target, message);
        char err[200];
        if (!adapter_load_rom(zip.c_str(), err, sizeof err)) fuzz::fail(target, err);
    }
    const fuzz::seed_writer seeds(*argc, *argv);
    seed_container(seeds, "after_start.fest", 0);
    adapter_set_inputs(0x00400011);
    run_frames(3);
    seed_container(seeds, "after_frames.fest", 3);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size) {
    static std::vector<uint8_t> file;
    fuzz::zero_runs_decode(input, input_size, file, 3200000);
    const uint8_t* data = file.data();
    const size_t size = file.size();
    load_chain(data, size);
    // The same file with its CRC-32 made right, when the sizes add up.
    if (size < fe_state_overhead) return 0;
    const fe_state_header h = state_header_read(data);
    const uint64_t thumb = uint64_t(h.thumb_width) * h.thumb_height * 2;
    if (thumb > size - fe_state_overhead) return 0;
    const size_t at = fe_state_header_size + size_t(thumb);
    uint32_t blob_size = 0;
    std::memcpy(&blob_size, data + at, 4);
    if (uint64_t(at) + 4 + blob_size + 4 != size) return 0;
    const uint32_t crc = state_crc32(data, size - 4);
    if (std::memcmp(data + size - 4, &crc, 4) == 0) return 0;
    std::memcpy(file.data() + size - 4, &crc, 4);
    load_chain(file.data(), size);
    return 0;
}
