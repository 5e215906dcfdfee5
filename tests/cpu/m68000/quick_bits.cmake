# Programs of the ADDQ/SUBQ, bit-instruction and MOVEP tests.
m68000_programs(quick_bits programs/quick_counted.s programs/bit_table.s programs/movep_roundtrip.s)
vm_benchmark(m68000_quick_bits_bench SOURCES quick_bits_bench.cpp DEPS m68000)
