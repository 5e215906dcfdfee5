# Programs of the shift, rotate, single-bit and decimal tests.
m68ec020_programs(shift programs/shift_reg_cases.s programs/shift_mem_cases.s)
m68ec020_programs(bitop programs/bitop_cases.s)
m68ec020_programs(bcd programs/bcd_cases.s programs/bcd_forms.s)
