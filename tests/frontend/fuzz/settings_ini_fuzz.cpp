// libFuzzer target on settings.ini: the input is the file's text.
// - The store parsed from it, once written, reads back equal (every entry, in
//   every section) with no line lost, and writing that store again gives the
//   same text.
// - The settings applied from it are in their ranges, and once written as a file
//   and read back by the start-up read they come back the same, bindings, paths
//   and slot included, and every line and value of that file reads.
// On an empty corpus folder the target first writes settings files as seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/config/ini_store.h"
#include "frontend/config/settings.h"
#include "frontend/vashmere/vashmere_game.h"
#include "frontend/platform/log.h"
#include "tests/fuzz_support.h"

namespace {

constexpr const char* target = "settings_ini_fuzz";
fuzz::scratch_folder* scratch = nullptr;
std::string settings_path;

struct settings_state {
    fe_settings s;
    ini_store store{};
    input_binding bindings[fe_binding_count];
    char rom_path[2048] = "";
    char browse_dir[2048] = "";
    int32_t slot = 1;

    settings_state() {
        settings_defaults(&s, &vashmere_game);
        for (input_binding& b : bindings) b = {-1, -1, -1};
    }
    ~settings_state() { ini_free(&store); }
    settings_context ctx() {
        return {&s, &store, &vashmere_game, bindings, rom_path, sizeof rom_path,
                browse_dir, sizeof browse_dir, &slot, settings_path.c_str()};
    }
};

std::string formatted(const ini_store& st) {
    size_t size = 0;
    char* text = ini_format(&st, &size);
    if (!text) fuzz::fail(target, "ini_format failed");
    std::string out(text, size);
    std::free(text);
    return out;
}

// The two stores hold the same entries with the same values.
void expect_same_entries(const ini_store& a, const ini_store& b, const char* what) {
    if (a.count != b.count) fuzz::fail(target, std::string(what) + ": the entry count changed");
    for (int i = 0; i < a.count; i++) {
        const ini_entry& e = a.entries[i];
        const char* v = ini_get(&b, e.section, e.key);
        if (!v || std::strcmp(v, e.value) != 0)
            fuzz::fail(target, std::string(what) + ": [" + e.section + "] " + e.key + " did not read back");
    }
}

// A cut device name may end in blanks, which the file does not keep; the rest
// of the record must come back byte for byte.
void trim_device(fe_settings& s) {
    size_t n = std::strlen(s.device);
    while (n > 0 && (s.device[n - 1] == ' ' || s.device[n - 1] == '\t')) s.device[--n] = 0;
    std::memset(s.device + n, 0, sizeof s.device - n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    log_to_stderr(false);  // no line per input: the run\'s report stays readable
    static fuzz::scratch_folder folder(target);
    scratch = &folder;
    settings_path = scratch->file("settings.ini");
    const fuzz::seed_writer seeds(*argc, *argv);
    if (!seeds.active) return 0;
    // The file the program writes with its defaults, and hand-written ones.
    settings_state d;
    if (!settings_write(d.ctx())) fuzz::fail(target, "cannot write the default settings");
    size_t size = 0;
    char* text = ini_format(&d.store, &size);
    seeds.write("defaults.ini", text, size);
    std::free(text);
    seeds.write("edited.ini",
                "fullscreen=1\n[display]\nwindow_scale = 12\ngamma=10\n[audio]\nlatency_ms = 0x20\n"
                "volume = 050\ndevice = USB Audio   \n[input]\np1_b1 = 29,13\np1_up = 82,-1,3\n"
                "[gadgets]\nfps = 1,5,2,-4,9\n[gameplay]\ndsw1 = 0x1FFFF\n[ui]\nslot = 11\n"
                "[Display]\nwindow_scale=2\n[custom]\nx = 1\n# comment\n; comment\n[unterminated\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > ini_max_file_size) return 0;
    const char* text = reinterpret_cast<const char*>(data);

    // The store: parse, write, parse again.
    ini_store first{};
    ini_parse(&first, text, size);
    const std::string written = formatted(first);
    ini_store second{};
    ini_parse(&second, written.data(), written.size());
    if (second.lost_lines != 0) fuzz::fail(target, "a written store has lines it cannot read back");
    expect_same_entries(first, second, "store round trip");
    if (formatted(second) != written) fuzz::fail(target, "writing the read-back store changed the text");
    ini_free(&second);

    // The settings: apply, check the clamps, write the file, read it back.
    settings_state a;
    a.store = first;  // takes the entries over
    settings_apply_store(a.ctx());
    fe_settings clamped = a.s;
    settings_clamp(&clamped);
    if (std::memcmp(&clamped, &a.s, sizeof clamped) != 0) fuzz::fail(target, "an applied setting is out of range");
    if (a.slot < 1 || a.slot > 10) fuzz::fail(target, "slot out of range");
    if (!settings_write(a.ctx())) {
        if (a.store.count >= ini_max_entries) return 0;  // no room for the program's own keys
        fuzz::fail(target, "cannot write " + settings_path);
    }
    settings_state b;
    if (!settings_load(b.ctx())) fuzz::fail(target, "cannot read back " + settings_path);
    if (b.store.lost_lines != 0) fuzz::fail(target, "the written settings file has lines it cannot read back");
    trim_device(a.s);
    trim_device(b.s);
    if (std::memcmp(&a.s, &b.s, sizeof a.s) != 0) fuzz::fail(target, "the settings changed on a write and read");
    if (std::memcmp(a.bindings, b.bindings, sizeof a.bindings) != 0) fuzz::fail(target, "a binding changed");
    if (std::strcmp(a.rom_path, b.rom_path) != 0 || std::strcmp(a.browse_dir, b.browse_dir) != 0 || a.slot != b.slot)
        fuzz::fail(target, "a path or the slot changed");
    expect_same_entries(a.store, b.store, "settings file round trip");
    return 0;
}
