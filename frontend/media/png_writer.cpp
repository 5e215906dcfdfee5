/*
 * Builds a PNG entirely in memory and then hands the finished bytes to an atomic file write.
 * Pixels are first copied into a buffer with a filter byte ahead of each row, that buffer is
 * compressed, and the chunks are laid out around the result at offsets that depend only on its
 * size. Nothing touches the disk until encoding has succeeded.
 */
#include "frontend/media/png_writer.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "frontend/platform/files.h"

namespace {

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The CRC of a chunk covers its type and data, not its length.
uint32_t chunk_crc(const uint8_t* type_and_data, size_t size) {
    return uint32_t(crc32(0, type_and_data, uInt(size)));
}

}  // namespace

bool png_encode(const uint8_t* rgb, int w, int h, std::vector<uint8_t>& out) {
    out.clear();
    if (!rgb || w <= 0 || h <= 0 || w > png_max_side || h > png_max_side) return false;
    const size_t row = size_t(w) * 3;
    // One extra byte per row holds the filter type. At the largest side this is 16384 * 49153 =
    // 805322752 bytes, which still fits a 32-bit zlib length.
    const size_t raw_size = size_t(h) * (row + 1);
    std::vector<uint8_t> raw, packed;
    try {
        raw.resize(raw_size);
        packed.resize(compressBound(uLong(raw_size)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; y++) {
        uint8_t* dst = raw.data() + size_t(y) * (row + 1);
        dst[0] = 0;  // filter type None
        std::memcpy(dst + 1, rgb + size_t(y) * row, row);
    }
    // compress2 reads n as the room available and overwrites it with the size produced.
    uLongf n = uLongf(packed.size());
    if (compress2(packed.data(), &n, raw.data(), uLong(raw_size), 6) != Z_OK) return false;
    // The chunk length field is 32 bits; keep clear of its top bit as PNG asks.
    if (n > 0x7FFFFFFFu) return false;

    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    try {
        // 57 bytes surround the compressed data: 8 of signature, 25 for IHDR, 12 for IDAT's
        // length, type and CRC, and 12 for the empty IEND.
        out.resize(size_t(n) + 57);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint8_t* p = out.data();
    std::memcpy(p, signature, 8);
    put_be32(p + 8, 13);
    std::memcpy(p + 12, "IHDR", 4);
    put_be32(p + 16, uint32_t(w));
    put_be32(p + 20, uint32_t(h));
    p[24] = 8;  // bit depth
    p[25] = 2;  // colour type RGB
    p[26] = 0;  // compression
    p[27] = 0;  // filter method
    p[28] = 0;  // no interlace
    put_be32(p + 29, chunk_crc(p + 12, 17));
    put_be32(p + 33, uint32_t(n));
    std::memcpy(p + 37, "IDAT", 4);
    std::memcpy(p + 41, packed.data(), n);
    put_be32(p + 41 + n, chunk_crc(p + 37, size_t(n) + 4));
    put_be32(p + 45 + n, 0);
    std::memcpy(p + 49 + n, "IEND", 4);
    put_be32(p + 53 + n, chunk_crc(p + 49 + n, 4));
    return true;
}

bool png_write(const char* path, const uint8_t* rgb, int w, int h) {
    std::vector<uint8_t> file;
    if (!path || !png_encode(rgb, w, h, file)) return false;
    return write_file_atomic(path, file.data(), file.size());
}
