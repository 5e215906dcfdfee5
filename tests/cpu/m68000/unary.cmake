# Programs of the single-operand, Scc and DBcc tests.
m68000_programs(unary programs/scc_dbcc_conditions.s programs/dbf_run_out.s programs/nbcd_all_bytes.s)
