/*
 * Pictures are encoded to PNG here and checked three ways: libpng decodes them back to the same
 * pixels, the bytes are compared with a chunk layout and a zlib stream built by hand, and files on
 * disk are read back whole. The first cases work in memory on a synthetic image. The later ones
 * write into a temporary folder made for the test, through the plain PNG writer and then through
 * the screenshot calls, whose toasts a recorder catches. Refused or failed writes must leave an
 * old file in place and no temporary file behind.
 */
#include "frontend/media/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/frontend/support/leftover_temporary_files.h"
#include "tests/frontend/support/notice_recorder.h"
#include "tests/frontend/support/temp_folder.h"

namespace {

// PNG stores its integers with the high byte first, so 00 00 00 0D reads as 13. The casts come
// before the shifts because a byte of 0x80 or more, shifted left by 24 as an int, would run into
// the sign bit.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::vector<uint8_t> test_image(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            // The three channels follow different formulas in x and y, so swapped channels or
            // swapped axes show up as a mismatch. The casts wrap at 256: x 40, y 0 gives 280,
            // stored as 24.
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 13);
            p[2] = uint8_t((x ^ y) * 3);
        }
    return rgb;
}

// Decodes an 8-bit RGB PNG with libpng; false when libpng refuses it.
bool decode_png(const std::vector<uint8_t>& file, int* w, int* h, std::vector<uint8_t>& rgb) {
    png_image img;
    // libpng wants the structure zeroed and its version set before the read begins; otherwise it
    // refuses the call.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, file.data(), file.size())) return false;
    // The output format has to be chosen between the two read calls and before PNG_IMAGE_SIZE,
    // which works out the buffer size from it: three bytes a pixel for RGB.
    img.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means rows packed without padding, the same layout test_image makes, so
    // the two vectors can be compared directly.
    bool ok = png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
    *w = int(img.width);
    *h = int(img.height);
    png_image_free(&img);
    return ok;
}

TEST(png_writer, libpng_decodes_the_image_pixel_for_pixel) {
    // The smallest picture, both orientations of a full frame, and a width of 17, whose 51-byte
    // rows would expose any padding to a multiple of four.
    struct { int w, h; } sizes[] = {{1, 1}, {320, 224}, {224, 320}, {17, 3}};
    for (auto sz : sizes) {
        auto rgb = test_image(sz.w, sz.h);
        std::vector<uint8_t> file;
        ASSERT_TRUE(png_encode(rgb.data(), sz.w, sz.h, file));
        int w = 0, h = 0;
        std::vector<uint8_t> back;
        ASSERT_TRUE(decode_png(file, &w, &h, back)) << sz.w << "x" << sz.h;
        EXPECT_EQ(w, sz.w);
        EXPECT_EQ(h, sz.h);
        EXPECT_EQ(back, rgb);
    }
}

