| CHK trapping and not: six checks against bounds in registers, in memory and as
| immediates; the handler at vector 6 stores the stacked PC of every trap at 0x2000
| on and counts the traps in A4 (stored at 0x1FF0). The PCs the traps must stack are
| listed at 0x300.
        .org 0
        .long   0x00008000
        .long   start
        .org    0x18
        .long   chk_trap
        .org    0x300
        .long   c3, c4, c6, c7
        .org    0x400
start:  lea     (0x2000).w,%a3
        lea     (0).w,%a4
        lea     (bounds,%pc),%a0
        moveq   #10,%d1
        moveq   #5,%d0
        chk.w   %d1,%d0                 | 5 in 0..10
c1:     moveq   #10,%d0
        chk.w   %d1,%d0                 | the bound itself
c2:     moveq   #11,%d0
        chk.w   %d1,%d0                 | above: trap
c3:     moveq   #-1,%d0
        chk.w   #10,%d0                 | negative: trap
c4:     moveq   #7,%d0
        chk.w   (%a0),%d0               | 7 in 0..10
c5:     chk.w   (2,%a0),%d0             | 7 above 5: trap
c6:     chk.w   #-1,%d0                 | a negative bound: trap
c7:     movem.l %a4,(0x1ff0).w
done:   bra.s   done

chk_trap:
        movem.l (2,%sp),%d6             | the stacked PC
        movem.l %d6,(%a3)
        lea     (4,%a3),%a3
        lea     (1,%a4),%a4
        rte

bounds: .word   10, 5
