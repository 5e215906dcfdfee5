| Runs from work RAM: copies a routine there and runs it, alternately through
| the window's first half and its mirror 128 KB on, patching its own first
| instruction after the first pass. For the instruction fetch path's tests.
        .include "progs/vectors.inc"
start:
        move.w  #0x2700, %sr
        lea     routine(%pc), %a0
        lea     0x400100, %a1
        moveq   #(routine_end - routine) / 2 - 1, %d7
copy:   move.w  (%a0)+, (%a1)+
        dbra    %d7, copy
        jmp     0x400100
| Copied to 0x400100; position-independent.
routine:
        moveq   #1, %d0                 | patched to moveq #2 below
        move.l  %d0, 0x400000           | what the last pass fetched
        addq.l  #1, 0x400004            | passes
        move.w  #0x7002, 0x400100       | moveq #2, d0
        lea     0(%pc), %a2             | where this pass runs
        btst    #0, 0x400007
        bne.s   odd
        move.l  %a2, 0x400008
        jmp     0x420100
odd:    move.l  %a2, 0x40000c
        jmp     0x400100
routine_end:
irq2:
irq3:
        rte
