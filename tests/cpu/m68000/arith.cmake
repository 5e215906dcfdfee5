# Programs of the OR, SBCD, divide, ADD, SUB and extended arithmetic tests, and the
# benchmark of those states.
m68000_programs(arith programs/arith_multiprecision.s)
vm_benchmark(m68000_arith_bench SOURCES arith_bench.cpp DEPS m68000)
