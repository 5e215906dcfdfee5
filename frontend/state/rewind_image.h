// The newest rewind snapshot's blob, kept whole and rewritten in place by the
// next snapshot. Each piece of the new state is compared with the bytes it
// replaces a block at a time; only blocks that differ are written, and each
// one's old bytes are logged first. Consecutive machine states differ in a few
// kilobytes out of megabytes, so a snapshot reads the state and the image once
// and writes almost nothing, and the log is all it takes to rebuild the blob
// before (rewind_codec.h packs it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t rewind_block = 256;  // bytes compared, written and logged together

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
};

// Starts a rewrite: the log is cleared, the next piece goes at byte 0.
void rewind_image_begin(rewind_image& im);
// The next piece of the new blob; never throws (a failure sets im.failed).
void rewind_image_put(rewind_image& im, const uint8_t* piece, size_t size);
// Ends a rewrite: the blob is cut to the bytes put since the begin (its old
// tail logged). False when a piece failed.
bool rewind_image_end(rewind_image& im);
// Puts back what the rewrite since the last begin changed: the blob is again
// what it was before.
void rewind_image_undo(rewind_image& im);
