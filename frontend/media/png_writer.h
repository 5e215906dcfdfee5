// A small PNG writer for screenshots: 8-bit RGB, no interlace, one IDAT
// chunk holding the whole image as one zlib stream (level 6), filter 0 on
// every row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The largest side the writer accepts; larger pictures are refused rather
// than risking an oversized buffer.
constexpr int png_max_side = 16384;

// Encodes h rows of w * 3 bytes (R, G, B) into a PNG file image in out.
// False for a size outside 1..png_max_side or when memory or compression fails.
bool png_encode(const uint8_t* rgb, int w, int h, std::vector<uint8_t>& out);

// Encodes and writes the file atomically (write_file_atomic): the target is
// either unchanged or the complete new file. True on success.
bool png_write(const char* path, const uint8_t* rgb, int w, int h);
