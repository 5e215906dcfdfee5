#include "frontend/state/rewind_image.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Pieces are first compared this much at a time: most of a machine state does
// not change between snapshots, and one long comparison is cheaper than many
// short ones.
constexpr size_t coarse = 16 * rewind_block;

// Logs block b's old bytes unless it is logged already (blocks come in order).
void log_block(rewind_image& im, size_t b) {
    if (!im.changed.empty() && im.changed.back() == b) return;
    const size_t from = b * rewind_block;
    const size_t to = std::min(from + rewind_block, im.old_size);
    im.changed.push_back(uint32_t(b));
    im.old_blocks.insert(im.old_blocks.end(), im.bytes.begin() + std::ptrdiff_t(from),
                         im.bytes.begin() + std::ptrdiff_t(to));
    im.old_blocks.resize(im.changed.size() * rewind_block);
}

// Writes src over bytes [pos, end) of the blob, block by block where they differ.
void rewrite(rewind_image& im, const uint8_t* src, size_t pos, size_t end) {
    const size_t base = pos;
    while (pos < end) {
        const size_t chunk_end = std::min(end, (pos / coarse + 1) * coarse);
        if (std::memcmp(im.bytes.data() + pos, src + (pos - base), chunk_end - pos) == 0) {
            pos = chunk_end;
            continue;
        }
        while (pos < chunk_end) {
            const size_t b = pos / rewind_block;
            const size_t block_end = std::min(chunk_end, (b + 1) * rewind_block);
            const uint8_t* from = src + (pos - base);
            if (std::memcmp(im.bytes.data() + pos, from, block_end - pos) != 0) {
                log_block(im, b);
                std::memcpy(im.bytes.data() + pos, from, block_end - pos);
            }
            pos = block_end;
        }
    }
}

// The first non-zero mark from j on, or count: most marks are zero, so they are
// looked at eight at a time.
size_t first_marked(const uint8_t* marks, size_t j, size_t count) {
    for (; j + 8 <= count; j += 8) {
        uint64_t eight;
        std::memcpy(&eight, marks + j, 8);
        if (eight) break;
    }
    while (j < count && !marks[j]) j++;
    return j;
}

}  // namespace

void rewind_image_begin(rewind_image& im) {
    im.old_size = im.bytes.size();
    im.changed.clear();
    im.old_blocks.clear();
    im.old_tail.clear();
    im.marked_next.clear();
    im.unread = 0;
    im.at = 0;
    im.failed = false;
}

void rewind_image_put(rewind_image& im, const uint8_t* piece, size_t size) {
    if (im.failed || size == 0) return;
    // Below the old end the piece replaces bytes; past it, it extends the blob.
    const size_t over = im.at < im.old_size ? std::min(size, im.old_size - im.at) : 0;
    try {
        rewrite(im, piece, im.at, im.at + over);
        im.bytes.insert(im.bytes.end(), piece + over, piece + size);
    } catch (const std::bad_alloc&) {
        im.failed = true;
        return;
    }
    im.at += size;
}

void rewind_image_put_marked(rewind_image& im, const uint8_t* piece, size_t size, const uint8_t* marks,
                             size_t block) {
    if (im.failed) return;
    const rewind_marked_piece here{im.at, size};
    const size_t ordinal = im.marked_next.size();
    try {
        im.marked_next.push_back(here);
    } catch (const std::bad_alloc&) {
        im.failed = true;
        return;
    }
    const bool marks_hold = marks && block > 0 && im.epoch != 0 && ordinal < im.marked.size() &&
                            im.marked[ordinal] == here && size <= im.old_size && im.at <= im.old_size - size;
    if (!marks_hold) {
        rewind_image_put(im, piece, size);
        return;
    }
    const size_t count = size / block + (size % block != 0);
    size_t compared = 0;
    try {
        // Each run of marked blocks is rewritten as a piece of its own would be.
        for (size_t j = 0; j < count;) {
            j = first_marked(marks, j, count);
            if (j == count) break;
            size_t end = j + 1;
            while (end < count && marks[end]) end++;
            const size_t from = j * block, to = std::min(size, end * block);
            rewrite(im, piece + from, im.at + from, im.at + to);
            compared += to - from;
            j = end;
        }
    } catch (const std::bad_alloc&) {
        im.failed = true;
        return;
    }
    im.unread += size - compared;
    im.at += size;
}

bool rewind_image_end(rewind_image& im) {
    if (im.failed) return false;
    if (im.at < im.bytes.size()) {
        try {
            im.old_tail.assign(im.bytes.begin() + std::ptrdiff_t(im.at), im.bytes.end());
        } catch (const std::bad_alloc&) {
            im.failed = true;
            return false;
        }
        im.bytes.resize(im.at);
    }
    im.marked.swap(im.marked_next);
    return true;
}

void rewind_image_undo(rewind_image& im) {
    if (im.bytes.size() > im.old_size) im.bytes.resize(im.old_size);  // what was added
    // What the end cut off; its room was there before, so this cannot fail.
    im.bytes.insert(im.bytes.end(), im.old_tail.begin(), im.old_tail.end());
    for (size_t k = 0; k < im.changed.size(); k++) {
        const size_t from = size_t(im.changed[k]) * rewind_block;
        const size_t to = std::min(from + rewind_block, im.old_size);
        std::memcpy(im.bytes.data() + from, im.old_blocks.data() + k * rewind_block, to - from);
    }
    im.epoch = 0;
    rewind_image_begin(im);
}
