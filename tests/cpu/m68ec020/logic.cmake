# Programs of the logical-instruction tests.
m68ec020_programs(logic programs/logic_and.s programs/logic_or.s programs/logic_eor.s programs/logic_not_tas.s)
