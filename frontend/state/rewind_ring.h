// The rewind ring: compressed machine-state snapshots taken every fourth
// game frame, restored newest first while the rewind hotkey is held.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/game/game_descriptor.h"
#include "frontend/state/rewind_codec.h"

constexpr int32_t rewind_capacity = 4096;
constexpr int rewind_interval = 4;  // frames between snapshots

// One snapshot in one allocation of exactly head + packed_size bytes: u32
// raw_size, u32 packed_size, then a zlib stream (level 1).
struct rewind_entry {
    uint32_t raw_size;
    uint32_t packed_size;
    // packed_size bytes follow
};

// What a position's stream holds.
enum rewind_entry_kind : uint8_t {
    rewind_whole = 0,       // the snapshot's blob
    rewind_difference = 1,  // what rebuilds the snapshot before it from this one's blob
};

// All zero when no ring exists. Only the entries are charged to the budget;
// besides them the ring keeps the newest snapshot's blob unpacked (rewritten
// in place by each snapshot) and the codec's work buffers, a few machine
// states' worth in all.
struct rewind_ring {
    uint8_t** entries;      // capacity pointers, null for an empty position
    uint64_t* entry_sizes;  // bytes charged per position (packed size + 8, the entry's allocation)
    int32_t capacity;
    int32_t head;   // the oldest snapshot
    int32_t count;  // snapshots held
    uint64_t bytes_used;
    uint64_t budget_bytes;
    uint8_t* entry_kinds;  // rewind_entry_kind per position
    rewind_image* newest;  // the newest snapshot's blob, when held
    rewind_codec* codec;
};

// Frees every snapshot and both arrays and zeroes the ring.
void rewind_free(rewind_ring* r);
// Frees any old ring, then makes an empty one of 4,096 positions with a
// budget of rewind_mb MiB. False (the ring left zeroed) when memory runs out.
bool rewind_create(rewind_ring* r, int32_t rewind_mb);
bool rewind_exists(const rewind_ring* r);
// Takes a snapshot through the game's save_state_changes hook (else
// save_state_pieces, else save_state) and keeps it, dropping the oldest ones while the ring is full or
// over its budget (never the newest). False when no snapshot could be made;
// the ring is then unchanged.
bool rewind_push(rewind_ring* r, const game_descriptor* game);
// Takes the game's present state as the ring's first snapshot (the whole one, the
// dearest to pack) and runs the snapshot path twice more on the same state without
// keeping those, so the fresh memory the first snapshots of a game touch (the
// machine's staging buffer, the change log, the codec's buffers) is touched now,
// when no frame waits, and not in the game's first frames. False when no snapshot
// could be made.
bool rewind_prime(rewind_ring* r, const game_descriptor* game);
// Keeps an already compressed whole entry (malloc'ed, ownership passes to the ring).
void rewind_push_entry(rewind_ring* r, uint8_t* entry, uint32_t packed_size);
// Restores the newest snapshot when more than one is held, removing it even
// when it cannot be restored. True when the machine took the state.
bool rewind_step_back(rewind_ring* r, const game_descriptor* game);
