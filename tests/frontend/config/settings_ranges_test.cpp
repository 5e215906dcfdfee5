// Every clamped setting at both ends of its range and one beyond, and every integer
// setting without a range far outside any, written into settings.ini, read at
// start-up, written back and read again; and the
// settings file at exactly its size limit and one byte over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/config/ini_store.h"
#include "frontend/config/settings.h"
#include "frontend/platform/paths.h"
#include "frontend/vashmere/vashmere_game.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

// The settings state the file sees, over the Vashmere descriptor.
struct settings_files {
    fe_settings s{};
    ini_store store{};
    input_binding bindings[fe_binding_count]{};
    char rom_path[fe_path_max] = "";
    char browse_dir[fe_path_max] = "";
    int32_t slot = 1;
    std::string file;
    explicit settings_files(std::string f) : file(std::move(f)) { settings_defaults(&s, &vashmere_game); }
    ~settings_files() { ini_free(&store); }
    settings_context ctx() {
        return {&s, &store, &vashmere_game, bindings, rom_path, sizeof rom_path, browse_dir, sizeof browse_dir,
                &slot, file.c_str()};
    }
};

// The ranges settings.ini's values are held to when read: a value outside is moved
// to the nearer end. Each is the setting's own range, the one its menu item steps or
// cycles within.
struct ranged {
    const char* section;
    const char* key;
    int32_t fe_settings::*member;
    int32_t lo, hi;
};
const ranged ranges[] = {
    {"display", "window_scale", &fe_settings::window_scale, 1, 8},      // window size: 1x to 8x the height
    {"display", "scale_mode", &fe_settings::scale_mode, 0, 1},          // fit to screen, integer
    {"display", "aspect_mode", &fe_settings::aspect_mode, 0, 1},        // original 4:3, square pixels
    {"display", "filter", &fe_settings::filter, 0, 1},                  // nearest, bilinear
    {"display", "scanlines", &fe_settings::scanlines, 0, 100},          // strength 0-100 %
    {"display", "mask", &fe_settings::mask, 0, 3},                      // off and three masks
    {"display", "mask_strength", &fe_settings::mask_strength, 0, 100},  // strength 0-100 %
    {"display", "brightness", &fe_settings::brightness, 50, 150},       // 50-150 %
    {"display", "gamma", &fe_settings::gamma, 50, 200},                 // 0.50 to 2.00, in hundredths
    {"display", "border", &fe_settings::border, 0, 2},                  // black, gradient wallpaper, ambient glow
    {"display", "rotation", &fe_settings::rotation, 0, 3},              // quarter turns
    {"audio", "volume", &fe_settings::volume, 0, 100},                  // 0-100 %
    {"audio", "latency_ms", &fe_settings::latency_ms, 16, 250},         // 16-250 ms
    {"ui", "accent", &fe_settings::accent, 0, 5},                       // six accent colours
    {"ui", "rewind_mb", &fe_settings::rewind_mb, 16, 512},              // a budget of 16-512 MiB
    {"input", "deadzone", &fe_settings::deadzone, 5, 90},               // 5-90 % of a stick's travel
    {"input", "menu_combo", &fe_settings::menu_combo, 0, 3},            // four controller combinations
};

// The integer settings without a range: any integer is kept as it was written (on/off
// values take any non-zero as on; a controller index below 0 stands for the player's
// own number).
struct unranged {
    const char* section;
    const char* key;
    int32_t fe_settings::*member;
};
const unranged unclamped[] = {
    {"display", "fullscreen", &fe_settings::fullscreen},
    {"display", "vsync", &fe_settings::vsync},
    {"display", "pacing", &fe_settings::pacing},
    {"audio", "mute", &fe_settings::mute},
    {"ui", "autosave_exit", &fe_settings::autosave_exit},
    {"ui", "autosave_menu", &fe_settings::autosave_menu},
    {"ui", "pause_on_focus_loss", &fe_settings::pause_on_focus_loss},
    {"ui", "rewind", &fe_settings::rewind},
    {"input", "p1_controller", &fe_settings::p1_controller},
    {"input", "p2_controller", &fe_settings::p2_controller},
    {"input", "p3_controller", &fe_settings::p3_controller},
    {"input", "p4_controller", &fe_settings::p4_controller},
};

// One value per setting (by the row's bounds), the file that holds them all.
enum class end { lowest, highest, below, above };
int32_t written(const ranged& r, end e) {
    switch (e) {
    case end::lowest: return r.lo;
    case end::highest: return r.hi;
    case end::below: return r.lo - 1;
    default: return r.hi + 1;
    }
}
int32_t kept(const ranged& r, end e) { return e == end::lowest || e == end::below ? r.lo : r.hi; }
// What an unranged setting is given beside them: far outside any range, kept whole.
int32_t written(const unranged&, end e) {
    switch (e) {
    case end::lowest: return -1;
    case end::highest: return 2;
    case end::below: return -2000000000;
    default: return 2000000000;
    }
}

