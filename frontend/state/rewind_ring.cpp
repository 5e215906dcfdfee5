// Rewind snapshots kept oldest first in a ring bounded by count and by a
// memory budget. The first snapshot (and any taken when the one before is not
// at hand) is whole; every other one holds only what rebuilds the snapshot
// before it from its own blob, so stepping back walks the ring from the
// newest blob, which the ring keeps unpacked.
#include "frontend/state/rewind_ring.h"

#include <cstdlib>
#include <cstring>

void rewind_free(rewind_ring* r) {
    if (r->entries)
        for (int32_t i = 0; i < r->capacity; i++) std::free(r->entries[i]);
    std::free(r->entries);
    std::free(r->entry_sizes);
    std::free(r->entry_kinds);
    std::free(r->newest_blob);
    rewind_codec_free(r->codec);
    std::memset(r, 0, sizeof *r);
}

bool rewind_create(rewind_ring* r, int32_t rewind_mb) {
    rewind_free(r);
    r->entries = static_cast<uint8_t**>(std::calloc(rewind_capacity, sizeof(uint8_t*)));
    r->entry_sizes = static_cast<uint64_t*>(std::calloc(rewind_capacity, sizeof(uint64_t)));
    r->entry_kinds = static_cast<uint8_t*>(std::calloc(rewind_capacity, 1));
    r->codec = rewind_codec_create();
    if (!r->entries || !r->entry_sizes || !r->entry_kinds || !r->codec) {
        rewind_free(r);
        return false;
    }
    r->capacity = rewind_capacity;
    if (rewind_mb < 1) rewind_mb = 1;
    r->budget_bytes = uint64_t(rewind_mb) * 1048576u;
    return true;
}

bool rewind_exists(const rewind_ring* r) { return r->entries && r->capacity > 0; }

namespace {

int32_t newest_position(const rewind_ring* r) { return (r->head + r->count - 1) % r->capacity; }

void forget_newest_blob(rewind_ring* r) {
    std::free(r->newest_blob);
    r->newest_blob = nullptr;
    r->newest_size = 0;
}

void drop_at(rewind_ring* r, int32_t pos) {
    std::free(r->entries[pos]);
    r->entries[pos] = nullptr;
    r->bytes_used -= r->entry_sizes[pos];
    r->entry_sizes[pos] = 0;
    r->entry_kinds[pos] = rewind_whole;
}

// The oldest snapshot goes; the one after it then starts the ring (its own
// difference, which led to the one dropped, is simply never used).
void drop_oldest(rewind_ring* r) {
    drop_at(r, r->head);
    r->head = (r->head + 1) % r->capacity;
    r->count--;
}

void keep_entry(rewind_ring* r, uint8_t* entry, uint32_t packed_size, rewind_entry_kind kind) {
    int32_t pos;
    if (r->count == r->capacity) {
        pos = r->head;  // the oldest gives way; the new one takes its place
        drop_at(r, pos);
        r->head = (r->head + 1) % r->capacity;
    } else {
        pos = (r->head + r->count) % r->capacity;
        r->count++;
    }
    r->entries[pos] = entry;
    r->entry_kinds[pos] = kind;
    r->entry_sizes[pos] = uint64_t(packed_size) + rewind_entry_head;
    r->bytes_used += r->entry_sizes[pos];
    while (r->bytes_used > r->budget_bytes && r->count > 1) drop_oldest(r);
}

// Makes newest_blob the newest snapshot's blob when it can be had: a whole
// newest entry unpacks; a difference one cannot without its blob.
bool have_newest_blob(rewind_ring* r) {
    if (r->newest_blob) return true;
    if (r->count == 0) return false;
    const int32_t pos = newest_position(r);
    if (!r->entries[pos] || r->entry_kinds[pos] != rewind_whole) return false;
    r->newest_blob = rewind_unpack_whole(r->codec, r->entries[pos], &r->newest_size);
    return r->newest_blob != nullptr;
}

}  // namespace

void rewind_push_entry(rewind_ring* r, uint8_t* entry, uint32_t packed_size) {
    if (!rewind_exists(r)) {
        std::free(entry);
        return;
    }
    forget_newest_blob(r);  // unpacked again from this entry when needed
    keep_entry(r, entry, packed_size, rewind_whole);
}

bool rewind_push(rewind_ring* r, const game_descriptor* game) {
    if (!rewind_exists(r) || !game || !game->save_state) return false;
    size_t size = 0;
    uint8_t* blob = game->save_state(&size);
    if (!blob) return false;
    if (size == 0 || size > 0xFFFFFFFFu) {
        std::free(blob);
        return false;
    }
    const bool difference = have_newest_blob(r);
    uint8_t* entry = difference ? rewind_pack_difference(r->codec, blob, size, r->newest_blob, r->newest_size)
                                : rewind_pack_whole(r->codec, blob, size);
    if (!entry) {
        std::free(blob);
        return false;
    }
    keep_entry(r, entry, rewind_entry_packed_size(entry), difference ? rewind_difference : rewind_whole);
    // The hook's block becomes the newest blob: no copy is made of it.
    std::free(r->newest_blob);
    r->newest_blob = blob;
    r->newest_size = size;
    return true;
}

bool rewind_prime(rewind_ring* r, const game_descriptor* game) {
    if (!rewind_push(r, game)) return false;
    for (int pass = 0; pass < 2; pass++) {
        size_t size = 0;
        uint8_t* blob = game->save_state(&size);
        if (!blob) break;
        std::free(rewind_pack_difference(r->codec, blob, size, r->newest_blob, r->newest_size));
        // The same state as the snapshot kept: this blob may stand for it.
        if (size == r->newest_size && std::memcmp(blob, r->newest_blob, size) == 0) {
            std::free(r->newest_blob);
            r->newest_blob = blob;
        } else {
            std::free(blob);
        }
    }
    return true;
}

bool rewind_step_back(rewind_ring* r, const game_descriptor* game) {
    if (!rewind_exists(r) || r->count <= 1) return false;
    const int32_t pos = newest_position(r);
    bool ok = false;
    if (have_newest_blob(r) && game && game->load_state) {
        char err[128] = "";
        ok = game->load_state(r->newest_blob, r->newest_size, err, sizeof err);
    }
    // The snapshot before it, rebuilt from this one while its blob is at hand.
    size_t older_size = 0;
    uint8_t* older = nullptr;
    if (r->newest_blob && r->entries[pos] && r->entry_kinds[pos] == rewind_difference)
        older = rewind_unpack_previous(r->codec, r->entries[pos], r->newest_blob, r->newest_size, &older_size);
    forget_newest_blob(r);
    r->newest_blob = older;
    r->newest_size = older ? older_size : 0;
    // Removed whether or not it could be restored, so the next pass tries an older one.
    drop_at(r, pos);
    r->count--;
    return ok;
}
