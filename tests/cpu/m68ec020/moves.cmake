# Programs of the move tests (MOVE, MOVEA, MOVEQ; MOVEM, MOVEP, CLR, LEA, PEA, EXG, SWAP).
m68ec020_programs(moves programs/move_modes.s programs/movem_lists.s)
