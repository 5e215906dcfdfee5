m68000_programs(move programs/move_copy.s)
