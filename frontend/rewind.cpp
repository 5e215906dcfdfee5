// Rewind snapshots: each is the machine-state blob deflated at the fastest
// level behind an 8-byte head, kept oldest first in a ring bounded by count
// and by a memory budget.
#include "frontend/rewind.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

// Stores the low byte first whatever the machine's own byte order: 0x12345678 becomes 78 56 34 12,
// which get_u32 puts together again.
static void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
static uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void rewind_free(rewind_ring* r) {
    // After a failed allocation in rewind_create the capacity is still 0, so the loop frees
    // nothing; the pointer array was only just zeroed then.
    if (r->entries)
        for (int32_t i = 0; i < r->capacity; i++) std::free(r->entries[i]);
    std::free(r->entries);
    std::free(r->entry_sizes);
    // The zeroed record makes rewind_exists false and a second call harmless.
    std::memset(r, 0, sizeof *r);
}

bool rewind_create(rewind_ring* r, int32_t rewind_mb) {
    rewind_free(r);
    r->entries = static_cast<uint8_t**>(std::calloc(rewind_capacity, sizeof(uint8_t*)));
    r->entry_sizes = static_cast<uint64_t*>(std::calloc(rewind_capacity, sizeof(uint64_t)));
    if (!r->entries || !r->entry_sizes) {
        rewind_free(r);
        return false;
    }
    r->capacity = rewind_capacity;
    // The budget is at least one MiB, so 0 or a negative setting gives 1048576 bytes. The product
    // is formed in 64 bits because 4096 MiB no longer fits in 32.
    if (rewind_mb < 1) rewind_mb = 1;
    r->budget_bytes = uint64_t(rewind_mb) * 1048576u;
    return true;
}

bool rewind_exists(const rewind_ring* r) { return r->entries && r->capacity > 0; }

// Leaves head and count alone: each caller moves them to suit the end it removes from.
static void drop_at(rewind_ring* r, int32_t pos) {
    std::free(r->entries[pos]);
    r->entries[pos] = nullptr;
    r->bytes_used -= r->entry_sizes[pos];
    r->entry_sizes[pos] = 0;
}

static void drop_oldest(rewind_ring* r) {
    drop_at(r, r->head);
    r->head = (r->head + 1) % r->capacity;
    r->count--;
}

void rewind_push_entry(rewind_ring* r, uint8_t* entry, uint32_t packed_size) {
    if (!rewind_exists(r)) {
        // The entry belongs to the ring from the call on, so without a ring it must be freed here.
        std::free(entry);
        return;
    }
    int32_t pos;
    if (r->count == r->capacity) {
        pos = r->head;  // the oldest gives way; the new one takes its place
        drop_at(r, pos);
        r->head = (r->head + 1) % r->capacity;
    } else {
        // First free position after the newest, wrapping around: head 4090 with 10 held gives 4100
        // % 4096 = 4.
        pos = (r->head + r->count) % r->capacity;
        r->count++;
    }
    r->entries[pos] = entry;
    r->entry_sizes[pos] = uint64_t(packed_size) + rewind_entry_head;
    // The new entry is charged before the budget is checked. Stopping at a count of one keeps the
    // newest even when it alone exceeds the budget.
    r->bytes_used += r->entry_sizes[pos];
    while (r->bytes_used > r->budget_bytes && r->count > 1) drop_oldest(r);
}

bool rewind_push(rewind_ring* r, const game_descriptor* game) {
    if (!rewind_exists(r) || !game || !game->save_state) return false;
    size_t size = 0;
    uint8_t* blob = game->save_state(&size);
    if (!blob) return false;
    bool ok = false;
    // The entry's head holds both sizes in 32 bits, so a blob that is empty or larger than that is
    // refused.
    if (size > 0 && size <= 0xFFFFFFFFu) {
        uLong bound = compressBound(uLong(size));
        uint8_t* entry = static_cast<uint8_t*>(std::malloc(size_t(bound) + rewind_entry_head));
        // Goes in as the room available and comes back as the length really written.
        uLongf packed = bound;
        if (entry && compress2(entry + rewind_entry_head, &packed, blob, uLong(size), 1) == Z_OK &&
            packed <= 0xFFFFFFFFu) {
            put_u32(entry, uint32_t(size));
            put_u32(entry + 4, uint32_t(packed));
            rewind_push_entry(r, entry, uint32_t(packed));
            ok = true;
        } else {
            std::free(entry);
        }
    }
    std::free(blob);
    return ok;
}

bool rewind_step_back(rewind_ring* r, const game_descriptor* game) {
    // The last snapshot is never consumed, so holding the hotkey ends at the oldest state held.
    if (!rewind_exists(r) || r->count <= 1) return false;
    int32_t pos = (r->head + r->count - 1) % r->capacity;
    const uint8_t* entry = r->entries[pos];
    bool ok = false;
    if (entry && game && game->load_state) {
        uint32_t raw_size = get_u32(entry);
        uint32_t packed_size = get_u32(entry + 4);
        uint8_t* raw = raw_size ? static_cast<uint8_t*>(std::malloc(raw_size)) : nullptr;
        uLongf out = raw_size;
        // A stream that unpacks to another length than its head says is not handed to the game.
        if (raw && uncompress(raw, &out, entry + rewind_entry_head, packed_size) == Z_OK && out == raw_size) {
            char err[128] = "";
            ok = game->load_state(raw, raw_size, err, sizeof err);
        }
        std::free(raw);
    }
    // Removed whether or not it could be restored, so the next pass tries an older one.
    drop_at(r, pos);
    // Head stays where it is; the shorter count frees the newest position for the next push.
    r->count--;
    return ok;
}
