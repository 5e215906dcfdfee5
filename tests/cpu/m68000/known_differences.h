// Where the reference model and this core's rules disagree, the core's rules hold.
// Each known difference is a rule that recognises the affected runs, with its reason;
// a mismatch that no rule explains fails the test.
#pragma once
#include <initializer_list>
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

// Helpers of the rules.
constexpr int reg_usp = 15, reg_ssp = 16, reg_sr = 17, reg_pc = 18;  // indexes of reference_case::final
// The stem of the state the case's opcode decodes to, and tests on it.
const char* stem_of(const reference_case& rc);
bool stem_starts(const reference_case& rc, const char* prefix);
bool stem_is(const reference_case& rc, std::initializer_list<const char*> stems);
// The register slot of address register n (0-7) as the case starts (A7: its stack pointer).
int address_register_slot(const reference_case& rc, uint32_t n);
// Exchanges the address and data of two accesses of a case, keeping their times.
void swap_accesses(reference_case& rc, size_t i, size_t j);
// A rule's last step: the run against a copy of its case corrected where the rule
// says the two differ; it agrees, or another rule (not `self`) explains the rest.
bool explained_after(const reference_case& fixed, const case_run& run, const char* self);

// The first rule that explains the mismatch, or null.
const known_difference* explain(const reference_case& rc, const case_run& run);

}  // namespace m68k_bench
