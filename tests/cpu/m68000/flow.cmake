# Assembled programs of the flow-control family (tests/cpu/m68000/flow_programs_test.cpp).
m68000_programs(flow programs/flow_calls.s programs/flow_frame.s programs/flow_movem.s programs/flow_chk.s
  programs/flow_stop.s)
