m68000_programs(core programs/trap_roundtrip.s)
