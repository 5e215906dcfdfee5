// The space of every access a run made (program or data, user or supervisor),
// against the core's own rules, for a reference case whose files give no function
// codes: program space for the instruction's words and the prefetch, data space for
// operands, stacks and vectors (PC-relative operands read program space), the
// supervisor bit in every access of an exception sequence, and otherwise the S bit
// of sr as the instruction found it.
#pragma once
#include <string>

#include "reference_cases.h"

namespace m68k_bench {

// Empty when every access of `run` is in the space the rules give it for `rc`.
std::string check_spaces(const reference_case& rc, const case_run& run);

}  // namespace m68k_bench
