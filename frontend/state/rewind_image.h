// The newest rewind snapshot's blob, kept whole and rewritten in place by the
// next snapshot. Each piece of the new state is compared with the bytes it
// replaces a block at a time; only blocks that differ are written, and each
// one's old bytes are logged first. Consecutive machine states differ in a few
// kilobytes out of megabytes, so a snapshot reads the state and the image once
// and writes almost nothing, and the log is all it takes to rebuild the blob
// before (rewind_codec.h packs it).
//
// A game that marks the blocks it writes hands its large arrays over with those
// marks (state_changes_sink): when the blob is the state the marks run from and
// an array lies where it lay then, the blocks marked unwritten are equal already
// and neither read nor compared; the rewrite and its log are the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t rewind_block = 256;  // bytes compared, written and logged together

// Where a piece that came with marks lies in the blob.
struct rewind_marked_piece {
    size_t at, size;
    bool operator==(const rewind_marked_piece&) const = default;
};

struct rewind_image {
    std::vector<uint8_t> bytes;  // the blob
    // True while `bytes` is the blob of the ring's newest snapshot.
    bool held = false;

    // What the last rewrite changed. Blocks are numbered from the blob's start;
    // a logged block holds the old bytes below old_size, the rest of its 256
    // bytes unused.
    size_t old_size = 0;
    std::vector<uint32_t> changed;     // ascending
    std::vector<uint8_t> old_blocks;   // rewind_block bytes per changed block
    std::vector<uint8_t> old_tail;     // old bytes from the new end to old_size, when the blob shrank
    size_t at = 0;                     // where the next piece goes
    bool failed = false;               // a piece could not be taken (memory ran out)

    // The game's marks epoch of the state the blob holds (save_state_changes); 0
    // when it holds none, or not exactly: whatever else changes the blob clears it.
    uint64_t epoch = 0;
    const void* epoch_game = nullptr;  // whose epoch it is (the descriptor)
    std::vector<rewind_marked_piece> marked;       // the blob's marked pieces, in order
    std::vector<rewind_marked_piece> marked_next;  // ... of the rewrite under way
    size_t unread = 0;  // bytes the last rewrite took as equal from their marks
};

// Starts a rewrite: the log is cleared, the next piece goes at byte 0.
void rewind_image_begin(rewind_image& im);
// The next piece of the new blob; never throws (a failure sets im.failed).
void rewind_image_put(rewind_image& im, const uint8_t* piece, size_t size);
// A piece with the marks of its blocks of `block` bytes (null: all may differ).
// Where the blob holds the state of `epoch` and the same marked piece lay here
// then, the blocks marked zero are taken as equal without being read.
void rewind_image_put_marked(rewind_image& im, const uint8_t* piece, size_t size, const uint8_t* marks,
                             size_t block);
// Ends a rewrite: the blob is cut to the bytes put since the begin (its old
// tail logged). False when a piece failed.
bool rewind_image_end(rewind_image& im);
// Puts back what the rewrite since the last begin changed: the blob is again
// what it was before (and its epoch unknown).
void rewind_image_undo(rewind_image& im);
