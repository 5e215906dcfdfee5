#include "board/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {
zip_t* as_zip(void* h) { return static_cast<zip_t*>(h); }

// The smallest ZIP archive is its 22-byte end-of-directory record.
constexpr off_t min_archive_size = 22;
}  // namespace

bool zip_archive::open(const char* path) {
    close();
    if (!path || !*path) return false;
    // A FIFO, a device or a folder could block or read forever: regular files only.
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < min_archive_size) return false;
    int err = 0;
    zip_t* z = zip_open(path, ZIP_RDONLY, &err);
    if (!z) return false;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    if (n < 0 || uint64_t(n) > std::numeric_limits<uint32_t>::max()) {
        zip_discard(z);
        return false;
    }
    handle = z;
    count = uint32_t(n);
    return true;
}

void zip_archive::close() {
    if (handle) zip_discard(as_zip(handle));
    handle = nullptr;
    count = 0;
}

uint32_t zip_archive::num_files() const { return handle ? count : 0; }

bool zip_archive::file_stat(uint32_t index, zip_entry_stat& out) const {
    if (!handle || index >= count) return false;
    zip_stat_t st;
    zip_stat_init(&st);
    // Raw names: the bytes as stored, without any code page conversion.
    if (zip_stat_index(as_zip(handle), index, ZIP_FL_ENC_RAW, &st) != 0) return false;
    const zip_uint64_t need = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC;
    if ((st.valid & need) != need || !st.name) return false;
    out.name = st.name;
    out.size = st.size;
    out.crc32 = st.crc;
    return true;
}

bool zip_archive::extract(uint32_t index, std::vector<uint8_t>& out, uint64_t limit) const {
    out.clear();
    zip_entry_stat st;
    if (!file_stat(index, st) || st.size > limit) return false;
    zip_file_t* f = zip_fopen_index(as_zip(handle), index, 0);
    if (!f) return false;
    // One byte more than declared is asked for, so data longer than its record shows.
    const uint64_t want = st.size + 1;
    out.resize(size_t(std::min<uint64_t>(want, 1 << 20)));
    uint64_t got = 0;
    bool ok = true;
    while (got < want) {
        if (got == out.size()) out.resize(size_t(std::min<uint64_t>(want, uint64_t(out.size()) * 2)));
        const zip_int64_t r = zip_fread(f, out.data() + got, out.size() - got);
        if (r < 0) {
            ok = false;
            break;
        }
        if (r == 0) break;
        got += uint64_t(r);
    }
    if (zip_fclose(f) != 0) ok = false;
    if (!ok || got != st.size) {
        out.clear();
        return false;
    }
    out.resize(size_t(got));
    return true;
}

uint32_t zip_crc32(const uint8_t* data, size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: feed large runs in pieces.
    while (size > 0) {
        const uInt n = uInt(std::min<size_t>(size, 1u << 30));
        crc = crc32(crc, data, n);
        data += n;
        size -= n;
    }
    return uint32_t(crc);
}
