// The single-instruction reference cases of an independent cycle-exact 68000 model
// (shared test data), and how one case is run on the core and compared.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench_bus.h"

namespace m68k_bench {

struct reference_access {
    bool write = false;
    bool byte = false;
    uint32_t address = 0;
    uint16_t data = 0;
    int64_t when = 0;
};

struct reference_case {
    uint16_t opcode = 0;
    std::string shape;
    uint32_t initial[19] = {};  // d0-d7, a0-a6, usp, ssp, sr, pc
    uint32_t final[19] = {};
    std::map<uint32_t, uint8_t> memory;  // every byte read
    std::map<uint32_t, uint8_t> writes;  // final bytes that differ
    int64_t cycles = 0;
    std::vector<reference_access> bus;
};

// The path of the shared file, or empty when it is not there.
std::string reference_case_path();
// Every case of the file, read once per process; empty when the file is missing.
const std::vector<reference_case>& reference_cases();
// Every case of another file in the same format (empty when it cannot be read).
std::vector<reference_case> read_reference_cases(const std::string& path);

// One case run on the core.
struct case_run {
    bench::outcome outcome;
    uint32_t final[19] = {};
    std::vector<bus_access> log;
    std::map<uint32_t, uint8_t> memory;   // bytes after the run
    std::vector<uint8_t> state_block;     // the core's block after the run
    bool address_error = false;           // a word access faulted on the way
};
case_run run_case(bench& b, const reference_case& rc, const bench::slicing& how);

// The accesses of a run that reached the bus as the reference counts them: a word
// access at an odd address is made here at the even address below, and not there.
std::vector<bus_access> reference_view(const case_run& run);

// How a run differs from the reference, part by part (each empty when it agrees).
struct comparison {
    std::string registers, memory, bus, cycles;
    bool agrees() const { return registers.empty() && memory.empty() && bus.empty() && cycles.empty(); }
    std::string text() const;
};
comparison compare_with_reference(const reference_case& rc, const case_run& run);
// The bus part alone, for a view of the run's accesses: direction, size, address and
// data in order, and the timing of the accesses before `timed_until` (all by default).
std::string compare_bus(const reference_case& rc, const std::vector<bus_access>& ours,
                        size_t timed_until = size_t(-1));
// How two runs of one case differ (bus, registers, memory, cycles, state block).
std::string compare_runs(const case_run& a, const case_run& b);

}  // namespace m68k_bench
