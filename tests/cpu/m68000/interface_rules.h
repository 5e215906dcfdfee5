// What the tests of the core's interface share: an execution record that notes which
// line each acknowledge reports, and the reading of an interrupt out of a bench's log.
#pragma once
#include <cstdint>
#include <vector>

#include "bench_bus.h"
#include "mv/exec_iface.h"

namespace m68k_bench {

// An execution record whose lines all stand in the hold state, so that every
// acknowledge calls the set-line hook of the line it reports. The hook notes the line
// and, when `forward` is set, releases it in the core as the board's hook does.
struct acknowledge_record {
    mv::exec_iface record;
    m68000_device* cpu = nullptr;
    bool forward = false;
    std::vector<int32_t> reported;

    explicit acknowledge_record(m68000_device& c, bool forward_to_core = false) : cpu(&c), forward(forward_to_core) {
        hold_every_line();
        record.hook_data = this;
        record.set_line_hook = [](void* d, int32_t line, int32_t value) {
            acknowledge_record& r = *static_cast<acknowledge_record*>(d);
            r.reported.push_back(line);
            if (r.forward) r.cpu->set_input_line(line, value);
        };
        c.execute_record = &record;
    }
    ~acknowledge_record() { cpu->execute_record = nullptr; }
    acknowledge_record(const acknowledge_record&) = delete;
    acknowledge_record& operator=(const acknowledge_record&) = delete;

    void hold_every_line() {
        for (mv::input_line& l : record.lines) l.state = mv::line_hold;
    }
};

// The level whose CPU-space acknowledge read the log holds at or after `from`
// (0xFFFFF0 OR level << 1 with the CPU-space tag), or 0 when it holds none.
inline uint32_t acknowledged_level(const std::vector<bus_access>& log, size_t from = 0) {
    for (size_t i = from; i < log.size(); i++)
        if (!log[i].write && log[i].status == 0x1B) return (log[i].address >> 1) & 7;
    return 0;
}
// How many acknowledge reads the log holds.
inline size_t acknowledge_count(const std::vector<bus_access>& log) {
    size_t n = 0;
    for (const bus_access& a : log) n += !a.write && a.status == 0x1B;
    return n;
}

// NOPs over [from, from + bytes).
inline void nops(bench& b, uint32_t from, uint32_t bytes) {
    for (uint32_t a = from; a < from + bytes; a += 2) b.poke_word(a, 0x4E71);
}

}  // namespace m68k_bench
