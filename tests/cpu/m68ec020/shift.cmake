# Programs of the shift, rotate, single-bit and decimal tests.
m68ec020_programs(shift programs/shift_reg_cases.s programs/shift_mem_cases.s)
