| Copies a buffer of longs element by element, each element through another pair of
| source and destination mode: every MOVE.L pair and every MOVEA.L source (the
| address register then stored with MOVE.L). The indexed modes take long index
| registers. Straight line code: the test compares the destination buffer with the
| source, reads the register steps stored at the end, and finds "done" written last.

| move_to SOURCE-OPERAND, DESTINATION-MODE, DESTINATION-ADDRESS: sets up the
| destination and makes the move; label 1 marks the move for a (d8,PC,Xi) source.
        .macro  move_to sop, dst, daddr
        .ifc    \dst,dn
1:      move.l  \sop,%d3
        move.l  %d3,(\daddr).l
        .endif
        .ifc    \dst,an
1:      movea.l \sop,%a4
        move.l  %a4,(\daddr).l
        .endif
        .ifc    \dst,ind
        movea.l #\daddr,%a1
1:      move.l  \sop,(%a1)
        .endif
        .ifc    \dst,postinc
        movea.l #\daddr,%a1
1:      move.l  \sop,(%a1)+
        .endif
        .ifc    \dst,predec
        movea.l #\daddr+4,%a1
1:      move.l  \sop,-(%a1)
        .endif
        .ifc    \dst,disp
        movea.l #\daddr+0x100,%a1
1:      move.l  \sop,(-0x100,%a1)
        .endif
        .ifc    \dst,index
        movea.l #\daddr-0x10000,%a1
        move.l  #0x10000-0x20,%d4
1:      move.l  \sop,(0x20,%a1,%d4.l)
        .endif
        .ifc    \dst,absw
1:      move.l  \sop,(\daddr).w
        .endif
        .ifc    \dst,absl
1:      move.l  \sop,(\daddr).l
        .endif
        .endm

| pair SOURCE-MODE, DESTINATION-MODE, SOURCE-ADDRESS, DESTINATION-ADDRESS, VALUE:
| moves the long at the source address (whose value is VALUE, the immediate of a
| #imm source) to the destination address.
        .macro  pair src, dst, saddr, daddr, value
        .ifc    \src,dn
        move.l  (\saddr).l,%d1
        move_to %d1, \dst, \daddr
        .endif
        .ifc    \src,an
        movea.l (\saddr).l,%a3
        move_to %a3, \dst, \daddr
        .endif
        .ifc    \src,ind
        movea.l #\saddr,%a2
        move_to (%a2), \dst, \daddr
        .endif
        .ifc    \src,postinc
        movea.l #\saddr,%a2
        move_to (%a2)+, \dst, \daddr
        .endif
        .ifc    \src,predec
        movea.l #\saddr+4,%a2
        move_to -(%a2), \dst, \daddr
        .endif
        .ifc    \src,disp
        movea.l #\saddr-0x7000,%a2
        move_to "(0x7000,%a2)", \dst, \daddr
        .endif
        .ifc    \src,index
        movea.l #\saddr+0x20000,%a2
        move.l  #-0x20000-0x30,%d2
        move_to "(0x30,%a2,%d2.l)", \dst, \daddr
        .endif
        .ifc    \src,absw
        move_to (\saddr).w, \dst, \daddr
        .endif
        .ifc    \src,absl
        move_to (\saddr).l, \dst, \daddr
        .endif
        .ifc    \src,pcdisp
        move_to "(\saddr,%pc)", \dst, \daddr
        .endif
        .ifc    \src,pcindex
        move.l  #(\saddr)-(1f+2),%d2
        move_to "(0,%pc,%d2.l)", \dst, \daddr
        .endif
        .ifc    \src,imm
        move_to #\value, \dst, \daddr
        .endif
        .endm

        .org    0
        .long   0x00008000              | initial SSP
        .long   start                   | initial PC
        .long   stop, stop, stop        | bus error, address error, illegal instruction

        .org    0x400
start:
| Every MOVE.L and MOVEA.L pair: long k of lsrc to long k of ldst.
        .set    k, 0
        .irp    d, dn, an, ind, postinc, predec, disp, index, absw, absl
        .irp    s, dn, an, ind, postinc, predec, disp, index, absw, absl, pcdisp, pcindex, imm
        pair    \s, \d, lsrc+4*k, ldst+4*k, (k*0x01234567+0x89ABCDEF)&0xFFFFFFFF
        .set    k, k+1
        .endr
        .endr
| Register steps of 4, A7 included, and MOVEA.L over its own source register.
        movea.l #lsrc,%a2
        move.l  (%a2)+,%d0
        move.l  %a2,(steps).l           | lsrc + 4
        move.l  -(%a2),%d0
        move.l  -(%a2),%d0
        move.l  %a2,(steps+4).l         | lsrc - 4
        move.l  #0x5A5AA5A5,-(%a7)
        move.l  %a7,(steps+8).l         | 0x7FFC
        move.l  (%a7)+,(steps+12).l     | 0x5A5AA5A5
        move.l  %a7,(steps+16).l        | 0x8000
        movea.l #lsrc,%a2
        movea.l (%a2)+,%a2
        move.l  %a2,(steps+20).l        | the first long of lsrc
        move.l  #0xD0DE,(done).l
stop:   illegal

        .org    0x3000
lsrc:   .set    j, 0
        .rept   108
        .long   (j*0x01234567+0x89ABCDEF)&0xFFFFFFFF
        .set    j, j+1
        .endr
        .org    0x3400
ldst:   .fill   108, 4, 0
        .org    0x3600
steps:  .fill   6, 4, 0
done:   .long   0
