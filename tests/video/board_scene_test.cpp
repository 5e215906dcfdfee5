// The video on the board: a test ROM set whose 68EC020 program draws a scene
// (palette, two playfields with a blended band, text, line RAM, sprites). The
// frame is compared with a committed reference image and, so that the reference
// is not merely what the code drew, a handful of pixels with values worked out
// by hand from the tile, palette and line RAM words of the program.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/w5_machine.h"
#include "tests/video/video_rig.h"
#include "tools/romset_builder/romset_builder.h"

namespace {

constexpr int row_sprite_a = 4, row_sprite_b = 5, row_sprite_hi = 12, row_tile_a = 16, row_tile_b = 17,
              row_tile_hi = 20;

// The set's graphics files: playfield tile 1 a checkerboard of 4 x 4 cells of pens 1
// and 2, tile 2 solid pen 3, tile 3 solid pen 1; sprite tile 1 pen 1 on its left half
// and pen 2 on its right half.
romset::content scene_content() {
    std::vector<uint8_t> tiles(4 * 128), tiles_hi(4 * 64), sprites(2 * 128), sprites_hi(2 * 64);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            video_rig::put_tile_pen(tiles, tiles_hi, false, 1, x, y, uint8_t(1 + ((x / 4 + y / 4) & 1)));
            video_rig::put_tile_pen(tiles, tiles_hi, false, 2, x, y, 3);
            video_rig::put_tile_pen(tiles, tiles_hi, false, 3, x, y, 1);
            video_rig::put_tile_pen(sprites, sprites_hi, true, 1, x, y, uint8_t(x < 8 ? 1 : 2));
        }
    romset::content c;
    std::string err;
    EXPECT_TRUE(romset::read_file(std::string(VIDEO_PROG_DIR) + "/scene.bin", c.program, err)) << err;
    c.sound_program = {0x00, 0x00, 0xff, 0xf0, 0x00, 0xc0, 0x00, 0x10, 0x4e, 0x71, 0x60, 0xfe};
    c.fill = romset::fill_kind::zero;
    // Playfield tiles: 16-bit pairs, bytes 0-1 of each four from the first file.
    auto& ta = c.rows[row_tile_a];
    auto& tb = c.rows[row_tile_b];
    for (size_t b = 0; b < tiles.size(); b++) {
        auto& file = (b % 4) < 2 ? ta : tb;
        const size_t at = (b / 4) * 2 + (b % 2);
        if (file.size() <= at) file.resize(at + 1, 0);
        file[at] = tiles[b];
    }
    c.rows[row_tile_hi] = tiles_hi;
    // Sprites: byte pairs, even bytes from the first file.
    auto& sa = c.rows[row_sprite_a];
    auto& sb = c.rows[row_sprite_b];
    for (size_t b = 0; b < sprites.size(); b++) {
        auto& file = (b % 2) == 0 ? sa : sb;
        if (file.size() <= b / 2) file.resize(b / 2 + 1, 0);
        file[b / 2] = sprites[b];
    }
    c.rows[row_sprite_hi] = sprites_hi;
    return c;
}

std::string scene_set() {
    namespace fs = std::filesystem;
    static std::string path;
    if (!path.empty()) return path;
    std::error_code ec;
    fs::create_directories(VIDEO_ROMSET_DIR, ec);
    const std::string zip = std::string(VIDEO_ROMSET_DIR) + "/scene.zip";
    const std::string tmp = zip + ".tmp" + std::to_string(::getpid());
    std::string err;
    EXPECT_TRUE(romset::build_set(tmp, scene_content(), err)) << err;
    fs::rename(tmp, zip, ec);
    EXPECT_FALSE(ec) << ec.message();
    return path = zip;
}

// A machine powered on with the scene's set, after `frames` frames. With `small`, the
// graphics regions are cut down to the few tiles the scene uses before power-on,
// which the video decodes in no time.
std::unique_ptr<w5_machine> started(int frames, bool small = false) {
    auto m = std::make_unique<w5_machine>();
    std::string err;
    EXPECT_TRUE(m->load_roms(scene_set().c_str(), err)) << err;
    if (small) {
        m->rom_regions.sprite_gfx.resize(2 * 128);
        m->rom_regions.sprite_gfx_hi.resize(2 * 64);
        m->rom_regions.tile_gfx.resize(4 * 128);
        m->rom_regions.tile_gfx_hi.resize(4 * 64);
    }
    m->start();
    for (int i = 0; i < frames; i++) m->run_frame();
    return m;
}

// The visible 320 x 224 window as 0xRRGGBB.
std::vector<uint32_t> visible(const w5_video& v) {
    std::vector<uint32_t> out;
    for (int y = v.visible_area.top; y <= v.visible_area.bottom; y++)
        for (int x = v.visible_area.left; x <= v.visible_area.right; x++) out.push_back(v.bitmap.pix(x, y) & 0xffffff);
    return out;
}