TEST(png_writer, file_layout_is_signature_ihdr_one_idat_and_iend) {
    const int w = 5, h = 4;
    auto rgb = test_image(w, h);
    std::vector<uint8_t> file;
    ASSERT_TRUE(png_encode(rgb.data(), w, h, file));
    const uint8_t sig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // 57 is the size without image data: 8 for the signature, 25 for IHDR (4 length, 4 type, 13
    // data, 4 CRC), and 12 each for the framing of IDAT and IEND.
    ASSERT_GE(file.size(), 57u);
    EXPECT_EQ(std::memcmp(file.data(), sig, 8), 0);
    const uint8_t* p = file.data();
    EXPECT_EQ(be32(p + 8), 13u);
    EXPECT_EQ(std::memcmp(p + 12, "IHDR", 4), 0);
    EXPECT_EQ(be32(p + 16), uint32_t(w));
    EXPECT_EQ(be32(p + 20), uint32_t(h));
    // Eight bits a channel, colour type 2 for RGB, then the standard compression and filter
    // methods and no interlacing.
    const uint8_t ihdr_tail[5] = {8, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p + 24, ihdr_tail, 5), 0);
    // A chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset 12.
    EXPECT_EQ(be32(p + 29), uint32_t(crc32(0, p + 12, 17)));
    // IDAT starts at 8 + 25 = 33 with its length; its type is at 37 and its data at 41, so offsets
    // past the data add n.
    uint32_t n = be32(p + 33);
    EXPECT_EQ(file.size(), size_t(n) + 57);
    EXPECT_EQ(std::memcmp(p + 37, "IDAT", 4), 0);
    EXPECT_EQ(be32(p + 41 + n), uint32_t(crc32(0, p + 37, n + 4)));
    EXPECT_EQ(be32(p + 45 + n), 0u);
    EXPECT_EQ(std::memcmp(p + 49 + n, "IEND", 4), 0);
    EXPECT_EQ(be32(p + 53 + n), 0xAE426082u);  // the CRC every IEND chunk has

    // The stream is the raw rows, each led by filter byte 0, at level 6.
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + y * w * 3, rgb.begin() + (y + 1) * w * 3);
    }
    std::vector<uint8_t> expect(compressBound(raw.size()));
    // compress2 reads en as the room available and overwrites it with the length used. The raw
    // input is 4 rows of 1 + 15 bytes, 64 in all.
    uLongf en = expect.size();
    ASSERT_EQ(compress2(expect.data(), &en, raw.data(), raw.size(), 6), Z_OK);
    // This has to stop the test on a mismatch, since the comparison below reads n bytes from both
    // buffers.
    ASSERT_EQ(n, en);
    EXPECT_EQ(std::memcmp(p + 41, expect.data(), n), 0);
}

TEST(png_writer, refuses_empty_or_oversized_pictures) {
    // One pixel is enough even for the oversized width, because a refusal must come before any
    // pixel is read.
    uint8_t px[3] = {1, 2, 3};
    std::vector<uint8_t> file;
    EXPECT_FALSE(png_encode(px, 0, 1, file));
    EXPECT_FALSE(png_encode(px, 1, 0, file));
    EXPECT_FALSE(png_encode(px, -1, 1, file));
    EXPECT_FALSE(png_encode(px, png_max_side + 1, 1, file));
    EXPECT_FALSE(png_encode(nullptr, 1, 1, file));
    EXPECT_TRUE(file.empty());
}

class png_file_test : public ::testing::Test {
protected:
    temp_folder folder{"fe_png"};
    std::string dir;
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        dir = folder.path;
    }
    static bool exists(const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0;
    }
};

TEST_F(png_file_test, writes_the_file_whole_or_not_at_all) {
    auto rgb = test_image(8, 6);
    std::string path = dir + "/shot.png";
    ASSERT_TRUE(png_write(path.c_str(), rgb.data(), 8, 6));
    std::vector<uint8_t> expect;
    ASSERT_TRUE(png_encode(rgb.data(), 8, 6, expect));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The 16 spare bytes let a file longer than expected show up as a size difference instead of
    // being cut to the right length.
    std::vector<uint8_t> got(expect.size() + 16);
    got.resize(std::fread(got.data(), 1, got.size(), f));
    std::fclose(f);
    EXPECT_EQ(got, expect);
    EXPECT_EQ(leftover_temporary_files(dir), std::vector<std::string>{});

    // png_write does not create folders, so a path through missing ones fails and leaves nothing
    // there.
    std::string missing = dir + "/no/such/folder/shot.png";
    EXPECT_FALSE(png_write(missing.c_str(), rgb.data(), 8, 6));
    EXPECT_FALSE(exists(missing));
    EXPECT_FALSE(png_write(path.c_str(), rgb.data(), 0, 6));
    EXPECT_TRUE(exists(path));  // a refused write leaves the old file
    EXPECT_EQ(leftover_temporary_files(dir), std::vector<std::string>{});
}

}  // namespace

#include "frontend/media/screenshot.h"

