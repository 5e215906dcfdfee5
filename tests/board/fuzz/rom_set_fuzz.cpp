// libFuzzer target on the ROM archive: every input is given to rom_set_check as
// bytes in memory and, written as a file, to the check's buffer form; when they
// pass, to rom_set_load, from memory into one set of regions kept for the whole
// run (as a machine keeps its own), so an accepted input costs the decompression
// and the placing of its bytes, not fresh memory for 48 MB. A refusal must carry
// a reason, both checks must agree, and an archive the check passes that the
// assembly refuses must name what failed. On an empty corpus folder the target
// first writes built sets and broken variants of them as seeds.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "board/rom_set.h"
#include "tests/fuzz_support.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

constexpr const char* target = "rom_set_fuzz";

fuzz::scratch_folder* scratch = nullptr;
std::string input_path;

void seed_variant(const fuzz::seed_writer& seeds, const romset::content& c, const char* name,
                  const romset::variant& v) {
    const std::string zip = scratch->file(std::string(name) + ".zip");
    std::string err;
    if (!romset::build_set(zip, c, v, err)) fuzz::fail(target, err);
    std::vector<uint8_t> bytes;
    if (!romset::read_file(zip, bytes, err)) fuzz::fail(target, err);
    seeds.write(name, bytes);
    std::remove(zip.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static fuzz::scratch_folder folder(target);
    scratch = &folder;
    input_path = scratch->file("input.zip");
    const fuzz::seed_writer seeds(*argc, *argv);
    if (!seeds.active) return 0;
    romset::content c;
    std::string err;
    if (!romset::read_file(std::string(BOARD_PROG_DIR) + "/ports_copy.bin", c.program, err)) fuzz::fail(target, err);
    c.sound_program = {0x00, 0x00, 0xFF, 0xF0, 0x00, 0xC0, 0x00, 0x10, 0x4E, 0x71, 0x60, 0xFE};
    c.fill = romset::fill_kind::zero;
    romset::variant v;
    seed_variant(seeds, c, "set", v);
    v.folder = "roms/";
    v.upper_case = true;
    seed_variant(seeds, c, "set_in_folder_upper_case", v);
    v = {};
    v.missing = {3};
    v.markers = {1};
    seed_variant(seeds, c, "other_set_marker", v);
    v = {};
    v.missing = {0, 26};
    v.wrong_size = {5};
    v.wrong_crc = {9};
    seed_variant(seeds, c, "missing_size_crc", v);
    v = {};
    v.damaged = {{2, romset::damage::corrupt_stream}, {7, romset::damage::crc_mismatch},
                 {12, romset::damage::data_longer}, {20, romset::damage::data_shorter}};
    seed_variant(seeds, c, "damaged_streams", v);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(input_path.c_str(), "wb");
    if (!f) fuzz::fail(target, "cannot write " + input_path);
    if (size && std::fwrite(data, 1, size, f) != size) fuzz::fail(target, "cannot write " + input_path);
    std::fclose(f);

    const std::span<const uint8_t> archive(data, size);
    std::string err;
    const bool ok = rom_set_check(archive, input_path.c_str(), err);
    if (!ok && err.empty()) fuzz::fail(target, "a refused archive without a reason");
    char text[160];
    std::memset(text, 0x55, sizeof text);
    if (rom_set_check(input_path.c_str(), text, sizeof text) != ok) fuzz::fail(target, "the two checks disagree");
    if (!ok && (text[0] == 0 || !std::memchr(text, 0, sizeof text))) fuzz::fail(target, "a reason that is empty or not ended");
    if (!ok) return 0;

    static rom_regions regions;
    err.clear();
    if (!rom_set_load(archive, input_path.c_str(), regions, err) && err.empty())
        fuzz::fail(target, "an assembly refused without a reason");
    return 0;
}
