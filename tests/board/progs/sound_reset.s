| Releases the sound CPU's RESET line after a delay loop, waits again, then holds
| it in reset once more.
        .include "progs/vectors.inc"
start:
        moves.l delay, %d1
1:      dbra    %d1, 1b
        moves.l %d1, 0xc80000           | release
        moves.l delay, %d1
2:      dbra    %d1, 2b
        moves.l %d1, 0xc80100           | hold
idle:
        bra.s   idle
irq2:
irq3:
        rte
        .even
delay:
        .long   2000
