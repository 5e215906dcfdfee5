m68000_programs(move programs/move_copy.s programs/move_long_copy.s)
