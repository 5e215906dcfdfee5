// Packing and unpacking of rewind snapshots. A snapshot is either whole (the
// machine-state blob deflated) or a difference: the bytes of the snapshot
// before it wherever the two differ, deflated. Consecutive machine states
// differ in a few kilobytes out of megabytes, so a difference is found with a
// fast compare and only those bytes go through zlib.
#pragma once
#include <cstddef>
#include <cstdint>

// Every packed snapshot: u32 raw_size (bytes of its own blob), u32 packed_size,
// then packed_size bytes of zlib stream, in one allocation of exactly that size.
constexpr size_t rewind_entry_head = 8;

// The zlib streams and work buffers, kept from one snapshot to the next.
struct rewind_codec;

rewind_codec* rewind_codec_create();
void rewind_codec_free(rewind_codec* c);

// A whole snapshot of blob. Null when memory runs out or zlib fails.
uint8_t* rewind_pack_whole(rewind_codec* c, const uint8_t* blob, size_t size);
// A difference snapshot of blob that rebuilds `previous` from blob. Null when
// memory runs out or zlib fails.
uint8_t* rewind_pack_difference(rewind_codec* c, const uint8_t* blob, size_t size, const uint8_t* previous,
                                size_t previous_size);

// The blob of a whole snapshot, malloc'ed, its size in *size. Null when the
// entry does not unpack to exactly its raw_size.
uint8_t* rewind_unpack_whole(rewind_codec* c, const uint8_t* entry, size_t* size);
// The blob of the snapshot before a difference snapshot, rebuilt from that
// snapshot's own blob; malloc'ed, its size in *size. Null when the entry is
// damaged or does not belong to `blob`.
uint8_t* rewind_unpack_previous(rewind_codec* c, const uint8_t* entry, const uint8_t* blob, size_t size,
                                size_t* previous_size);

uint32_t rewind_entry_raw_size(const uint8_t* entry);
uint32_t rewind_entry_packed_size(const uint8_t* entry);
