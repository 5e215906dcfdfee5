// Where the reference model and this core's rules disagree, the core's rules hold.
// Each known difference is a rule that recognises the affected runs, with its reason;
// a mismatch that no rule explains fails the test.
#pragma once
#include <string>
#include <vector>

#include "reference_cases.h"

namespace m68k_bench {

struct known_difference {
    const char* name;
    const char* reason;
    // True when this rule explains how `run` differs from `rc`.
    bool (*explains)(const reference_case& rc, const case_run& run);
};

// Every rule: those of this file and those that instruction families register.
const std::vector<known_difference>& known_differences();

// A family's file (known_differences_<family>.cpp, part of the test binary) adds its
// rules with a static registrar:
//     static const known_difference_registrar r{{"name", "reason", explains_fn}};
struct known_difference_registrar {
    explicit known_difference_registrar(const known_difference& k);
};

// Shared by rules: the run's accesses in the reference's view, each block of group-0
// frame writes put in descending order of address; `first_frame` receives the index
// of the first frame write (the size when there is none).
std::vector<bus_access> frames_descending(const case_run& run, size_t& first_frame);

// The first rule that explains the mismatch, or null.
const known_difference* explain(const reference_case& rc, const case_run& run);

}  // namespace m68k_bench