namespace {

// A file that cannot be opened gives an empty vector, which decode_png then refuses.
std::vector<uint8_t> read_all(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

// Blue holds y and green the low byte of x, so a pixel tells where it came from. From x 256 on,
// the shift carries into red: x 300 gives red 1, green 44.
picture_output test_picture() {
    picture_output p;
    p.width = 320;
    p.height = 224;
    p.frame_xrgb.resize(320 * 224);
    for (int y = 0; y < 224; y++)
        for (int x = 0; x < 320; x++) p.frame_xrgb[size_t(y) * 320 + x] = uint32_t(x) << 8 | uint32_t(y);
    return p;
}

TEST(screenshot_name, time_stamp_and_frame_number) {
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, so month 2 prints as 03.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    char name[128];
    // The frame number keeps its last three digits, 12345 becoming 345 and 7 becoming 007. The
    // last argument is a try number that adds a suffix from 2 on.
    screenshot_name(name, sizeof name, t, 12345, 1);
    EXPECT_STREQ(name, "shot-20260307-090503-345.png");
    screenshot_name(name, sizeof name, t, 7, 2);
    EXPECT_STREQ(name, "shot-20260307-090503-007-2.png");
}

TEST_F(png_file_test, screenshot_is_turned_as_displayed_and_never_replaced) {
    picture_output p = test_picture();
    notice_recorder seen;
    const fe_notify notify = seen.sink();
    char first[2048], second[2048];
    ASSERT_TRUE(screenshot_take(p, 1, dir.c_str(), 42, &notify, first, sizeof first));
    EXPECT_EQ(seen.last_toast().rfind("Screenshot saved: shot-", 0), 0u) << seen.last_toast();
    EXPECT_EQ(seen.last_toast().find("/"), std::string::npos);  // the file name alone
    ASSERT_TRUE(screenshot_take(p, 1, dir.c_str(), 42, &notify, second, sizeof second));
    EXPECT_STRNE(first, second);  // same second, same frame number: a new name
    EXPECT_TRUE(exists(first));
    EXPECT_TRUE(exists(second));

    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(decode_png(read_all(first), &w, &h, rgb));
    EXPECT_EQ(w, 224);
    EXPECT_EQ(h, 320);
    // The top-left pixel is the source's bottom-left (x 0, y 223).
    EXPECT_EQ(rgb[0], 0);
    // Source pixel (0, 223) is 0x0000DF, so checking it by hand pins the direction of the turn
    // without relying on picture_turn_rgb below.
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 223);
    std::vector<uint8_t> expect(320 * 224 * 3);
    picture_turn_rgb(p.frame_xrgb.data(), 320, 224, 1, expect.data());
    EXPECT_EQ(rgb, expect);
}

TEST_F(png_file_test, screenshot_failure_names_the_full_path) {
    picture_output p = test_picture();
    notice_recorder seen;
    const fe_notify notify = seen.sink();
    // A file where the folder should be: it cannot be made, and that is the reason.
    std::string folder = dir + "/blocked";
    put(folder, "a file in the folder's place");
    EXPECT_FALSE(screenshot_take(p, 0, folder.c_str(), 1, &notify));
    EXPECT_EQ(seen.last_toast().rfind("Screenshot failed: " + folder + "/shot-", 0), 0u) << seen.last_toast();
    const std::string end = ".png: Not a directory";
    // The min keeps the start of the substring from wrapping below zero when the toast is shorter
    // than the expected ending.
    EXPECT_EQ(seen.last_toast().substr(seen.last_toast().size() - std::min(seen.last_toast().size(), end.size())), end)
        << seen.last_toast();
    // A missing one (removed since the start made it) is made.
    const std::string missing = dir + "/missing";
    EXPECT_TRUE(screenshot_take(p, 0, missing.c_str(), 1, &notify)) << seen.last_toast();
    EXPECT_TRUE(std::filesystem::is_directory(missing));
}

TEST_F(png_file_test, exit_screenshot_is_the_unturned_picture) {
    picture_output p = test_picture();
    std::string path = dir + "/exit.png";
    ASSERT_TRUE(picture_write_png(p, 0, path.c_str()));
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(decode_png(read_all(path), &w, &h, rgb));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 224);
    // Row 10, column 20 of an unturned 320-wide picture: green gives x, 20, and blue gives y, 10.
    EXPECT_EQ(rgb[(10 * 320 + 20) * 3 + 1], 20);
    EXPECT_EQ(rgb[(10 * 320 + 20) * 3 + 2], 10);
}

}  // namespace
