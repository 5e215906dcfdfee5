// The rewind ring: compressed machine-state snapshots taken every fourth
// game frame, restored newest first while the rewind hotkey is held.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/game_descriptor.h"

constexpr int32_t rewind_capacity = 4096;
constexpr int rewind_interval = 4;  // frames between snapshots
constexpr size_t rewind_entry_head = 8;

// One snapshot in one allocation: u32 raw_size, u32 packed_size, then the
// machine-state blob as a zlib stream (level 1).
struct rewind_entry {
    uint32_t raw_size;
    uint32_t packed_size;
    // packed_size bytes follow
};

// All zero when no ring exists.
struct rewind_ring {
    uint8_t** entries;      // capacity pointers, null for an empty position
    uint64_t* entry_sizes;  // bytes charged per position (packed size + 8)
    int32_t capacity;
    int32_t head;   // the oldest snapshot
    int32_t count;  // snapshots held
    uint64_t bytes_used;
    uint64_t budget_bytes;
};

// Frees every snapshot and both arrays and zeroes the ring.
void rewind_free(rewind_ring* r);
// Frees any old ring, then makes an empty one of 4,096 positions with a
// budget of rewind_mb MiB. False (the ring left zeroed) when memory runs out.
bool rewind_create(rewind_ring* r, int32_t rewind_mb);
bool rewind_exists(const rewind_ring* r);
// Takes a snapshot through the game's save_state hook and keeps it, dropping
// the oldest ones while the ring is full or over its budget (never the
// newest). False when no snapshot could be made; the ring is then unchanged.
bool rewind_push(rewind_ring* r, const game_descriptor* game);
// Keeps an already compressed entry (malloc'ed, ownership passes to the ring).
void rewind_push_entry(rewind_ring* r, uint8_t* entry, uint32_t packed_size);
// Restores the newest snapshot when more than one is held, removing it even
// when it cannot be restored. True when the machine took the state.
bool rewind_step_back(rewind_ring* r, const game_descriptor* game);
