// Rewind snapshots, whole or as the difference from the snapshot after them.
//
// A difference stream (before deflating) is u32 previous_size, then records
// {u32 keep, u32 length, length bytes}: `keep` bytes are the same as the newer
// blob at the same place, then `length` bytes are the older blob's exclusive
// or with the newer one (the older blob's own where the newer one has ended).
// What the records leave after the last one is kept from the newer blob. The
// exclusive or leaves zeros wherever a value changed only in its low bits,
// which deflates far better than the values themselves. Records start at a
// multiple of 8 bytes and a run of differing 8-byte words ends before two
// equal words in a row.
#include "frontend/state/rewind_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

struct rewind_codec {
    z_stream deflater{};
    z_stream inflater{};
    bool deflater_ready = false;
    bool inflater_ready = false;
    std::vector<uint8_t> difference;  // the difference stream being built or read
    std::vector<uint8_t> packed;      // deflate output, copied out at its exact size
};

namespace {

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Deflates data at the fastest level into a new entry of exactly the packed
// size behind the head.
uint8_t* deflate_entry(rewind_codec* c, const uint8_t* data, size_t size, uint32_t raw_size) {
    if (size > 0xFFFFFFFFu) return nullptr;
    if (!c->deflater_ready) {
        if (deflateInit(&c->deflater, 1) != Z_OK) return nullptr;
        c->deflater_ready = true;
    } else if (deflateReset(&c->deflater) != Z_OK) {
        return nullptr;
    }
    const uLong bound = deflateBound(&c->deflater, uLong(size));
    try {
        if (c->packed.size() < bound) c->packed.resize(bound);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    z_stream& z = c->deflater;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = c->packed.data();
    z.avail_out = uInt(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) return nullptr;
    const size_t packed = size_t(z.total_out);
    if (packed > 0xFFFFFFFFu - rewind_entry_head) return nullptr;
    uint8_t* entry = static_cast<uint8_t*>(std::malloc(packed + rewind_entry_head));
    if (!entry) return nullptr;
    put_u32(entry, raw_size);
    put_u32(entry + 4, uint32_t(packed));
    std::memcpy(entry + rewind_entry_head, c->packed.data(), packed);
    return entry;
}

// Inflates the entry's stream into out, which must come out exactly `size` bytes long.
bool inflate_exact(rewind_codec* c, const uint8_t* entry, uint8_t* out, size_t size) {
    if (size > 0xFFFFFFFFu) return false;
    if (!c->inflater_ready) {
        if (inflateInit(&c->inflater) != Z_OK) return false;
        c->inflater_ready = true;
    } else if (inflateReset(&c->inflater) != Z_OK) {
        return false;
    }
    z_stream& z = c->inflater;
    z.next_in = const_cast<Bytef*>(entry + rewind_entry_head);
    z.avail_in = rewind_entry_packed_size(entry);
    z.next_out = out;
    z.avail_out = uInt(size);
    const int r = inflate(&z, Z_FINISH);
    return r == Z_STREAM_END && z.total_out == size;
}

// out = a ^ b over n bytes, a word at a time.
void xor_bytes(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x ^= y;
        std::memcpy(out + i, &x, 8);
    }
    for (; i < n; i++) out[i] = uint8_t(a[i] ^ b[i]);
}

void append_u32(std::vector<uint8_t>& v, uint32_t x) {
    uint8_t b[4];
    put_u32(b, x);
    v.insert(v.end(), b, b + 4);
}

// The blob before a rewrite of the image, as its log gives it: the newer bytes
// but in the blocks logged. Only the first min(newer, older) bytes are asked.
class older_blob {
public:
    explicit older_blob(const rewind_image& im) : im(im), newer(im.bytes.data()) {}

