// The fixture of the compare, logic, multiply, ABCD/EXG and shift tests: the shared
// single-instruction fixture (an instruction at 0x1000, run whole or through its
// handlers one call at a time) under the family's name.
#pragma once
#include "instruction_fixture.h"

namespace m68k_logic_test {

constexpr uint32_t code = m68k_bench::instruction_address;

using logic_fixture = m68k_bench::instruction_fixture;

}  // namespace m68k_logic_test
