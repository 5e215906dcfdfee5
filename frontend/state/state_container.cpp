/*
 * Packs a game's state blob and picture into one checksummed little-endian block and takes such a
 * block apart again. state_build collects the running game's blob and identity for
 * state_container_make, which works out the whole size, allocates once and fills the fields at
 * fixed offsets, the CRC last because it covers everything before it. state_parse allocates
 * nothing: its earlier checks make the later reads possible, and the pointer it returns lies
 * inside the caller's data.
 */
#include "frontend/state/state_container.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t get32(const uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit. Bytes 78 56 34 12 give 0x12345678.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t get64(const uint8_t* p) {
    return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32;
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

void put64(uint8_t* p, uint64_t v) {
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}

// Copies a text into a NUL-padded field, keeping at most size - 1 bytes.
void put_text(uint8_t* field, size_t size, const char* text) {
    if (!text) return;
    // The terminator is not written here: the field must already be zero, as calloc leaves it in
    // state_container_make. A 20-character id in a 16-byte field keeps 15 characters.
    size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
}

void fail(char* err, size_t err_size, const char* text) {
    if (err && err_size > 0) std::snprintf(err, err_size, "%s", text);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue and ignores the pixel's upper byte:
// 0xFF8040 gives 31, 32 and 8, packed as 0xFC08.
uint16_t xrgb_to_rgb565(uint32_t p) {
    uint32_t r = (p >> 19) & 0x1F, g = (p >> 10) & 0x3F, b = (p >> 3) & 0x1F;
    return uint16_t(r << 11 | g << 5 | b);
}

// The stored game id as printable text: at most 16 bytes (a full field has no
// terminator), control characters shown as "?".
void printable_id(const char* field, char out[17]) {
    size_t n = strnlen(field, 16);
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(field[i]);
        out[i] = (c < 0x20 || c == 0x7F) ? '?' : char(c);
    }
    out[n] = '\0';
}

// Whether the stored id is the one this game writes: its id cut to 15 bytes.
bool same_game_id(const char* field, const char* id) {
    if (!id) id = "";
    size_t stored = strnlen(field, 16);
    size_t expect = strnlen(id, 15);
    // A stored field with all 16 bytes in use never matches, as the expected length stops at 15.
    return stored == expect && std::memcmp(field, id, stored) == 0;
}

// Whether a file whose checksum does not match was cut short rather than
// damaged: the thumbnail's sides are this game's own and the sizes in its
// header add up to more than the file holds, and no single damaged size field
// explains it (with the state size the file's length gives, the checksum
// would match). *whole is the length the header gives, 0 when the file ends
// before its state size.
bool cut_short(const uint8_t* data, size_t size, const game_descriptor* game, uint64_t* whole) {
    *whole = 0;
    // state_parse has made sure of 88 bytes, so these can be read, but the checksum has already
    // failed; hence the comparison with half the game's picture, the size state_build writes.
    const uint16_t w = get16(data + 76), h = get16(data + 78);
    if (game ? (w != game->width / 2 || h != game->height / 2)
             : (w < 1 || w > fe_thumb_max || h < 1 || h > fe_thumb_max))
        return false;
    const uint64_t thumb = uint64_t(w) * uint64_t(h) * 2;
    if (uint64_t(size) < fe_state_header_size + thumb + 4) return true;
    *whole = fe_state_overhead + thumb + get32(data + fe_state_header_size + thumb);
    if (*whole <= uint64_t(size)) return false;
    // The state size is there but the checksum is not whole; returning here also keeps the
    // subtraction below from wrapping.
    if (uint64_t(size) < fe_state_overhead + thumb) return true;
    uint8_t fitting[4];
    // Tries the other explanation, a complete file with a wrong state size: the checksum is worked
    // out with the size that fits the file's length in place of the stored one. A match with the
    // last four bytes means damage, a mismatch a cut file.
    put32(fitting, uint32_t(uint64_t(size) - fe_state_overhead - thumb));
    const size_t at = fe_state_header_size + size_t(thumb);
    uLong crc = crc32_z(0, data, at);
    crc = crc32_z(crc, fitting, 4);
    crc = crc32_z(crc, data + at + 4, size - 4 - (at + 4));
    return uint32_t(crc) != get32(data + size - 4);
}

}  // namespace

