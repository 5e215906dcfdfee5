#include "board/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {
zip_t* as_zip(void* h) { return static_cast<zip_t*>(h); }

// The smallest ZIP archive is its 22-byte end-of-directory record.
constexpr uint64_t min_archive_size = 22;

// zlib takes lengths as uInt: large runs go in pieces.
uLong crc32_add(uLong crc, const uint8_t* data, size_t size) {
    while (size > 0) {
        const uInt n = uInt(std::min<size_t>(size, 1u << 30));
        crc = crc32(crc, data, n);
        data += n;
        size -= n;
    }
    return crc;
}

// Extraction reads in pieces this long, so that each piece's CRC-32 is taken
// while the piece is still in the cache.
constexpr size_t read_piece = 64 * 1024;
}  // namespace

bool zip_archive::adopt(void* zip) {
    zip_t* z = as_zip(zip);
    const zip_int64_t n = zip_get_num_entries(z, 0);
    if (n < 0 || uint64_t(n) > std::numeric_limits<uint32_t>::max()) {
        zip_discard(z);
        return false;
    }
    handle = z;
    count = uint32_t(n);
    return true;
}

bool zip_archive::open(const char* path) {
    close();
    if (!path || !*path) return false;
    // A FIFO, a device or a folder could block or read forever: regular files only.
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) < min_archive_size) return false;
    int err = 0;
    zip_t* z = zip_open(path, ZIP_RDONLY, &err);
    return z && adopt(z);
}

bool zip_archive::open_memory(const uint8_t* data, size_t size) {
    close();
    if (!data || size < min_archive_size) return false;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(data, size, 0, &error);
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(src);  // an archive that opened owns its source
        return false;
    }
    return adopt(z);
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
    if (!file_stat(index, st) || st.size > limit || st.size > std::numeric_limits<size_t>::max()) return false;
    out.resize(size_t(st.size));
    zip_entry_reader r;
    if (!r.open(*this, index, st.size) || !r.read(out.data(), out.size()) || !r.finish()) {
        out.clear();
        return false;
    }
    return true;
}

struct zip_entry_reader::inflater {
    z_stream z{};
    bool ready = false;       // inflateInit2 done; later entries reset it
    bool input_done = false;  // the stored stream is read to its end
    bool ended = false;       // the deflate stream has ended
    uint8_t input[read_piece];

    ~inflater() {
        if (ready) inflateEnd(&z);
    }
    bool start() {
        input_done = ended = false;
        z.next_in = nullptr;
        z.avail_in = 0;
        if (ready) return inflateReset(&z) == Z_OK;
        ready = inflateInit2(&z, -MAX_WBITS) == Z_OK;
        return ready;
    }
};

zip_entry_reader::zip_entry_reader() = default;
zip_entry_reader::~zip_entry_reader() { close(); }

void zip_entry_reader::close() {
    if (file) zip_fclose(static_cast<zip_file_t*>(file));
    file = nullptr;
    left = 0;
}

bool zip_entry_reader::open(const zip_archive& archive, uint32_t index, uint64_t size) {
    close();
    failed = true;
    sum = crc32(0L, Z_NULL, 0);
    zip_stat_t st;
    zip_stat_init(&st);
    if (!archive.handle || index >= archive.count ||
        zip_stat_index(as_zip(archive.handle), index, ZIP_FL_ENC_RAW, &st) != 0)
        return false;
    const zip_uint64_t need = ZIP_STAT_SIZE | ZIP_STAT_CRC;
    if ((st.valid & need) != need || st.size != size) return false;
    const zip_uint64_t how = ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    const bool raw = (st.valid & how) == how && st.encryption_method == ZIP_EM_NONE &&
                     (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE);
    inflating = raw && st.comp_method == ZIP_CM_DEFLATE;
    if (inflating) {
        if (!deflated) deflated.reset(new (std::nothrow) inflater());
        if (!deflated || !deflated->start()) return false;
    }
    file = zip_fopen_index(as_zip(archive.handle), index, raw ? ZIP_FL_COMPRESSED : 0);
    if (!file) return false;
    left = size;
    expected_crc = st.crc;
    failed = false;
    return true;
}

bool zip_entry_reader::pull(uint8_t* out, size_t n, size_t& made) {
    made = 0;
    zip_file_t* f = static_cast<zip_file_t*>(file);
    if (!inflating) {
        const zip_int64_t r = zip_fread(f, out, n);
        if (r < 0) return false;
        made = size_t(r);
        return true;
    }
    inflater& d = *deflated;
    d.z.next_out = out;
    d.z.avail_out = uInt(n);
    // Every pass reads input, makes output or ends: the input is finite, and a
    // pass that can make no progress gets Z_BUF_ERROR.
    while (d.z.avail_out == n && !d.ended) {
        if (d.z.avail_in == 0 && !d.input_done) {
            const zip_int64_t r = zip_fread(f, d.input, sizeof d.input);
            if (r < 0) return false;
            d.input_done = r == 0;
            d.z.next_in = d.input;
            d.z.avail_in = uInt(r);
        }
        const int rc = inflate(&d.z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) d.ended = true;
        else if (rc != Z_OK) return false;  // damaged, or cut short
    }
    made = n - d.z.avail_out;
    return true;
}

bool zip_entry_reader::read(uint8_t* out, size_t n) {
    if (failed || !file || n > left) {
        failed = true;
        return false;
    }
    while (n > 0) {
        size_t made = 0;
        if (!pull(out, std::min(n, read_piece), made) || made == 0) {
            failed = true;  // an error, or data shorter than declared
            return false;
        }
        sum = crc32_add(sum, out, made);
        out += made;
        n -= made;
        left -= made;
    }
    return true;
}

bool zip_entry_reader::finish() {
    bool ok = !failed && file && left == 0;
    // Data longer than its record shows as one byte more.
    uint8_t more;
    size_t made = 0;
    if (ok) ok = pull(&more, 1, made) && made == 0;
    if (file && zip_fclose(static_cast<zip_file_t*>(file)) != 0) ok = false;
    file = nullptr;
    failed = true;
    return ok && uint32_t(sum) == expected_crc;
}

uint32_t zip_crc32(const uint8_t* data, size_t size) { return uint32_t(crc32_add(crc32(0L, Z_NULL, 0), data, size)); }
