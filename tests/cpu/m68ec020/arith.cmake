# Programs of the add, subtract, compare, test, negate and extend tests.
m68ec020_programs(arith programs/arith_rows.s programs/arith_flags.s programs/arith_modes.s)
