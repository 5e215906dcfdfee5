// Rewind snapshots, whole or as the difference from the snapshot after them.
//
// A difference stream (before deflating) is u32 previous_size, then records
// {u32 keep, u32 length, length bytes}: `keep` bytes are the same as the newer
// blob at the same place, then `length` bytes are the older blob's exclusive
// or with the newer one (the older blob's own where the newer one has ended).
// What the records leave after the last one is kept from the newer blob. The
// exclusive or leaves zeros wherever a value changed only in its low bits,
// which deflates far better than the values themselves.
#include "frontend/state/rewind_codec.h"

#include <zlib.h>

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

bool words_equal(const uint8_t* a, const uint8_t* b) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    return x == y;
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

// Builds the difference stream that turns `newer` back into `older`.
void build_difference(std::vector<uint8_t>& out, const uint8_t* newer, size_t newer_size, const uint8_t* older,
                      size_t older_size) {
    out.clear();
    append_u32(out, uint32_t(older_size));
    const size_t n = newer_size < older_size ? newer_size : older_size;
    constexpr size_t block = 256;
    size_t pos = 0, kept_from = 0;
    while (pos < n) {
        // Skip what is equal: whole blocks first, then words.
        while (pos + block <= n && std::memcmp(newer + pos, older + pos, block) == 0) pos += block;
        while (pos + 8 <= n && words_equal(newer + pos, older + pos)) pos += 8;
        if (pos + 8 > n) {
            if (std::memcmp(newer + pos, older + pos, n - pos) == 0) break;
        }
        // A run of differing words ends before two equal words in a row.
        const size_t start = pos;
        size_t end = pos + 8 < n ? pos + 8 : n;
        while (end < n) {
            if (end + 16 <= n) {
                if (words_equal(newer + end, older + end) && words_equal(newer + end + 8, older + end + 8)) break;
                end += 8;
            } else {
                if (std::memcmp(newer + end, older + end, n - end) != 0) end = n;
                break;
            }
        }
        append_u32(out, uint32_t(start - kept_from));
        append_u32(out, uint32_t(end - start));
        const size_t at = out.size();
        out.resize(at + (end - start));
        xor_bytes(out.data() + at, older + start, newer + start, end - start);
        kept_from = pos = end;
    }
    // An older blob longer than the newer one: its tail is its own.
    if (older_size > n) {
        append_u32(out, uint32_t(n - kept_from));
        append_u32(out, uint32_t(older_size - n));
        out.insert(out.end(), older + n, older + older_size);
    }
}

// Rebuilds the older blob from the newer one and a difference stream; false
// when the stream does not fit the sizes.
bool apply_difference(const uint8_t* d, size_t d_size, const uint8_t* newer, size_t newer_size, uint8_t* older,
                      size_t older_size) {
    size_t at = 4, pos = 0;
    // Every loop pass consumes at least 8 bytes of the stream.
    while (at < d_size) {
        if (d_size - at < 8) return false;
        const size_t keep = get_u32(d + at);
        const size_t length = get_u32(d + at + 4);
        at += 8;
        if (keep > older_size - pos || pos > newer_size || keep > newer_size - pos) return false;
        std::memcpy(older + pos, newer + pos, keep);
        pos += keep;
        if (length > older_size - pos || length > d_size - at) return false;
        // Within the newer blob a record holds the two blobs' exclusive or;
        // past its end, the older blob's own bytes.
        const size_t paired = pos >= newer_size ? 0 : (length < newer_size - pos ? length : newer_size - pos);
        xor_bytes(older + pos, d + at, newer + pos, paired);
        std::memcpy(older + pos + paired, d + at + paired, length - paired);
        pos += length;
        at += length;
    }
    const size_t rest = older_size - pos;
    if (rest > 0) {
        if (pos > newer_size || rest > newer_size - pos) return false;
        std::memcpy(older + pos, newer + pos, rest);
    }
    return true;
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

uint8_t* rewind_pack_difference(rewind_codec* c, const uint8_t* blob, size_t size, const uint8_t* previous,
                                size_t previous_size) {
    if (!c || !blob || (!previous && previous_size) || size == 0 || size > 0xFFFFFFFFu ||
        previous_size > 0xFFFFFFFFu)
        return nullptr;
    try {
        build_difference(c->difference, blob, size, previous, previous_size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return deflate_entry(c, c->difference.data(), c->difference.size(), uint32_t(size));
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

uint8_t* rewind_unpack_previous(rewind_codec* c, const uint8_t* entry, const uint8_t* blob, size_t size,
                                size_t* previous_size) {
    if (previous_size) *previous_size = 0;
    if (!c || !entry || !blob || rewind_entry_raw_size(entry) != size) return nullptr;
    // The difference stream is at most the older blob plus its record heads;
    // inflate into a buffer grown until the stream ends.
    z_stream& z = c->inflater;
    if (!c->inflater_ready) {
        if (inflateInit(&z) != Z_OK) return nullptr;
        c->inflater_ready = true;
    } else if (inflateReset(&z) != Z_OK) {
        return nullptr;
    }
    std::vector<uint8_t>& d = c->difference;
    try {
        if (d.size() < 65536) d.resize(65536);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    z.next_in = const_cast<Bytef*>(entry + rewind_entry_head);
    z.avail_in = rewind_entry_packed_size(entry);
    int r = Z_OK;
    // Each pass either ends the stream, fails, or doubles the buffer, which
    // zlib's own limits on a 32-bit count bound.
    for (;;) {
        const size_t have = size_t(z.total_out);
        z.next_out = d.data() + have;
        z.avail_out = uInt(d.size() - have);
        r = inflate(&z, Z_FINISH);
        if (r == Z_STREAM_END) break;
        if ((r != Z_BUF_ERROR && r != Z_OK) || z.avail_out != 0) return nullptr;
        if (d.size() >= 0x80000000u) return nullptr;
        try {
            d.resize(d.size() * 2);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    const size_t d_size = size_t(z.total_out);
    if (d_size < 4) return nullptr;
    const size_t older_size = get_u32(d.data());
    uint8_t* older = static_cast<uint8_t*>(std::malloc(older_size ? older_size : 1));
    if (!older) return nullptr;
    if (!apply_difference(d.data(), d_size, blob, size, older, older_size)) {
        std::free(older);
        return nullptr;
    }
    if (previous_size) *previous_size = older_size;
    return older;
}
