| ADDQ and SUBQ in every size and mode, in a loop counted down by SUBQ.W and BNE.
| Each pass adds (ADDQ) or subtracts (SUBQ) a fixed quick value on:
|   registers: d0.b +3, d1.w +5, d2.l +7, d3.b -1, d4.w -8, d5.l -2,
|              a0.w +8 then a0.l -4, a1.l +1 then a1.w -6 (the status word after the
|              address-register steps must be the one after d5's);
|   memory:    for OP 0 (ADDQ) and 1 (SUBQ) and size S (0 B, 1 W, 2 L) a row of cells at
|              0x2000 + OP*0x80 + S*0x20 (+1 for bytes, which sit at odd addresses):
|              +0 (An), +4 (d16,An), +8 (d8,An,Xi), +12 (xxx).W, and a cell at
|              0x18000 + OP*0x80 + S*0x20 (+1 for bytes) for (xxx).L; an element of a
|              buffer walked upwards with (An)+ and one walked downwards with -(An),
|              their pointers at 0x2200 + (OP*3+S)*8 and + 4.
| The status word after every data-register step and after every (An) step goes to the
| log at a3. The test sets d0-d7 (d7 the pass count, d6 = 0x00010010 for the word index),
| a0, a1, a3 (the log), a4 = 0x20 (the long index), a5 = 0x2000, the cells and pointers.
        .org 0
        .long 0x00008000        | initial SSP
        .long start             | initial PC
        .org 0x10
        .long stop              | ILLEGAL ends the run
        .org 0x400

| counters INSTRUCTION, SIZE, OP, S, BYTE-OFFSET, Q: one pass over the memory modes.
        .macro  counters ins, sz, op, s, o, q
        lea     (0x2000+\op*0x80+\s*0x20+\o).w,%a2
        \ins\().\sz #\q,(%a2)
        move.w  %sr,(%a3)+
        \ins\().\sz #\q,(\op*0x80+\s*0x20+4+\o,%a5)
        lea     (0x2000+\op*0x80+\s*0x20).w,%a6
        .if     \op
        \ins\().\sz #\q,(8+\o-0x20,%a6,%a4.l)
        .else
        \ins\().\sz #\q,(8+\o-0x10,%a6,%d6.w)
        .endif
        \ins\().\sz #\q,(0x2000+\op*0x80+\s*0x20+12+\o).w
        \ins\().\sz #\q,(0x18000+\op*0x80+\s*0x20+\o).l
        movea.l (0x2200+(\op*3+\s)*8).w,%a2
        \ins\().\sz #\q,(%a2)+
        move.l  %a2,(0x2200+(\op*3+\s)*8).w
        movea.l (0x2204+(\op*3+\s)*8).w,%a2
        \ins\().\sz #\q,-(%a2)
        move.l  %a2,(0x2204+(\op*3+\s)*8).w
        .endm

start:
pass:   addq.b  #3,%d0
        move.w  %sr,(%a3)+
        addq.w  #5,%d1
        move.w  %sr,(%a3)+
        addq.l  #7,%d2
        move.w  %sr,(%a3)+
        subq.b  #1,%d3
        move.w  %sr,(%a3)+
        subq.w  #8,%d4
        move.w  %sr,(%a3)+
        subq.l  #2,%d5
        move.w  %sr,(%a3)+
        addq.w  #8,%a0
        subq.l  #4,%a0
        addq.l  #1,%a1
        subq.w  #6,%a1
        move.w  %sr,(%a3)+
        counters addq, b, 0, 0, 1, 1
        counters addq, w, 0, 1, 0, 6
        counters addq, l, 0, 2, 0, 8
        counters subq, b, 1, 0, 1, 2
        counters subq, w, 1, 1, 0, 7
        counters subq, l, 1, 2, 0, 3
        subq.w  #1,%d7
        bne.w   pass
        st      (0x1F00).w
stop:   .word 0x4AFC