std::string file_of(end e, int32_t slot, const char* gadget) {
    std::string text;
    const char* section = "";
    for (const ranged& r : ranges) {
        if (std::string(section) != r.section) text += std::string("[") + r.section + "]\n";
        section = r.section;
        text += std::string(r.key) + " = " + std::to_string(written(r, e)) + "\n";
    }
    for (const unranged& u : unclamped) {
        if (std::string(section) != u.section) text += std::string("[") + u.section + "]\n";
        section = u.section;
        text += std::string(u.key) + " = " + std::to_string(written(u, e)) + "\n";
    }
    text += "[ui]\nslot = " + std::to_string(slot) + "\n";
    text += std::string("[gadgets]\nfps = ") + gadget + "\n";
    return text;
}

TEST(settings_ranges, every_clamped_setting_reads_back_at_its_ends_and_is_held_to_them_beyond) {
    temp_folder t;
    struct variant {
        end e;
        const char* what;
        int32_t slot, slot_kept;
        const char* gadget;   // fps panel: enabled, position, size, x, y
        int32_t position, size;
    };
    const variant variants[] = {
        {end::lowest, "the lowest values", 1, 1, "1,0,0,-7,9", 0, 0},
        {end::highest, "the highest values", 10, 10, "1,5,2,-7,9", 5, 2},
        {end::below, "one below the lowest", 0, 1, "1,-1,-1,-7,9", 0, 0},
        {end::above, "one above the highest", 11, 1, "1,6,3,-7,9", 5, 2},
    };
    for (const variant& v : variants) {
        const std::string file = t / "settings.ini";
        put(file, file_of(v.e, v.slot, v.gadget));
        settings_files first(file);
        ASSERT_TRUE(settings_load(first.ctx())) << v.what;
        EXPECT_EQ(first.store.lost_lines, 0) << v.what;
        for (const ranged& r : ranges) EXPECT_EQ(first.s.*r.member, kept(r, v.e)) << v.what << ": " << r.key;
        for (const unranged& u : unclamped) EXPECT_EQ(first.s.*u.member, written(u, v.e)) << v.what << ": " << u.key;
        EXPECT_EQ(first.slot, v.slot_kept) << v.what << ": slot";
        const gadget_config& fps = first.s.gadgets[GADGET_FPS];
        EXPECT_EQ(fps.position, v.position) << v.what;
        EXPECT_EQ(fps.size, v.size) << v.what;
        EXPECT_EQ(fps.offset_x, -7) << v.what;
        EXPECT_EQ(fps.offset_y, 9) << v.what;

        // Written back, the file holds what was kept, and reads back the same.
        ASSERT_TRUE(settings_write(first.ctx())) << v.what;
        const std::string text = get(file);
        for (const ranged& r : ranges) {
            const std::string line = "\n" + std::string(r.key) + " = " + std::to_string(kept(r, v.e)) + "\n";
            EXPECT_NE(text.find(line), std::string::npos) << v.what << ": " << line << "in\n" << text;
        }
        for (const unranged& u : unclamped) {
            const std::string line = "\n" + std::string(u.key) + " = " + std::to_string(written(u, v.e)) + "\n";
            EXPECT_NE(text.find(line), std::string::npos) << v.what << ": " << line << "in\n" << text;
        }
        settings_files again(file);
        ASSERT_TRUE(settings_load(again.ctx())) << v.what;
        for (const ranged& r : ranges)
            EXPECT_EQ(again.s.*r.member, kept(r, v.e)) << v.what << ", read again: " << r.key;
        for (const unranged& u : unclamped)
            EXPECT_EQ(again.s.*u.member, written(u, v.e)) << v.what << ", read again: " << u.key;
        EXPECT_EQ(again.slot, v.slot_kept) << v.what;
        EXPECT_EQ(again.s.gadgets[GADGET_FPS].position, v.position) << v.what;
        EXPECT_EQ(again.s.gadgets[GADGET_FPS].size, v.size) << v.what;
    }
}

// A file of exactly `size` bytes that sets window_scale to 2 after a comment
// filling the rest.
std::string file_of_size(size_t size) {
    const std::string tail = "\n[display]\nwindow_scale = 2\n";
    return "#" + std::string(size - 1 - tail.size(), 'x') + tail;
}

TEST(settings_ranges, a_settings_file_at_exactly_its_size_limit_is_read_and_one_byte_more_is_not) {
    temp_folder t;
    const std::string file = t / "settings.ini";
    {
        put(file, file_of_size(ini_max_file_size));
        ASSERT_EQ(get(file).size(), size_t(1) << 20);
        settings_files f(file);
        settings_damage damage;
        EXPECT_TRUE(settings_load(f.ctx(), &damage));
        EXPECT_FALSE(damage.left_alone);
        EXPECT_EQ(f.s.window_scale, 2);
        f.s.window_scale = 5;
        ASSERT_TRUE(settings_write(f.ctx()));
        EXPECT_NE(get(file).find("window_scale = 5"), std::string::npos) << "a file that was read is rewritten";
    }
    {
        const std::string over = file_of_size(ini_max_file_size + 1);
        put(file, over);
        settings_files f(file);
        settings_damage damage;
        EXPECT_FALSE(settings_load(f.ctx(), &damage));
        EXPECT_TRUE(damage.left_alone);
        EXPECT_STREQ(damage.reason, "larger than 1 MiB");
        EXPECT_EQ(f.s.window_scale, 3) << "the default";
        f.s.window_scale = 5;
        ASSERT_TRUE(settings_write(f.ctx()));
        EXPECT_EQ(get(file), over) << "never written over";
    }
}

}  // namespace
