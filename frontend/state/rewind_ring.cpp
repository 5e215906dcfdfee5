// Rewind snapshots kept oldest first in a ring bounded by count and by a
// memory budget. The first snapshot (and any taken when the one before is not
// at hand) is whole; every other one holds only what rebuilds the snapshot
// before it from its own blob, so stepping back walks the ring from the
// newest blob, which the ring keeps unpacked. Each snapshot rewrites that blob
// in place from the game's state, and the blocks it changes make the
// difference.
#include "frontend/state/rewind_ring.h"

#include <cstdlib>
#include <cstring>
#include <new>

void rewind_free(rewind_ring* r) {
    if (r->entries)
        for (int32_t i = 0; i < r->capacity; i++) std::free(r->entries[i]);
    std::free(r->entries);
    std::free(r->entry_sizes);
    std::free(r->entry_kinds);
    delete r->newest;
    rewind_codec_free(r->codec);
    std::memset(r, 0, sizeof *r);
}

bool rewind_create(rewind_ring* r, int32_t rewind_mb) {
    rewind_free(r);
    r->entries = static_cast<uint8_t**>(std::calloc(rewind_capacity, sizeof(uint8_t*)));
    r->entry_sizes = static_cast<uint64_t*>(std::calloc(rewind_capacity, sizeof(uint64_t)));
    r->entry_kinds = static_cast<uint8_t*>(std::calloc(rewind_capacity, 1));
    r->newest = new (std::nothrow) rewind_image();
    r->codec = rewind_codec_create();
    if (!r->entries || !r->entry_sizes || !r->entry_kinds || !r->newest || !r->codec) {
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

// Makes the kept blob the newest snapshot's when it can be had: a whole
// newest entry unpacks; a difference one cannot without its blob.
bool have_newest_blob(rewind_ring* r) {
    rewind_image& im = *r->newest;
    if (im.held) return true;
    if (r->count == 0) return false;
    const int32_t pos = newest_position(r);
    if (!r->entries[pos] || r->entry_kinds[pos] != rewind_whole) return false;
    im.held = rewind_unpack_whole_into(r->codec, r->entries[pos], im);
    return im.held;
}

void take_piece(void* context, const uint8_t* bytes, size_t size) {
    rewind_image_put(*static_cast<rewind_image*>(context), bytes, size);
}

void take_marked_piece(void* context, const uint8_t* bytes, size_t size, const uint8_t* marks, size_t block) {
    rewind_image_put_marked(*static_cast<rewind_image*>(context), bytes, size, marks, block);
}

// Rewrites the kept blob with the game's present state; false (the blob then
// as it was) when no state could be had. A game that marks its writes is asked
// for what changed since the state the blob holds, when the blob holds one of its.
bool rewrite_from(rewind_image& im, const game_descriptor* game) {
    rewind_image_begin(im);
    bool ok;
    uint64_t epoch = 0;
    if (game->save_state_changes) {
        const state_changes_sink sink{take_piece, take_marked_piece, &im};
        epoch = game->save_state_changes(&sink, im.epoch_game == game ? im.epoch : 0);
        ok = epoch != 0;
    } else if (game->save_state_pieces) {
        ok = game->save_state_pieces(take_piece, &im);
    } else {
        size_t size = 0;
        uint8_t* blob = game->save_state(&size);
        ok = blob != nullptr;
        if (ok) rewind_image_put(im, blob, size);
        std::free(blob);
    }
    ok = rewind_image_end(im) && ok && !im.bytes.empty() && im.bytes.size() <= 0xFFFFFFFFu;
    if (!ok) {
        rewind_image_undo(im);
        return false;
    }
    im.epoch = epoch;
    im.epoch_game = game;
    return true;
}

}  // namespace

void rewind_push_entry(rewind_ring* r, uint8_t* entry, uint32_t packed_size) {
    if (!rewind_exists(r)) {
        std::free(entry);
        return;
    }
    r->newest->held = false;  // unpacked again from this entry when needed
    r->newest->epoch = 0;
    keep_entry(r, entry, packed_size, rewind_whole);
}

bool rewind_push(rewind_ring* r, const game_descriptor* game) {
    if (!rewind_exists(r) || !game || (!game->save_state && !game->save_state_pieces && !game->save_state_changes))
        return false;
    rewind_image& im = *r->newest;
    const bool difference = have_newest_blob(r);
    if (!difference) {  // nothing to compare with: the state is only put down
        im.bytes.clear();
        im.epoch = 0;
    }
    if (!rewrite_from(im, game)) return false;
    uint8_t* entry = difference ? rewind_pack_changes(r->codec, im)
                                : rewind_pack_whole(r->codec, im.bytes.data(), im.bytes.size());
    if (!entry) {
        rewind_image_undo(im);
        return false;
    }
    keep_entry(r, entry, rewind_entry_packed_size(entry), difference ? rewind_difference : rewind_whole);
    im.held = true;
    return true;
}

bool rewind_prime(rewind_ring* r, const game_descriptor* game) {
    if (!rewind_push(r, game)) return false;
    // The same state again: the blob is put back as the snapshot kept in any case.
    for (int pass = 0; pass < 2; pass++) {
        if (!rewrite_from(*r->newest, game)) break;
        std::free(rewind_pack_changes(r->codec, *r->newest));
        rewind_image_undo(*r->newest);
    }
    return true;
}

bool rewind_step_back(rewind_ring* r, const game_descriptor* game) {
    if (!rewind_exists(r) || r->count <= 1) return false;
    const int32_t pos = newest_position(r);
    rewind_image& im = *r->newest;
    bool ok = false;
    if (have_newest_blob(r) && game && game->load_state) {
        char err[128] = "";
        ok = game->load_state(im.bytes.data(), im.bytes.size(), err, sizeof err);
    }
    // The snapshot before it, rebuilt in place while its blob is at hand.
    im.held = im.held && r->entries[pos] && r->entry_kinds[pos] == rewind_difference &&
              rewind_rebuild_previous(r->codec, r->entries[pos], im);
    im.epoch = 0;  // the machine now holds the state restored, the blob the one before
    // Removed whether or not it could be restored, so the next pass tries an older one.
    drop_at(r, pos);
    r->count--;
    return ok;
}
