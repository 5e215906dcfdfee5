// Packing and unpacking of rewind snapshots. A snapshot is either whole (the
// machine-state blob deflated) or a difference: the bytes of the snapshot
// before it wherever the two differ, deflated. Consecutive machine states
// differ in a few kilobytes out of megabytes, so a difference is built from
// the log of the blocks a rewrite of the newest blob changed (rewind_image.h),
// and only those bytes go through zlib.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/state/rewind_image.h"

// Every packed snapshot: u32 raw_size (bytes of its own blob), u32 packed_size,
// then packed_size bytes of zlib stream, in one allocation of exactly that size.
constexpr size_t rewind_entry_head = 8;

// The zlib streams and work buffers, kept from one snapshot to the next.
struct rewind_codec;

rewind_codec* rewind_codec_create();
void rewind_codec_free(rewind_codec* c);

// A whole snapshot of blob. Null when memory runs out or zlib fails.
uint8_t* rewind_pack_whole(rewind_codec* c, const uint8_t* blob, size_t size);
// A difference snapshot of the image's blob that rebuilds the blob before its
// last rewrite. Null when memory runs out or zlib fails.
uint8_t* rewind_pack_changes(rewind_codec* c, const rewind_image& image);
// The same from two whole blobs: the difference snapshot of blob that
// rebuilds `previous` from it.
uint8_t* rewind_pack_difference(rewind_codec* c, const uint8_t* blob, size_t size, const uint8_t* previous,
                                size_t previous_size);

// The blob of a whole snapshot, malloc'ed, its size in *size. Null when the
// entry does not unpack to exactly its raw_size.
uint8_t* rewind_unpack_whole(rewind_codec* c, const uint8_t* entry, size_t* size);
// The same into the image's blob; false (the blob then unknown) on failure.
bool rewind_unpack_whole_into(rewind_codec* c, const uint8_t* entry, rewind_image& image);
// Turns the image's blob, which must be the one a difference snapshot was
// made of, into the blob of the snapshot before it, in place. False when the
// entry is damaged or does not belong to the blob, which is then unchanged.
bool rewind_rebuild_previous(rewind_codec* c, const uint8_t* entry, rewind_image& image);
// The same from a blob to a new one: malloc'ed, its size in *previous_size.
uint8_t* rewind_unpack_previous(rewind_codec* c, const uint8_t* entry, const uint8_t* blob, size_t size,
                                size_t* previous_size);

uint32_t rewind_entry_raw_size(const uint8_t* entry);
uint32_t rewind_entry_packed_size(const uint8_t* entry);
