| Counts the vblank (level 2) and level-3 interrupts: each handler steps its own
| counter down with DBRA (d2 for level 2, d3 for level 3) and returns. The main
| loop waits in STOP between interrupts.
        .include "progs/vectors.inc"
start:
        move.w  #0x2000, %sr            | interrupts on, supervisor
idle:
        stop    #0x2000
        bra.s   idle
irq2:
        dbra    %d2, 1f
1:      rte
irq3:
        dbra    %d3, 1f
1:      rte
