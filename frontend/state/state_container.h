// The FESTATE1 save-state container: a header naming the game, the adapter
// version and the ROM set, a half-size RGB565 thumbnail of the picture, the
// machine-state blob unchanged, and a CRC-32 over everything before it.
//
// Layout (little-endian), T = thumb_width x thumb_height x 2, S = state size:
//   0 "FESTATE1" | 8 u32 version 1 | 12 game id[16] | 28 adapter version[32]
//   60 u32 ROM fingerprint | 64 i64 saved time (s since 1970, UTC)
//   72 u32 frames played | 76 u16 thumb width | 78 u16 thumb height
//   80 thumbnail (T bytes) | 80+T u32 S | 84+T blob (S bytes) | 84+T+S u32 CRC-32
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/game/game_descriptor.h"

constexpr char fe_state_magic[8] = {'F', 'E', 'S', 'T', 'A', 'T', 'E', '1'};
constexpr uint32_t fe_state_version = 1;
constexpr size_t fe_state_header_size = 80;  // bytes before the thumbnail
constexpr size_t fe_state_overhead = 88;     // header, state size and CRC
constexpr int32_t fe_thumb_max = 1024;       // largest thumbnail side a container may hold

// The header's fields as read from a container.
struct fe_state_header {
    char magic[8];
    uint32_t version;
    char game_id[16];          // NUL-padded; a full 16 bytes has no terminator
    char adapter_version[32];  // NUL-padded
    uint32_t rom_fingerprint;
    int64_t saved_time;
    uint32_t frames_played;
    uint16_t thumb_width;
    uint16_t thumb_height;
};

// Decodes the first 80 bytes of a container (the caller checks the size).
fe_state_header state_header_read(const uint8_t* data);

// What the slot list shows of a container, filled by state_parse once the
// thumbnail's size is known to fit; thumbnail then points at the W x H RGB565
// pixels (u16 little-endian, rows top to bottom) inside the data, and stays
// null when the container's total size does not add up.
struct state_summary {
    int64_t saved_time;
    uint32_t frames_played;
    int32_t thumb_width;
    int32_t thumb_height;
    const uint8_t* thumbnail;
};

// What goes into a new container.
struct state_contents {
    const char* game_id;          // cut to 15 characters
    const char* adapter_version;  // null: empty; cut to 31 characters
    uint32_t rom_fingerprint;
    int64_t saved_time;
    uint32_t frames_played;
    const uint32_t* picture;  // XRGB8888, picture_width x picture_height; null: black thumbnail
    int32_t picture_width;
    int32_t picture_height;
    const uint8_t* blob;
    size_t blob_size;
};

// Wraps a blob in a new container in one malloc'ed block (free with free()).
// The thumbnail is every second pixel of every second row. Null when the
// thumbnail would be empty or larger than 1,024 on a side, the blob does not
// fit a 32-bit size, or memory runs out.
uint8_t* state_container_make(const state_contents& c, size_t* size);

// The container of the running game: the blob of the save_state hook, the
// descriptor's identity, the ROM fingerprint (0 without the hook), the wall
// clock and the low 32 bits of the frame count, and a thumbnail of the last
// fetched picture (descriptor width x height, or null). Null when the game
// has no save_state hook, it gives no blob, or the container cannot be made.
uint8_t* state_build(const game_descriptor* game, const uint32_t* picture, uint64_t frame_count,
                     size_t* size);

// CRC-32 with zlib's polynomial, starting from 0.
uint32_t state_crc32(const uint8_t* data, size_t size);

// Checks a container against the running game, in this order: size, magic,
// CRC, version, game id, ROM fingerprint (when the game has the hook),
// thumbnail size, total size, then the game's validate_state hook. Returns
// the blob inside the data (its size in *blob_size), or null with the reason
// in err. A summary, when given, is filled as soon as the thumbnail check
// passed. The adapter version is not compared. An empty file is "file is
// empty"; one shorter than its header says (a copy cut short) is "file is
// truncated", with "(N of M bytes)" where the header gives M; any other
// checksum failure, a single damaged byte anywhere included, is "file is
// damaged (checksum mismatch)".
const uint8_t* state_parse(const uint8_t* data, size_t size, const game_descriptor* game,
                           state_summary* summary, size_t* blob_size, char* err, size_t err_size);
