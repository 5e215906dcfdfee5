| MOVEP round trips for each of the 16 longs at a4: a long stored on the even lane at
| a0 and loaded back; the same long stored on the odd lane at a0 + 1, so that the
| eight bytes at a0 interleave both copies (stored as two longs); its high word
| stored as a word at the odd address a1 - 0x100 and loaded into d3 = -1 (whose upper
| word must stay); the odd lane loaded back as a long; and a long through the stack
| pointer with a negative displacement. Each pass stores d1, the two interleaved
| longs, d3, d4 and d5 at a5. The test sets a0 (even), a1 (odd), a4, a5 and d7 = 15.
        .org 0
        .long 0x00008000        | initial SSP
        .long start             | initial PC
        .org 0x10
        .long stop              | ILLEGAL ends the run
        .org 0x400
start:
mpass:  move.l  (%a4)+,%d0
        movep.l %d0,(0,%a0)
        movep.l (0,%a0),%d1
        move.l  %d1,(%a5)+
        movep.l %d0,(1,%a0)
        move.l  (%a0),(%a5)+
        move.l  (4,%a0),(%a5)+
        move.l  %d0,%d2
        swap    %d2
        movep.w %d2,(-0x100,%a1)
        moveq   #-1,%d3
        movep.w (-0x100,%a1),%d3
        move.l  %d3,(%a5)+
        movep.l (1,%a0),%d4
        move.l  %d4,(%a5)+
        movep.l %d0,(-8,%sp)
        movep.l (-8,%sp),%d5
        move.l  %d5,(%a5)+
        dbf     %d7,mpass
        st      (0x1F00).w
stop:   .word 0x4AFC
