// Marks of the blocks of a large array written since the marks were last taken, so
// that a consumer comparing the machine state with one it kept (rewind) skips the
// blocks that cannot have changed without reading them. Not machine state: a save
// that hands the marks over clears them and starts a new marks epoch, which names
// the state it was taken from; only a consumer holding that very state may use the
// next marks. Everything that writes the array must mark what it writes (a bulk
// change marks all).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mv {

template <size_t Words, size_t BlockWords>
struct write_marks {
    static_assert(BlockWords > 0 && Words % BlockWords == 0);
    static constexpr size_t block_words = BlockWords;
    static constexpr size_t blocks = Words / BlockWords;
    uint8_t block[blocks];  // 1: the block may differ from the state the marks were last taken at

    write_marks() { mark_all(); }
    // word < Words
    void mark(size_t word) { block[word / BlockWords] = 1; }
    void mark_all() { std::memset(block, 1, sizeof block); }
    void clear() { std::memset(block, 0, sizeof block); }
};

// A marks epoch no save in this process has had (never 0, which says "none"), so a
// consumer's epoch can belong only to the machine and the save that made it.
inline uint64_t new_marks_epoch() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace mv