    bool equal(size_t pos, size_t n) const {
        for (size_t end = pos + n; pos < end;) {
            const size_t b = pos / rewind_block, part = std::min(end, (b + 1) * rewind_block) - pos;
            const uint8_t* old = block(b);
            if (old && std::memcmp(old + pos % rewind_block, newer + pos, part) != 0) return false;
            pos += part;
        }
        return true;
    }
    // out = older ^ newer over [pos, pos + n).
    void xor_into(uint8_t* out, size_t pos, size_t n) const {
        for (size_t end = pos + n; pos < end;) {
            const size_t b = pos / rewind_block, part = std::min(end, (b + 1) * rewind_block) - pos;
            const uint8_t* old = block(b);
            if (old) xor_bytes(out, old + pos % rewind_block, newer + pos, part);
            else std::memset(out, 0, part);
            out += part;
            pos += part;
        }
    }
    // From pos (a multiple of 8), the start of the first 8-byte word below n
    // that differs, or of a shorter differing tail; n when all is equal.
    // Outside the logged blocks nothing differs.
    size_t first_difference(size_t pos, size_t n) const {
        auto next = std::lower_bound(im.changed.begin(), im.changed.end(), uint32_t(pos / rewind_block));
        for (; next != im.changed.end(); ++next) {
            const size_t from = std::max(pos, size_t(*next) * rewind_block);
            const size_t to = std::min(n, (size_t(*next) + 1) * rewind_block);
            for (size_t w = from; w < to; w += 8) {
                if (w + 8 > n) return equal(w, n - w) ? n : w;
                if (!equal(w, 8)) return w;
            }
            if (to == n) break;
        }
        return n;
    }

private:
    // The logged old bytes of block b, or null when it did not change. The
    // difference is built front to back, so the last answer is kept.
    const uint8_t* block(size_t b) const {
        if (b != last_block) {
            const auto it = std::lower_bound(im.changed.begin(), im.changed.end(), uint32_t(b));
            last_block = b;
            last_old = it == im.changed.end() || *it != b
                           ? nullptr
                           : im.old_blocks.data() + size_t(it - im.changed.begin()) * rewind_block;
        }
        return last_old;
    }
    const rewind_image& im;
    const uint8_t* newer;
    mutable size_t last_block = size_t(-1);
    mutable const uint8_t* last_old = nullptr;
};

// Builds the difference stream that turns the image's blob back into the blob
// before its last rewrite.
void build_difference(std::vector<uint8_t>& out, const rewind_image& im) {
    const older_blob older(im);
    const size_t newer_size = im.bytes.size(), older_size = im.old_size;
    out.clear();
    append_u32(out, uint32_t(older_size));
    const size_t n = newer_size < older_size ? newer_size : older_size;
    size_t pos = 0, kept_from = 0;
    while (pos < n) {
        pos = older.first_difference(pos, n);
        if (pos >= n) break;
        // A run of differing words ends before two equal words in a row.
        const size_t start = pos;
        size_t end = pos + 8 < n ? pos + 8 : n;
        while (end < n) {
            if (end + 16 <= n) {
                if (older.equal(end, 8) && older.equal(end + 8, 8)) break;
                end += 8;
            } else {
                if (!older.equal(end, n - end)) end = n;
                break;
            }
        }
        append_u32(out, uint32_t(start - kept_from));
        append_u32(out, uint32_t(end - start));
        const size_t at = out.size();
        out.resize(at + (end - start));
        older.xor_into(out.data() + at, start, end - start);
        kept_from = pos = end;
    }
    // An older blob longer than the newer one: its tail is its own.
    if (older_size > n) {
        append_u32(out, uint32_t(n - kept_from));
        append_u32(out, uint32_t(older_size - n));
        out.insert(out.end(), im.old_tail.begin(), im.old_tail.end());
    }
}

// Whether a difference stream fits a newer blob of newer_size bytes, and the
// size of the older blob it rebuilds.
bool difference_fits(const uint8_t* d, size_t d_size, size_t newer_size, size_t& older_size) {
    if (d_size < 4) return false;
    older_size = get_u32(d);
    size_t at = 4, pos = 0;
    // Every loop pass consumes at least 8 bytes of the stream.
    while (at < d_size) {
        if (d_size - at < 8) return false;
        const size_t keep = get_u32(d + at);
        const size_t length = get_u32(d + at + 4);
        at += 8;
        if (keep > older_size - pos || pos > newer_size || keep > newer_size - pos) return false;
        pos += keep;
        if (length > older_size - pos || length > d_size - at) return false;
        pos += length;
        at += length;
    }
    const size_t rest = older_size - pos;
    return rest == 0 || (pos <= newer_size && rest <= newer_size - pos);
}

// Turns `blob` (newer_size bytes, room for older_size) into the older blob in
// place, from a difference stream that fits it.
void apply_difference(const uint8_t* d, size_t d_size, uint8_t* blob, size_t newer_size) {
    size_t at = 4, pos = 0;
    while (at < d_size) {
        const size_t keep = get_u32(d + at);
        const size_t length = get_u32(d + at + 4);
        at += 8;
        pos += keep;
        // Within the newer blob a record holds the two blobs' exclusive or;
        // past its end, the older blob's own bytes.
        const size_t paired = pos >= newer_size ? 0 : (length < newer_size - pos ? length : newer_size - pos);
        xor_bytes(blob + pos, d + at, blob + pos, paired);
        std::memcpy(blob + pos + paired, d + at + paired, length - paired);
        pos += length;
        at += length;
    }
}

// The difference stream of an entry, inflated into c->difference; its size,
// or 0 when it is damaged.
size_t inflate_difference(rewind_codec* c, const uint8_t* entry) {
    // The difference stream is at most the older blob plus its record heads;
    // inflate into a buffer grown until the stream ends.
    z_stream& z = c->inflater;
    if (!c->inflater_ready) {
        if (inflateInit(&z) != Z_OK) return 0;
        c->inflater_ready = true;
    } else if (inflateReset(&z) != Z_OK) {
        return 0;
    }
    std::vector<uint8_t>& d = c->difference;
    try {
        if (d.size() < 65536) d.resize(65536);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    z.next_in = const_cast<Bytef*>(entry + rewind_entry_head);
    z.avail_in = rewind_entry_packed_size(entry);
    // Each pass either ends the stream, fails, or doubles the buffer, which
    // zlib's own limits on a 32-bit count bound.
    for (;;) {
        const size_t have = size_t(z.total_out);
        z.next_out = d.data() + have;
        z.avail_out = uInt(d.size() - have);
        const int r = inflate(&z, Z_FINISH);
        if (r == Z_STREAM_END) break;
        if ((r != Z_BUF_ERROR && r != Z_OK) || z.avail_out != 0) return 0;
        if (d.size() >= 0x80000000u) return 0;
        try {
            d.resize(d.size() * 2);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    return size_t(z.total_out);
}

}  // namespace

rewind_codec* rewind_codec_create() { return new (std::nothrow) rewind_codec(); }

void rewind_codec_free(rewind_codec* c) {
    if (!c) return;
    if (c->deflater_ready) deflateEnd(&c->deflater);
    if (c->inflater_ready) inflateEnd(&c->inflater);
    delete c;
}

uint32_t rewind_entry_raw_size(const uint8_t* entry) { return get_u32(entry); }
uint32_t rewind_entry_packed_size(const uint8_t* entry) { return get_u32(entry + 4); }

uint8_t* rewind_pack_whole(rewind_codec* c, const uint8_t* blob, size_t size) {
    if (!c || !blob || size == 0 || size > 0xFFFFFFFFu) return nullptr;
    return deflate_entry(c, blob, size, uint32_t(size));
}

uint8_t* rewind_pack_changes(rewind_codec* c, const rewind_image& image) {
    const size_t size = image.bytes.size();
    if (!c || size == 0 || size > 0xFFFFFFFFu || image.old_size > 0xFFFFFFFFu) return nullptr;
    try {
        build_difference(c->difference, image);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return deflate_entry(c, c->difference.data(), c->difference.size(), uint32_t(size));
}

uint8_t* rewind_pack_difference(rewind_codec* c, const uint8_t* blob, size_t size, const uint8_t* previous,
                                size_t previous_size) {
    if (!c || !blob || (!previous && previous_size)) return nullptr;
    rewind_image image;
    try {
        image.bytes.assign(previous, previous + previous_size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    rewind_image_begin(image);
    rewind_image_put(image, blob, size);
    return rewind_image_end(image) ? rewind_pack_changes(c, image) : nullptr;
}

uint8_t* rewind_unpack_whole(rewind_codec* c, const uint8_t* entry, size_t* size) {
    if (size) *size = 0;
    if (!c || !entry) return nullptr;
    const uint32_t raw = rewind_entry_raw_size(entry);
    uint8_t* out = raw ? static_cast<uint8_t*>(std::malloc(raw)) : nullptr;
    if (!out) return nullptr;
    if (!inflate_exact(c, entry, out, raw)) {
        std::free(out);
        return nullptr;
    }
    if (size) *size = raw;
    return out;
}

bool rewind_unpack_whole_into(rewind_codec* c, const uint8_t* entry, rewind_image& image) {
    if (!c || !entry) return false;
    image.epoch = 0;
    const uint32_t raw = rewind_entry_raw_size(entry);
    try {
        image.bytes.resize(raw);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return raw != 0 && inflate_exact(c, entry, image.bytes.data(), raw);
}

bool rewind_rebuild_previous(rewind_codec* c, const uint8_t* entry, rewind_image& image) {
    const size_t newer_size = image.bytes.size();
    if (!c || !entry || rewind_entry_raw_size(entry) != newer_size) return false;
    const size_t d_size = inflate_difference(c, entry);
    size_t older_size = 0;
    if (!difference_fits(c->difference.data(), d_size, newer_size, older_size)) return false;
    try {
        if (older_size > newer_size) image.bytes.resize(older_size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    apply_difference(c->difference.data(), d_size, image.bytes.data(), newer_size);
    image.bytes.resize(older_size);
    image.epoch = 0;
    return true;
}

uint8_t* rewind_unpack_previous(rewind_codec* c, const uint8_t* entry, const uint8_t* blob, size_t size,
                                size_t* previous_size) {
    if (previous_size) *previous_size = 0;
    if (!c || !entry || !blob) return nullptr;
    rewind_image image;
    try {
        image.bytes.assign(blob, blob + size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!rewind_rebuild_previous(c, entry, image)) return nullptr;
    uint8_t* older = static_cast<uint8_t*>(std::malloc(image.bytes.empty() ? 1 : image.bytes.size()));
    if (!older) return nullptr;
    if (!image.bytes.empty()) std::memcpy(older, image.bytes.data(), image.bytes.size());
    if (previous_size) *previous_size = image.bytes.size();
    return older;
}