uint32_t state_crc32(const uint8_t* data, size_t size) {
    return uint32_t(crc32_z(0, data, size));
}

fe_state_header state_header_read(const uint8_t* p) {
    fe_state_header h;
    std::memcpy(h.magic, p, 8);
    h.version = get32(p + 8);
    std::memcpy(h.game_id, p + 12, 16);
    std::memcpy(h.adapter_version, p + 28, 32);
    h.rom_fingerprint = get32(p + 60);
    h.saved_time = int64_t(get64(p + 64));
    h.frames_played = get32(p + 72);
    h.thumb_width = get16(p + 76);
    h.thumb_height = get16(p + 78);
    return h;
}

uint8_t* state_container_make(const state_contents& c, size_t* size) {
    if (size) *size = 0;
    // Halving drops the last column or row of an odd-sized picture; a side of 1 becomes 0 and is
    // refused.
    int32_t w = c.picture_width / 2, h = c.picture_height / 2;
    if (w < 1 || h < 1 || w > fe_thumb_max || h > fe_thumb_max) return nullptr;
    if (c.blob_size > UINT32_MAX || (c.blob_size > 0 && !c.blob)) return nullptr;
    uint64_t thumb = uint64_t(w) * uint64_t(h) * 2;
    uint64_t total = fe_state_overhead + thumb + c.blob_size;
    if (total > SIZE_MAX) return nullptr;
    // Zeroed memory is needed twice: put_text leaves its padding to it, and without a picture the
    // thumbnail stays black.
    uint8_t* out = static_cast<uint8_t*>(std::calloc(1, size_t(total)));
    if (!out) return nullptr;
    std::memcpy(out, fe_state_magic, 8);
    put32(out + 8, fe_state_version);
    put_text(out + 12, 16, c.game_id);
    put_text(out + 28, 32, c.adapter_version);
    put32(out + 60, c.rom_fingerprint);
    put64(out + 64, uint64_t(c.saved_time));
    put32(out + 72, c.frames_played);
    put16(out + 76, uint16_t(w));
    put16(out + 78, uint16_t(h));
    uint8_t* px = out + fe_state_header_size;
    if (c.picture) {
        for (int32_t y = 0; y < h; y++) {
            const uint32_t* row = c.picture + size_t(2 * y) * size_t(c.picture_width);
            for (int32_t x = 0; x < w; x++, px += 2) put16(px, xrgb_to_rgb565(row[2 * x]));
        }
    }
    uint8_t* tail = out + fe_state_header_size + thumb;
    put32(tail, uint32_t(c.blob_size));
    if (c.blob_size > 0) std::memcpy(tail + 4, c.blob, c.blob_size);
    put32(out + total - 4, state_crc32(out, size_t(total - 4)));
    if (size) *size = size_t(total);
    return out;
}

uint8_t* state_build(const game_descriptor* game, const uint32_t* picture, uint64_t frame_count,
                     size_t* size) {
    if (size) *size = 0;
    if (!game || !game->save_state) return nullptr;
    size_t blob_size = 0;
    uint8_t* blob = game->save_state(&blob_size);
    if (!blob) return nullptr;
    state_contents c{};
    c.game_id = game->id;
    c.adapter_version = game->version;
    c.rom_fingerprint = game->rom_fingerprint ? game->rom_fingerprint() : 0;
    c.saved_time = int64_t(std::time(nullptr));
    c.frames_played = uint32_t(frame_count);
    c.picture = picture;
    c.picture_width = game->width;
    c.picture_height = game->height;
    c.blob = blob;
    c.blob_size = blob_size;
    uint8_t* out = state_container_make(c, size);
    std::free(blob);
    return out;
}

