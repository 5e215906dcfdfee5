# Programs of the program-flow tests.
m68ec020_programs(flow programs/flow_calls.s)
