// Large buffers filled once at load (ROM regions, decoded graphics): backed by 2 MB
// pages where the host offers them, so that filling tens of megabytes takes a few
// dozen page faults instead of thousands. On a virtual machine each fault is dear,
// and these faults were most of the time from start to the first frame.
#pragma once
#include <cstddef>
#include <vector>

namespace mv {

// Asks the host to back [p, p + bytes) with large pages; a hint, nothing else
// changes. Call it before the memory is first written.
void prefer_large_pages(void* p, size_t bytes);

// v.assign(n, value), with fresh storage hinted as above when v must grow.
template <typename T>
void assign_large(std::vector<T>& v, size_t n, const T& value) {
    if (v.capacity() < n) {
        std::vector<T>().swap(v);
        v.reserve(n);
        prefer_large_pages(v.data(), n * sizeof(T));
    }
    v.assign(n, value);
}

}  // namespace mv
