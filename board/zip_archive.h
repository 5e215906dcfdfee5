// A read-only ZIP archive, from a file or from bytes in memory: entries in
// directory order, each one's stat from the central directory, and extraction of
// entries to memory, whole or in pieces. Built on libzip, with inflate and CRC-32
// from zlib. Every archive is the user's file, so nothing here trusts it: only
// regular files are opened, and extraction never writes past a caller-given
// limit or size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct zip_entry_stat {
    std::string name;       // full name inside the archive, folders included (raw bytes)
    uint64_t size = 0;      // uncompressed size the directory declares
    uint32_t crc32 = 0;     // CRC-32 the directory records
};

class zip_archive {
public:
    zip_archive() = default;
    ~zip_archive() { close(); }
    zip_archive(const zip_archive&) = delete;
    zip_archive& operator=(const zip_archive&) = delete;

    // Opens a ZIP file for reading (closing any archive held before). False for a
    // null or empty path, anything that is not a regular file, and a file that is
    // not a readable ZIP archive.
    bool open(const char* path);
    // Opens an archive held in memory (closing any archive held before). The
    // bytes are not copied: they must stay unchanged until close(). False for
    // anything that is not a readable ZIP archive.
    bool open_memory(const uint8_t* data, size_t size);
    // Safe to call at any time; the destructor calls it too.
    void close();
    bool is_open() const { return handle != nullptr; }

    // Number of entries in the directory (0 when closed).
    uint32_t num_files() const;
    // The directory's record of entry `index`; false when it cannot be read.
    bool file_stat(uint32_t index, zip_entry_stat& out) const;
    // Decompresses entry `index` into `out` (replacing its contents), as
    // zip_entry_reader does. Fails, with `out` emptied, when the entry cannot be
    // opened or decompressed, when its declared size exceeds `limit`, or when its
    // data is not exactly the declared size or not what the directory's CRC-32
    // was taken over. Never holds more than `limit` bytes of it.
    bool extract(uint32_t index, std::vector<uint8_t>& out, uint64_t limit) const;
private:
    friend class zip_entry_reader;
    bool adopt(void* zip);  // takes an opened zip_t*; false (and discards it) when unusable
    void* handle = nullptr;  // zip_t*, kept out of the header
    uint32_t count = 0;
};

// One entry decompressed front to back in pieces, each straight into the
// caller's memory, with the CRC-32 taken of each piece while it is still in
// the cache. Several may be open at once on one archive, which must stay open
// while they are. Stored and deflated entries (what a ZIP archive nearly
// always holds) are inflated here, so their bytes pass only once through a
// CRC-32; libzip decompresses the other methods.
class zip_entry_reader {
public:
    zip_entry_reader();
    ~zip_entry_reader();
    zip_entry_reader(const zip_entry_reader&) = delete;
    zip_entry_reader& operator=(const zip_entry_reader&) = delete;

    // Opens entry `index` (closing any entry held before); false when it
    // cannot be opened or its declared size is not `size`.
    bool open(const zip_archive& archive, uint32_t index, uint64_t size);
    // The next n bytes of the entry into out; false when they cannot be had
    // (an error, data shorter than declared, more than the declared size asked
    // for, or no entry open). Once false, always false until the next open.
    bool read(uint8_t* out, size_t n);
    // Bytes of the declared size not read yet.
    uint64_t remaining() const { return left; }
    // After the last declared byte: true when the data ends there and is what
    // the directory's CRC-32 was taken over. Closes the entry either way.
    bool finish();
    // The CRC-32 of the bytes read so far.
    uint32_t crc() const { return uint32_t(sum); }

private:
    struct inflater;
    void close();
    bool pull(uint8_t* out, size_t n, size_t& made);  // up to n bytes as they come
    void* file = nullptr;  // zip_file_t*
    std::unique_ptr<inflater> deflated;  // set while a deflated entry is open
    bool inflating = false;
    bool failed = false;
    uint64_t left = 0;
    uint32_t expected_crc = 0;
    unsigned long sum = 0;
};

// The standard ZIP CRC-32 of a byte run, started from 0.
uint32_t zip_crc32(const uint8_t* data, size_t size);
inline uint32_t zip_crc32(const std::vector<uint8_t>& v) { return zip_crc32(v.data(), v.size()); }
