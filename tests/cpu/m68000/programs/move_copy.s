| Copies a byte buffer and a word buffer element by element, each element through
| another pair of source and destination mode: every MOVE.B pair, every MOVE.W pair
| and every MOVEA.W source (the address register then stored with MOVE.W). Straight
| line code: the test compares the destination buffers with the sources, reads the
| register steps stored at the end, and finds "done" written last.

| move_to SIZE, SOURCE-OPERAND, DESTINATION-MODE, DESTINATION-ADDRESS, STEP: sets up
| the destination and makes the move; label 1 marks the move for a (d8,PC,Xi) source.
        .macro  move_to sz, sop, dst, daddr, st
        .ifc    \dst,dn
1:      move.\sz \sop,%d3
        move.\sz %d3,(\daddr).l
        .endif
        .ifc    \dst,an
1:      movea.w \sop,%a4
        move.w  %a4,(\daddr).l
        .endif
        .ifc    \dst,ind
        movea.w #\daddr,%a1
1:      move.\sz \sop,(%a1)
        .endif
        .ifc    \dst,postinc
        movea.w #\daddr,%a1
1:      move.\sz \sop,(%a1)+
        .endif
        .ifc    \dst,predec
        movea.w #\daddr+\st,%a1
1:      move.\sz \sop,-(%a1)
        .endif
        .ifc    \dst,disp
        movea.w #\daddr-0x30,%a1
1:      move.\sz \sop,(0x30,%a1)
        .endif
        .ifc    \dst,index
        movea.w #\daddr+0x70,%a1
        move.w  #-0x80,%d4
1:      move.\sz \sop,(0x10,%a1,%d4.w)
        .endif
        .ifc    \dst,absw
1:      move.\sz \sop,(\daddr).w
        .endif
        .ifc    \dst,absl
1:      move.\sz \sop,(\daddr).l
        .endif
        .endm

| pair SIZE, SOURCE-MODE, DESTINATION-MODE, SOURCE-ADDRESS, DESTINATION-ADDRESS,
| STEP, VALUE: moves the element at the source address (whose value is VALUE, the
| immediate of a #imm source) to the destination address.
        .macro  pair sz, src, dst, saddr, daddr, st, value
        .ifc    \src,dn
        move.\sz (\saddr).l,%d1
        move_to \sz, %d1, \dst, \daddr, \st
        .endif
        .ifc    \src,an
        movea.w (\saddr).l,%a3
        move_to \sz, %a3, \dst, \daddr, \st
        .endif
        .ifc    \src,ind
        movea.w #\saddr,%a2
        move_to \sz, (%a2), \dst, \daddr, \st
        .endif
        .ifc    \src,postinc
        movea.w #\saddr,%a2
        move_to \sz, (%a2)+, \dst, \daddr, \st
        .endif
        .ifc    \src,predec
        movea.w #\saddr+\st,%a2
        move_to \sz, -(%a2), \dst, \daddr, \st
        .endif
        .ifc    \src,disp
        movea.w #\saddr+0x40,%a2
        move_to \sz, "(-0x40,%a2)", \dst, \daddr, \st
        .endif
        .ifc    \src,index
        movea.w #\saddr-0x60,%a2
        move.w  #0x50,%d2
        move_to \sz, "(0x10,%a2,%d2.w)", \dst, \daddr, \st
        .endif
        .ifc    \src,absw
        move_to \sz, (\saddr).w, \dst, \daddr, \st
        .endif
        .ifc    \src,absl
        move_to \sz, (\saddr).l, \dst, \daddr, \st
        .endif
        .ifc    \src,pcdisp
        move_to \sz, "(\saddr,%pc)", \dst, \daddr, \st
        .endif
        .ifc    \src,pcindex
        move.w  #(\saddr)-(1f+2),%d2
        move_to \sz, "(0,%pc,%d2.w)", \dst, \daddr, \st
        .endif
        .ifc    \src,imm
        move_to \sz, #\value, \dst, \daddr, \st
        .endif
        .endm

        .org    0
        .long   0x00008000              | initial SSP
        .long   start                   | initial PC
        .long   stop, stop, stop        | bus error, address error, illegal instruction

        .org    0x400
start:
| Every MOVE.B pair: element k of bsrc to element k of bdst.
        .set    k, 0
        .irp    d, dn, ind, postinc, predec, disp, index, absw, absl
        .irp    s, dn, ind, postinc, predec, disp, index, absw, absl, pcdisp, pcindex, imm
        pair    b, \s, \d, bsrc+k, bdst+k, 1, (k*0x35+0x1B)&0xFF
        .set    k, k+1
        .endr
        .endr
| Every MOVE.W and MOVEA.W pair: word k of wsrc to word k of wdst.
        .set    k, 0
        .irp    d, dn, an, ind, postinc, predec, disp, index, absw, absl
        .irp    s, dn, an, ind, postinc, predec, disp, index, absw, absl, pcdisp, pcindex, imm
        pair    w, \s, \d, wsrc+2*k, wdst+2*k, 2, (k*0x1357+0x2468)&0xFFFF
        .set    k, k+1
        .endr
        .endr
| Register steps: (A2)+ and -(A2) by 1 for bytes, (A7)+ and -(A7) by 2, words by 2.
        movea.w #bsrc,%a2
        move.b  (%a2)+,%d0
        move.b  (%a2)+,%d0
        move.w  %a2,(steps).l           | bsrc + 2
        move.b  -(%a2),%d0
        move.w  %a2,(steps+2).l         | bsrc + 1
        move.b  #0x5A,-(%a7)
        move.w  %a7,(steps+4).l         | 0x7FFE
        move.b  (%a7)+,(steps+6).l      | 0x5A
        move.w  %a7,(steps+8).l         | 0x8000
        movea.w #wsrc,%a2
        move.w  (%a2)+,%d0
        move.w  -(%a2),%d0
        move.w  -(%a2),%d0
        move.w  %a2,(steps+10).l        | wsrc - 2
        move.w  #0xD0DE,(done).l
stop:   illegal

        .org    0x3000
bsrc:   .set    j, 0
        .rept   88
        .byte   (j*0x35+0x1B)&0xFF
        .set    j, j+1
        .endr
        .org    0x3100
bdst:   .fill   88, 1, 0
        .org    0x3200
wsrc:   .set    j, 0
        .rept   108
        .word   (j*0x1357+0x2468)&0xFFFF
        .set    j, j+1
        .endr
        .org    0x3400
wdst:   .fill   108, 2, 0
        .org    0x3600
steps:  .fill   6, 2, 0
done:   .word   0
