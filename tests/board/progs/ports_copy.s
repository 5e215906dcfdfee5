| Never idles: sets latch 1 (with both coin lockouts released) and latch 2 once,
| then copies the six control ports to work RAM 0x400000-0x400017 over and over,
| counting the passes down in d7.
        .include "progs/vectors.inc"
start:
        moves.l latch1_word, %d1
        moves.l %d1, 0x4a0004           | port 1: latch 1 and the coin lockouts
        moves.l latch2_word, %d1
        moves.l %d1, 0x4a0014           | port 5: latch 2
copy:
        moves.l 0x4a0000, %d0
        moves.l %d0, 0x400000
        moves.l 0x4a0004, %d0
        moves.l %d0, 0x400004
        moves.l 0x4a0008, %d0
        moves.l %d0, 0x400008
        moves.l 0x4a000c, %d0
        moves.l %d0, 0x40000c
        moves.l 0x4a0010, %d0
        moves.l %d0, 0x400010
        moves.l 0x4a0014, %d0
        moves.l %d0, 0x400014
        dbra    %d7, copy
        bra.s   copy
irq2:
irq3:
        rte
        .even
latch1_word:
        .long   0x0300a5a5              | latch 1 = 0x0300: bits 24 and 25 set, no lockout
latch2_word:
        .long   0x5a5a0000              | latch 2 = 0x5a5a
