# Programs of the set-on-condition tests.
m68ec020_programs(scc programs/scc_modes.s)
