# Programs of the immediate-operand tests (imm_programs_test.cpp).
m68000_programs(imm programs/imm_boundaries.s)

# Throughput of the family's states (built, not run by ctest).
vm_benchmark(m68000_imm_bench SOURCES imm_bench.cpp DEPS m68000)
