// The machine-state stream: raw little-endian fields with no tags or gaps.
// A reader never fails on the spot: a field that does not fit reads as zero,
// sets the error flag and leaves the position, so smaller fields may follow.
#pragma once
#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>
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

namespace detail {
// The storage of the last writer that ended with a large buffer. A machine
// state is a few megabytes written every few frames (rewind): handing the
// buffer from one writer to the next saves an allocation and the page faults
// of touching fresh memory each time. One per thread; never shared.
inline std::vector<uint8_t>& spare_writer_buffer() {
    thread_local std::vector<uint8_t> spare;
    return spare;
}
constexpr size_t spare_writer_min = 64 * 1024;
}  // namespace detail

// Writes the stream into `data`, or, given a sink, hands it to the sink as a
// run of pieces in order: fields gathered into pieces of a few kilobytes, and
// large arrays passed as they lie in memory, so a consumer that only compares
// the state with an earlier one (rewind) never gets a copy of it. Given a marked
// sink too, an array written with its write marks (mv/write_marks.h) goes there
// with them: a block with a zero mark holds the bytes it held at the same place
// of the stream saved at the marks' last epoch, when `marks_hold` says the
// consumer holds that stream; otherwise with no marks (every block may differ).
struct state_writer {
    using sink_fn = void (*)(void* context, const uint8_t* bytes, size_t size);
    // marks: one per `block` bytes from the array's start (the last may be short), or null
    using marked_sink_fn = void (*)(void* context, const uint8_t* bytes, size_t size, const uint8_t* marks,
                                    size_t block);
    std::vector<uint8_t> data;  // the stream, or with a sink the fields not yet handed over

    state_writer() {
        data.swap(detail::spare_writer_buffer());
        data.clear();
    }
    state_writer(sink_fn sink, void* context, marked_sink_fn marked_sink = nullptr, bool marks_hold = false)
        : state_writer() {
        sink_ = sink;
        context_ = context;
        marked_sink_ = sink ? marked_sink : nullptr;
        marks_hold_ = marks_hold;
    }
    ~state_writer() {
        std::vector<uint8_t>& spare = detail::spare_writer_buffer();
        if (data.capacity() >= detail::spare_writer_min && data.capacity() > spare.capacity()) spare.swap(data);
    }
    state_writer(const state_writer&) = delete;
    state_writer& operator=(const state_writer&) = delete;

    void write_bytes(const void* p, size_t n) { put(static_cast<const uint8_t*>(p), n); }
    template <typename T>
    void write(T v) {
        using U = raw_unsigned_t<T>;
        U u = static_cast<U>(v);
        uint8_t b[sizeof(U)];
        for (size_t i = 0; i < sizeof(U); i++) b[i] = uint8_t(uint64_t(u) >> (8 * i));
        put(b, sizeof(U));
    }
    // With a sink: hands over the fields gathered so far (the end of a save).
    void flush() {
        if (!sink_ || data.empty()) return;
        sink_(context_, data.data(), data.size());
        handed_ += data.size();
        data.clear();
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
    size_t size() const { return handed_ + data.size(); }

    // ---- bulk arrays: the same bytes as writing each element in turn ----
    // n elements of an integer array, little-endian, in one append.
    template <typename T>
    void write_span(const T* p, size_t n) {
        static_assert(std::is_integral_v<T>);
        if constexpr (sizeof(T) == 1 || std::endian::native == std::endian::little) {
            write_bytes(p, n * sizeof(T));
        } else {
            for (size_t i = 0; i < n; i++) write(p[i]);
        }
    }

    // The same bytes as write_span; `marks` has a mark per `block_elements` elements.
    template <typename T>
    void write_marked_span(const T* p, size_t n, const uint8_t* marks, size_t block_elements) {
        static_assert(std::is_integral_v<T>);
        if constexpr (sizeof(T) == 1 || std::endian::native == std::endian::little) {
            if (marked_sink_) {
                flush();
                marked_sink_(context_, reinterpret_cast<const uint8_t*>(p), n * sizeof(T), marks_hold_ ? marks : nullptr,
                             block_elements * sizeof(T));
                handed_ += n * sizeof(T);
                return;
            }
        }
        write_span(p, n);
    }

private:
    static constexpr size_t sink_piece = 4096;  // fields gathered before they go to the sink

    void put(const uint8_t* b, size_t n) {
        if (sink_ && data.size() + n > sink_piece) {
            flush();
            if (n > sink_piece) {  // a large array goes as it is
                sink_(context_, b, n);
                handed_ += n;
                return;
            }
        }
        data.insert(data.end(), b, b + n);
    }
    sink_fn sink_ = nullptr;
    marked_sink_fn marked_sink_ = nullptr;
    void* context_ = nullptr;
    size_t handed_ = 0;
    bool marks_hold_ = false;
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
    // ---- bulk arrays: the same as reading each element in turn ----
    // n elements of an integer array, little-endian; when they do not all fit,
    // the array is zeroed, the flag set and the position kept.
    template <typename T>
    bool read_span(T* p, size_t n) {
        static_assert(std::is_integral_v<T>);
        if (n > size_t(-1) / sizeof(T) || !fits(n * sizeof(T))) {
            error = true;
            if (n <= size_t(-1) / sizeof(T)) std::memset(p, 0, n * sizeof(T));
            return false;
        }
        if constexpr (sizeof(T) == 1 || std::endian::native == std::endian::little) {
            std::memcpy(p, data + position, n * sizeof(T));
            position += n * sizeof(T);
        } else {
            for (size_t i = 0; i < n; i++) p[i] = read<T>();
        }
        return true;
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

}  // namespace mv
