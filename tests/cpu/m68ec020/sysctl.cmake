# Programs of the system-control and trap tests.
m68ec020_programs(sysctl programs/sysctl_traps.s)
