// The fixture of the single-operand, Scc and DBcc tests: the shared single-instruction
// fixture (an instruction at 0x1000, run whole or step by step through its handlers)
// under the family's name.
#pragma once
#include "instruction_fixture.h"

namespace m68k_unary_test {

constexpr uint32_t code = m68k_bench::instruction_address;

using unary_fixture = m68k_bench::instruction_fixture;

}  // namespace m68k_unary_test