constexpr int ref_w = 320, ref_h = 224;

bool read_png(const std::string& path, std::vector<uint32_t>& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    if (img.width != ref_w || img.height != ref_h) {
        png_image_free(&img);
        return false;
    }
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return false;
    out.resize(size_t(ref_w) * ref_h);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}

bool write_png(const std::string& path, const std::vector<uint32_t>& px) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = ref_w;
    img.height = ref_h;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(px.size() * 3);
    for (size_t i = 0; i < px.size(); i++) {
        rgb[3 * i] = uint8_t(px[i] >> 16);
        rgb[3 * i + 1] = uint8_t(px[i] >> 8);
        rgb[3 * i + 2] = uint8_t(px[i]);
    }
    return png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

TEST(BoardScene, FrameShowsHandWorkedPixelsAndMatchesTheReference) {
    // Sprites trail sprite RAM by two frames: four frames show everything.
    auto m = started(4);
    const w5_video& v = m->video;
    auto rgb = [&](int x, int y) { return v.bitmap.pix(x, y) & 0xffffff; };
    struct px {
        const char* what;
        int x, y;
        uint32_t want;
    } pixels[] = {
        // Composed column x - 46 shows playfield 1 pixel x - 46 + 40, line L its row L.
        {"background right of playfield 1", 300, 100, 0x000040},
        {"checkerboard pen 2 (tile x 12, y 2)", 50, 50, 0x0064ff},
        {"text diagonal, pen 1 in colour 2", 85, 40, 0xffffff},
        {"text pen 0 shows playfield 1 pen 1", 86, 40, 0xc86400},
        {"the solid tile at column 5, row 3", 90, 55, 0xffff00},
        {"sprite, left half", 150, 60, 0x00ff00},
        {"sprite, right half", 158, 60, 0xff00ff},
        {"flipped sprite, left half", 250, 200, 0xff00ff},
        {"flipped sprite, right half", 258, 200, 0x00ff00},
        // Red 255 * 225 >> 8 = 224, then the opaque layer under it with factor 32:
        // playfield 1 pen 1 (200, 100, 0) adds (25, 12, 0); 8 pixels of row scroll from line 100.
        {"band over playfield 1", 60, 140, 0xf90c00},
        // The same over the sprite, which is not blending: green 255 * 32 >> 8 = 31.
        {"band over a sprite", 200, 140, 0xe01f00},
        // Playfield 1 ends at pixel 287. Above line 100 bitmap column 290 shows pixel 284
        // (tile x 12, row 90: pen 2); from line 100 the 8 pixels of row scroll make it 292, past the end.
        {"no row scroll above line 100", 290, 90, 0x0064ff},
        {"row scroll from line 100", 290, 120, 0x000040},
    };
    for (const auto& p : pixels) EXPECT_EQ(rgb(p.x, p.y), p.want) << p.what << " at " << p.x << "," << p.y;

    // The reference was made by this test (VIDEO_WRITE_REFERENCE=1 writes it anew).
    const std::vector<uint32_t> got = visible(v);
    const std::string ref = std::string(VIDEO_DATA_DIR) + "/board_scene.png";
    if (std::getenv("VIDEO_WRITE_REFERENCE")) {
        ASSERT_TRUE(write_png(ref, got)) << ref;
    }
    std::vector<uint32_t> want;
    ASSERT_TRUE(read_png(ref, want)) << ref;
    size_t differ = 0, first = got.size();
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != want[i]) {
            differ++;
            if (first == got.size()) first = i;
        }
    EXPECT_EQ(differ, 0u) << "first difference at x " << first % ref_w << ", y " << first / ref_w;
}

TEST(BoardScene, StateRoundTripAcrossTheSpriteLag) {
    // After one frame the sprites are only in the buffered copy: none is drawn yet.
    auto a = started(1, true);
    ASSERT_EQ(a->video.sprite_count(), 0u);
    ASSERT_EQ(a->video.sprite_buffer[8], 1);  // entry 1's tile in the copy taken at the vblank
    std::vector<uint8_t> blob;
    a->save_state(blob);
    auto b = started(0, true);
    ASSERT_TRUE(b->load_state(blob.data(), blob.size()));
    for (int frame = 0; frame < 3; frame++) {
        a->run_frame();
        b->run_frame();
        ASSERT_EQ(visible(a->video), visible(b->video)) << "frame " << frame;
    }
    EXPECT_EQ(b->video.bitmap.pix(150, 60) & 0xffffff, 0x00ff00u);
}

}  // namespace
