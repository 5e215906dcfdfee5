// The single-instruction reference cases of an independent cycle-exact 68000 model
// (shared test data), and how one case is run on the core and compared.
#pragma once
#include <cstdint>
#include <map>
#include <set>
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
    // Only in expectations that rules build: a word access at an odd address (made
    // at the even address below), and the status code (0: not checked).
    bool faulting = false;
    uint16_t status = 0;
    // The rule that made or changed this access (its number + 1; 0: the reference's
    // own record): no other rule may match inside what one rule built.
    uint8_t built = 0;
};

// The reference stamps an access 2 cycles after the cycle count at its start, which
// is what the bench logs.
constexpr int64_t reference_time_offset = 2;

// Indexes of reference_case::initial and ::final past the data and address registers.
constexpr int reg_usp = 15, reg_ssp = 16, reg_sr = 17, reg_pc = 18;

struct reference_case {
    int file = 0;  // which of reference_case_files holds it
    uint16_t opcode = 0;
    std::string shape;
    uint32_t initial[19] = {};  // d0-d7, a0-a6, usp, ssp, sr, pc
    uint32_t final[19] = {};
    std::map<uint32_t, uint8_t> memory;  // every byte read
    std::map<uint32_t, uint8_t> writes;  // final bytes that differ
    int64_t cycles = 0;
    std::vector<reference_access> bus;
    // Set only by rules: the core's rules make this run go on without end, so the
    // bench stops it behind its first access at or after run_limit (bus, registers,
    // memory and cycles then describe the run up to there).
    bool endless = false;
    int64_t limit = 0;  // the run's cycle limit, from the file's cycle count
};
// The cycle limit of a case's run.
inline int64_t run_limit(const reference_case& rc) { return rc.limit; }

// The shared files: the first, then the larger one.
inline constexpr const char* reference_case_files[2] = {M68000_REFERENCE_CASES, M68000_REFERENCE_CASES_MORE};
// Every case of those files in order, read once per process; empty when none is there.
// A file that cannot be read to its end gives none.
const std::vector<reference_case>& reference_cases();
// Empty when both shared files are there and each gave cases; else which are missing
// (marked unreadable where a file is there but cannot be read to its end).
std::string missing_reference_cases();
// The same for the files at `paths`, read afresh.
std::string missing_cases_in(const std::vector<std::string>& paths);
// The same by the files' presence alone, without reading them.
std::string missing_reference_files();
// Set (M68000_REFERENCE_CASES_REQUIRED=1, as scripts/test.sh sets it) where a run must
// have the shared cases: there a missing file fails the tests that need it.
bool reference_cases_required();

// At the top of a test that needs the shared cases: without them the test fails where
// they are required and is skipped, saying why, where they are not (a developer's run
// of the binary in a checkout without the shared data). With one file of the two the
// test runs on it, unless the cases are required.
#define M68000_NEED_REFERENCE_CASES()                                                              \
    if (const std::string missing_ = m68k_bench::missing_reference_cases(); !missing_.empty()) {   \
        if (m68k_bench::reference_cases_required())                                                \
            GTEST_FAIL() << "the shared reference cases are required (M68000_REFERENCE_CASES_REQUIRED) " \
                            "and missing: "                                                        \
                         << missing_;                                                              \
        if (m68k_bench::reference_cases().empty())                                                 \
            GTEST_SKIP() << "the shared reference cases are not there: " << missing_               \
                         << " (set M68000_REFERENCE_CASES_REQUIRED=1 to make this a failure)";      \
    }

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

// The split sweeps take every case in the release build. Under the sanitizers, where
// they run ten times slower, they take a deterministic subset that still holds every
// shape with every kind of run it has in each file: the first case of each file whose
// shape, trace bit and outcome (completed, address error, runaway) are new.
inline bool swept_case(const reference_case& rc, const case_run& whole, std::set<std::string>& seen) {
#ifdef M68000_SWEEP_SUBSET
    const char kind[3] = {whole.outcome.runaway ? 'r' : whole.address_error ? 'a' : 'c',
                          (rc.initial[reg_sr] & 0x8000) ? 't' : '-', char('0' + rc.file)};
    return seen.insert(std::string(kind, 3) + rc.shape).second;
#else
    (void)rc, (void)whole, (void)seen;
    return true;
#endif
}

// What a run of the bench left (registers, log, memory, state block), however it began.
case_run capture_run(const bench& b, const bench::outcome& outcome);

// The accesses of a run without the faulting ones (a word access at an odd address
// is made at the even address below, where the reference shows no access).
std::vector<bus_access> reference_view(const case_run& run);

// How a run differs from the reference, part by part (each empty when it agrees).
struct comparison {
    std::string registers, memory, bus, cycles;
    bool agrees() const { return registers.empty() && memory.empty() && bus.empty() && cycles.empty(); }
    std::string text() const;
};
comparison compare_with_reference(const reference_case& rc, const case_run& run);
// The bus part alone, for a view of the run's accesses: direction, size, address,
// data, fault and (where the case gives one) status code in order, and the time of
// each access before `timed_until` (all by default).
std::string compare_bus(const reference_case& rc, const std::vector<bus_access>& ours,
                        size_t timed_until = size_t(-1));
// How two runs of one case differ (bus, registers, memory, cycles, state block).
std::string compare_runs(const case_run& a, const case_run& b);

}  // namespace m68k_bench
