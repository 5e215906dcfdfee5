| MULU.W and MULS.W over a table of word pairs (multiplicand, multiplier) at a0;
| each pair leaves the status word and the unsigned product, then the status word and
| the signed product at a1 (12 bytes). d1 = pairs - 1, a3 = the done flag.
        .org 0
        .long 0x00008000
        .long start
        .org 0x10
        .long stop
        .org 0x400
start:
next:   move.w (%a0)+,%d2
        move.w (%a0)+,%d3
        move.l #0xA5A5A5A5,%d0  | the high word must not take part
        move.w %d2,%d0
        mulu.w %d3,%d0
        move.w %sr,(%a1)+       | before the MOVE, which sets the flags
        move.l %d0,(%a1)+
        move.l %d0,%d4
        move.w %d2,%d4
        muls.w %d3,%d4
        move.w %sr,(%a1)+
        move.l %d4,(%a1)+
        dbf %d1,next
        st (%a3)
stop:   .word 0x4AFC
