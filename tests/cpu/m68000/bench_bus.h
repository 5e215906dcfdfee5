// The test bench of the sound CPU: a sparse byte memory behind the core's bus
// functions that logs every access (direction, status code, address with its space
// tag, lane mask, data, cycle stamp), and a run loop that drives the core through
// its own run() in slices of a chosen budget, optionally moving it through a save
// and a load into a fresh device at every slice end.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cpu/m68000/m68000.h"

namespace m68k_bench {

struct bus_access {
    bool write = false;
    uint16_t status = 0;   // bus_status when the bus function ran
    uint32_t address = 0;  // as the bus function received it (even, tag in bits 24-31)
    uint16_t lanes = 0;
    uint16_t data = 0;     // the word returned or written
    int64_t when = 0;      // cycles used before the access
    bool faulting = false; // a word access at an odd bus_addr: the address error follows
    uint8_t fc = 0;        // the function code the core gave the access (S bit in bit 2)
};

// The bench's byte memory over the 24-bit space, kept in 4 KB pages made on the first
// write to them: a lookup costs an index, where a tree walk of this unoptimised test
// code dominated the case sweeps. It remembers which bytes were written (a written 0
// included), so that it converts to and compares as the map of exactly those bytes,
// by ascending address; unwritten bytes read 0.
class sparse_memory {
public:
    using byte_map = std::map<uint32_t, uint8_t>;
    sparse_memory() = default;
    sparse_memory(const sparse_memory&) = delete;
    sparse_memory& operator=(const sparse_memory&) = delete;

    uint8_t get(uint32_t a) const {
        const page* p = pages_[(a & 0xFFFFFF) >> page_bits].get();
        return p ? p->bytes[a & page_mask] : 0;
    }
    void set(uint32_t a, uint8_t v);
    void clear();

    byte_map bytes() const;  // every written byte
    operator byte_map() const { return bytes(); }
    bool operator==(const byte_map& m) const { return bytes() == m; }

private:
    static constexpr int page_bits = 12;
    static constexpr uint32_t page_mask = (1u << page_bits) - 1;
    struct page {
        uint8_t bytes[1 << page_bits] = {};
        bool written[1 << page_bits] = {};
    };
    std::vector<std::unique_ptr<page>> pages_ = std::vector<std::unique_ptr<page>>(1 << (24 - page_bits));
    std::vector<uint32_t> written_;             // written addresses, in the order first written
    std::vector<std::unique_ptr<page>> spare_;  // cleared pages, reused before any new one is made
};

// The byte a logged access moved (or the word), with its byte address.
inline uint32_t access_byte_address(const bus_access& a) {
    return (a.address & 0xFFFFFF) | (a.lanes == 0x00FF ? 1u : 0u);
}
// The byte a byte access moved: the lane of its mask (a read logs the whole word).
inline uint16_t access_byte(const bus_access& a) { return uint16_t(a.lanes == 0xFF00 ? a.data >> 8 : a.data & 0xFF); }

class bench {
public:
    bench();
    ~bench();
    bench(const bench&) = delete;
    bench& operator=(const bench&) = delete;

    std::unique_ptr<m68000_device> cpu;
    std::unique_ptr<m68000_device> spare;  // the device a save/load moves the core into
    sparse_memory memory;
    std::vector<bus_access> log;

    // Empty memory and log, and the core as start() leaves it.
    void reset();

    uint8_t peek(uint32_t a) const { return memory.get(a); }
    void poke(uint32_t a, uint8_t v) { memory.set(a, v); }
    uint16_t peek_word(uint32_t a) const { return uint16_t(peek(a) << 8 | peek(a + 1)); }
    void poke_word(uint32_t a, uint16_t v) {
        poke(a, uint8_t(v >> 8));
        poke(a + 1, uint8_t(v));
    }
    void poke_long(uint32_t a, uint32_t v) {
        poke_word(a, uint16_t(v >> 16));
        poke_word(a + 2, uint16_t(v));
    }

    // Puts the core at an instruction boundary before the opcode at `address`, as
    // the previous instruction's ending leaves it: ird/ir the opcode, irc/data_in the
    // next word, pc = address + 2, prefetch_addr = address + 4, the state decoded.
    void boundary_at(uint32_t address);

    // How a run is sliced.
    struct slicing {
        int32_t budget = 1 << 20;     // cycles per slice
        bool save_load = false;       // move the core through save and load into a fresh device between slices
        // A run that reaches no next instruction stops as runaway behind its first
        // access made at or after `limit` cycles (the slice ends there, as a timer
        // armed during the access would end it), so where it stops does not depend on
        // the slicing; a run that makes no access stops at a slice end past the limit.
        int64_t limit = 20000;
    };
    struct outcome {
        int64_t cycles = 0;           // cycles of the instruction, exceptions it raised included
        bool runaway = false;         // no next instruction within the limit (cycles: up to the stop)
        std::vector<uint16_t> labels; // the label stored by every slice that ended behind an access
    };
    // Runs one instruction (with the exceptions it raises) from a boundary: stops when
    // the core is about to start the next instruction.
    outcome run_instruction(const slicing& how);

    // Places an assembled test program (tests/cpu/m68000/programs/<name>.s, built by a
    // fragment's m68000_programs) at `address`; false when its binary is missing.
    bool load_program(const std::string& name, uint32_t address = 0);
    // Runs the core through its own run loop for `total` cycles in slices of `slice`.
    void run_cycles(int64_t total, int32_t slice = 512);

    // The state block of the core now.
    std::vector<uint8_t> state_block() const;

private:
    void check_limit(int64_t when);
    static uint16_t read_fn(void* user, uint32_t address, uint16_t lanes);
    static void write_fn(void* user, uint32_t address, uint16_t data, uint16_t lanes);
    static void hook_fn(m68000_device& cpu);
    void attach(m68000_device& d);
    int64_t stamp() const { return used_before_slice + (slice_budget - cpu->cycles); }

    int64_t used_before_slice = 0;
    int32_t slice_budget = 0;
    int hook_calls = 0;
    bool stopped = false;
    int64_t stop_limit = -1;     // the limit of the run in progress (-1: none)
    bool limit_reached = false;  // an access at or after the limit ended the run
    uint16_t stopped_state = 0;
    int64_t stopped_at = 0;
    std::vector<uint8_t> pristine;
};

}  // namespace m68k_bench
