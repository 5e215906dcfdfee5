# Programs of the immediate-operand tests (imm_programs_test.cpp).
m68000_programs(imm programs/imm_boundaries.s)
