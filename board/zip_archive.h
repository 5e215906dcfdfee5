// A read-only ZIP archive: entries in directory order, each one's stat from the
// central directory, and extraction of one entry to memory. Built on libzip, with
// CRC-32 from zlib. Every archive is the user's file, so nothing here trusts it:
// only regular files are opened, and extraction stops at a caller-given limit.
#pragma once
#include <cstddef>
#include <cstdint>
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
    // Safe to call at any time; the destructor calls it too.
    void close();
    bool is_open() const { return handle != nullptr; }

    // Number of entries in the directory (0 when closed).
    uint32_t num_files() const;
    // The directory's record of entry `index`; false when it cannot be read.
    bool file_stat(uint32_t index, zip_entry_stat& out) const;
    // Decompresses entry `index` into `out` (replacing its contents). Fails, with
    // `out` emptied, when the entry cannot be opened or decompressed, when its
    // declared size exceeds `limit`, or when its data is not exactly the declared
    // size. Never holds more than `limit` + 1 bytes of it.
    bool extract(uint32_t index, std::vector<uint8_t>& out, uint64_t limit) const;

private:
    void* handle = nullptr;  // zip_t*, kept out of the header
    uint32_t count = 0;
};

// The standard ZIP CRC-32 of a byte run, started from 0.
uint32_t zip_crc32(const uint8_t* data, size_t size);
inline uint32_t zip_crc32(const std::vector<uint8_t>& v) { return zip_crc32(v.data(), v.size()); }
