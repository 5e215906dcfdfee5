// The machine-state stream: raw little-endian fields with no tags or gaps.
// A reader never fails on the spot: a field that does not fit reads as zero,
// sets the error flag and leaves the position, so smaller fields may follow.
#pragma once
#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#include "mv/emu_time.h"

namespace mv {

namespace detail {
template <typename T, bool E = std::is_enum_v<T>>
struct raw_unsigned { using type = std::make_unsigned_t<T>; };
template <typename T>
struct raw_unsigned<T, true> { using type = std::make_unsigned_t<std::underlying_type_t<T>>; };
}  // namespace detail
template <typename T>
using raw_unsigned_t = typename detail::raw_unsigned<T>::type;

struct state_writer {
    std::vector<uint8_t> data;

    void write_bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }
    template <typename T>
    void write(T v) {
        using U = raw_unsigned_t<T>;
        U u = static_cast<U>(v);
        for (size_t i = 0; i < sizeof(U); i++) data.push_back(uint8_t(uint64_t(u) >> (8 * i)));
    }
    void write_bool(bool v) { write<uint8_t>(v ? 1 : 0); }
    void write_float(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        write(u);
    }
    void write_double(double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        write(u);
    }
    // 16 bytes: signed 32-bit seconds, 4 bytes of padding, signed 64-bit attoseconds.
    void write_time(const emu_time_t& t) {
        write(t.seconds);
        write<uint32_t>(0);
        write(t.attoseconds);
    }
    size_t size() const { return data.size(); }
};

struct state_reader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    bool error = false;

    state_reader() = default;
    state_reader(const uint8_t* d, size_t n, size_t pos = 0) : data(d), size(n), position(pos) {}

    bool fits(size_t n) const { return position <= size && n <= size - position; }

    // Copies n bytes, or zero-fills them and sets the flag when they do not fit.
    bool read_bytes(void* p, size_t n) {
        if (!fits(n)) {
            error = true;
            std::memset(p, 0, n);
            return false;
        }
        std::memcpy(p, data + position, n);
        position += n;
        return true;
    }
    template <typename T>
    T read() {
        using U = raw_unsigned_t<T>;
        if (!fits(sizeof(U))) {
            error = true;
            return T{};
        }
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(U); i++) v |= uint64_t(data[position + i]) << (8 * i);
        position += sizeof(U);
        return static_cast<T>(static_cast<U>(v));
    }
    template <typename T>
    void read_into(T& v) { v = read<T>(); }
    uint8_t read_u8() { return read<uint8_t>(); }
    float read_float() {
        uint32_t u = read<uint32_t>();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double read_double() {
        uint64_t u = read<uint64_t>();
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    emu_time_t read_time() {
        if (!fits(16)) {
            error = true;
            return emu_time_t{};
        }
        emu_time_t t;
        t.seconds = read<int32_t>();
        (void)read<uint32_t>();
        t.attoseconds = read<int64_t>();
        return t;
    }
};

// ---- bulk arrays -------------------------------------------------------------------
// A whole array of integers in one call, in the same bytes as writing its elements one
// by one (little-endian, no gaps): a single copy on a little-endian host.
template <typename T>
void write_array(state_writer& w, const T* p, size_t n) {
    static_assert(std::is_integral_v<T>);
    if constexpr (std::endian::native == std::endian::little) {
        w.write_bytes(p, n * sizeof(T));
    } else {
        for (size_t i = 0; i < n; i++) w.write(p[i]);
    }
}

// Reads n elements, or zero-fills them and sets the flag when they do not all fit.
template <typename T>
bool read_array(state_reader& r, T* p, size_t n) {
    static_assert(std::is_integral_v<T>);
    if (!r.fits(n * sizeof(T))) {
        r.error = true;
        std::memset(p, 0, n * sizeof(T));
        return false;
    }
    if constexpr (std::endian::native == std::endian::little) {
        return r.read_bytes(p, n * sizeof(T));
    } else {
        for (size_t i = 0; i < n; i++) r.read_into(p[i]);
        return true;
    }
}
// ---- end of bulk arrays -------------------------------------------------------------

}  // namespace mv
