| Three passes over data the test lays out:
| - the EOR and the AND of d7 + 1 words at a0, into the words at a4 + 2 and a4 + 4;
| - a bubble sort of those words (signed, ascending) by CMP.W and a swap through EXG,
|   d1 + 1 compares in each of d1 + 1 passes (d1 = words - 2);
| - CMPM.B over two byte strings at a1 and a2 (d3 + 1 bytes) with DBNE: d3 is left
|   at the count when the strings first differ, and the status word of the last
|   compare goes to a4.
| a3 = the done flag.
        .org 0
        .long 0x00008000
        .long start
        .org 0x10
        .long stop
        .org 0x400
start:  move.l %a0,%a5
        moveq #0,%d0
        moveq #-1,%d2
sum:    move.w (%a0)+,%d4
        eor.w %d4,%d0
        and.w %d4,%d2
        dbf %d7,sum
        move.w %d0,2(%a4)
        move.w %d2,4(%a4)
        move.w %d1,%d6
pass:   move.l %a5,%a0
        move.w %d1,%d7
inner:  move.w (%a0),%d4
        move.w 2(%a0),%d5
        cmp.w %d4,%d5
        bge.s keep
        exg %d4,%d5
        move.w %d4,(%a0)
        move.w %d5,2(%a0)
keep:   lea 2(%a0),%a0
        dbf %d7,inner
        dbf %d6,pass
strings: cmpm.b (%a1)+,(%a2)+
        dbne %d3,strings
        move.w %sr,(%a4)
        st (%a3)
stop:   .word 0x4AFC
