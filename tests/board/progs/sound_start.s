| The main CPU's program of the sound board's end-to-end set: releases the
| sound CPU's RESET line, lets it reach its wait for a command, writes the
| command into the shared RAM, then never idles (reads a port, stores it and
| goes through a few flow instructions, as busy_loop does).
        .include "progs/vectors.inc"
start:
        move.l  %d0, 0xc80000           | any store here releases the sound CPU
        move.l  #400, %d1
1:      dbra    %d1, 1b
        move.b  #0x5a, 0xc00000         | the command: play
        move.w  #0x2000, %sr
loop:
        move.l  0x4a0000, %d0
        move.l  %d0, 0x400000
        move.l  0x400000, %d1
        bsr.s   sub
        dbra    %d7, loop
        bra.s   loop
sub:
        nop
        rts
irq2:
irq3:
        rte
