| Never idles: reads a port, stores it and bumps through a few flow instructions,
| for measuring frames per second with the main CPU busy all the time.
        .include "progs/vectors.inc"
start:
        move.w  #0x2000, %sr
loop:
        moves.l 0x4a0000, %d0
        moves.l %d0, 0x400000
        moves.l 0x400000, %d1
        bsr.s   sub
        dbra    %d7, loop
        bra.s   loop
sub:
        nop
        rts
irq2:
irq3:
        rte