// The result is good only as long as data is. An empty state still gives a non-null pointer, with
// *blob_size 0, so test the pointer and not the size.
const uint8_t* state_parse(const uint8_t* data, size_t size, const game_descriptor* game,
                           state_summary* summary, size_t* blob_size, char* err, size_t err_size) {
    if (blob_size) *blob_size = 0;
    if (err && err_size > 0) err[0] = '\0';
    if (!data || size == 0) {
        fail(err, err_size, "file is empty");
        return nullptr;
    }
    if (size < fe_state_overhead) {
        fail(err, err_size, "file is truncated");
        return nullptr;
    }
    if (std::memcmp(data, fe_state_magic, 8) != 0) {
        fail(err, err_size, "not a save state");
        return nullptr;
    }
    // Checked before any header field but the magic, so a damaged id or version is reported as
    // damage and not as another game's state.
    if (get32(data + size - 4) != state_crc32(data, size - 4)) {
        uint64_t whole = 0;
        if (!cut_short(data, size, game, &whole)) {
            fail(err, err_size, "file is damaged (checksum mismatch)");
        } else if (whole == 0) {
            fail(err, err_size, "file is truncated");
        } else if (err && err_size > 0) {
            std::snprintf(err, err_size, "file is truncated (%zu of %llu bytes)", size, (unsigned long long)whole);
        }
        return nullptr;
    }
    fe_state_header h = state_header_read(data);
    if (h.version != fe_state_version) {
        if (err && err_size > 0)
            std::snprintf(err, err_size, "unsupported container version %u", unsigned(h.version));
        return nullptr;
    }
    if (!same_game_id(h.game_id, game ? game->id : nullptr)) {
        char id[17];
        printable_id(h.game_id, id);
        if (err && err_size > 0) std::snprintf(err, err_size, "state belongs to another game (%.16s)", id);
        return nullptr;
    }
    if (game && game->rom_fingerprint && h.rom_fingerprint != game->rom_fingerprint()) {
        fail(err, err_size, "state was made with a different ROM revision");
        return nullptr;
    }
    // Sizes in 64 bits: no stored size can wrap past the end of the data.
    uint64_t thumb = uint64_t(h.thumb_width) * uint64_t(h.thumb_height) * 2;
    // size - 4 < 84 + thumb is the same test as size < 88 + thumb: past it the thumbnail, the
    // state size and the checksum all fit, so the state size can be read.
    if (h.thumb_width < 1 || h.thumb_width > fe_thumb_max || h.thumb_height < 1 ||
        h.thumb_height > fe_thumb_max || uint64_t(size) - 4 < 84 + thumb) {
        fail(err, err_size, "file is damaged (thumbnail)");
        return nullptr;
    }
    // Filled before the last checks, so that a container refused by one of them can still be
    // listed with its time.
    if (summary) {
        summary->saved_time = h.saved_time;
        summary->frames_played = h.frames_played;
        summary->thumb_width = h.thumb_width;
        summary->thumb_height = h.thumb_height;
        summary->thumbnail = nullptr;
    }
    uint64_t state_size = get32(data + fe_state_header_size + thumb);
    // The match must be exact: surplus bytes are refused as well as missing ones, and the blob
    // handed out ends right before the checksum.
    if (uint64_t(size) != fe_state_overhead + thumb + state_size) {
        fail(err, err_size, "file is damaged (size mismatch)");
        return nullptr;
    }
    if (summary) summary->thumbnail = data + fe_state_header_size;
    const uint8_t* blob = data + fe_state_header_size + thumb + 4;
    // err is still empty at this point, so finding it empty after a refusal means that the hook
    // gave no reason.
    if (game && game->validate_state && !game->validate_state(blob, size_t(state_size), err, err_size)) {
        // The hook's reason stays; make sure there is one.
        if (err && err_size > 0 && !err[0]) fail(err, err_size, "the game refused the state");
        return nullptr;
    }
    if (blob_size) *blob_size = size_t(state_size);
    return blob;
}
