# Programs of the ADDQ/SUBQ, bit-instruction and MOVEP tests.
m68000_programs(quick_bits programs/quick_counted.s programs/bit_table.s programs/movep_roundtrip.s)
