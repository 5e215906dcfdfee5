// Large buffers filled once at load (ROM regions, decoded graphics).
//
// A large buffer can be sized without writing its elements, so the extraction
// or decode that fills it is the first write to each page: no pass of zeros
// over tens of megabytes that are overwritten anyway. Fresh storage still reads
// as zero (it comes from calloc), and where the system hands out fresh pages
// for it, bytes that nothing writes are never even made resident.
//
// The storage is also backed by 2 MB pages where the host offers them, so that
// filling it takes a few dozen page faults instead of thousands. On a virtual
// machine each fault is dear, and these faults were most of the time from start
// to the first frame.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace mv {

// Asks the host to back [p, p + bytes) with large pages; a hint, nothing else
// changes. Call it before the memory is first written.
void prefer_large_pages(void* p, size_t bytes);

// A contiguous array of plain values, like a vector, whose storage is taken
// without touching it. resize() and assign() behave as a vector's do (new
// elements are zero); only size_uninitialised() leaves them unwritten.
template <typename T>
class large_buffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

public:
    large_buffer() = default;
    large_buffer(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    large_buffer(const std::vector<T>& v) { assign(v.data(), v.data() + v.size()); }
    large_buffer(const large_buffer& o) { assign(o.begin(), o.end()); }
    large_buffer(large_buffer&& o) noexcept { swap(o); }
    ~large_buffer() { std::free(p); }
    large_buffer& operator=(const large_buffer& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    large_buffer& operator=(large_buffer&& o) noexcept {
        large_buffer(std::move(o)).swap(*this);
        return *this;
    }
    large_buffer& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    large_buffer& operator=(const std::vector<T>& v) {
        assign(v.data(), v.data() + v.size());
        return *this;
    }
    void swap(large_buffer& o) noexcept {
        std::swap(p, o.p);
        std::swap(n, o.n);
        std::swap(cap, o.cap);
    }

    // Makes the buffer n elements long without writing any of them. True when
    // every element reads zero (the storage was just taken for it); false when
    // the buffer kept its storage, whose elements hold what was there before.
    bool size_uninitialised(size_t count) {
        if (count <= cap) {
            n = count;
            return false;
        }
        large_buffer fresh;
        fresh.take(count);
        swap(fresh);
        n = count;
        return true;
    }
    void resize(size_t count) {
        if (count > cap) {
            large_buffer fresh;
            fresh.take(count);
            if (n) std::memcpy(fresh.p, p, n * sizeof(T));
            swap(fresh);
        } else if (count > n) {
            std::memset(p + n, 0, (count - n) * sizeof(T));
        }
        n = count;
    }
    void assign(size_t count, const T& value) {
        size_uninitialised(count);
        std::fill(p, p + n, value);
    }
    void assign(const T* first, const T* last) {
        const size_t count = size_t(last - first);
        if (count > cap) {  // never into storage it may come from
            large_buffer fresh;
            fresh.take(count);
            swap(fresh);
        }
        if (count) std::memmove(p, first, count * sizeof(T));
        n = count;
    }
    void clear() { n = 0; }

    T* data() { return p; }
    const T* data() const { return p; }
    size_t size() const { return n; }
    size_t capacity() const { return cap; }
    bool empty() const { return n == 0; }
    T& operator[](size_t i) { return p[i]; }
    const T& operator[](size_t i) const { return p[i]; }
    T* begin() { return p; }
    T* end() { return p + n; }
    const T* begin() const { return p; }
    const T* end() const { return p + n; }

private:
    // Fresh zeroed storage for count elements, none of it written.
    void take(size_t count) {
        if (count > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        p = static_cast<T*>(std::calloc(count, sizeof(T)));
        if (!p) throw std::bad_alloc();
        cap = count;
        prefer_large_pages(p, count * sizeof(T));
    }
    T* p = nullptr;
    size_t n = 0;
    size_t cap = 0;
};

}  // namespace mv
