| A chain of subroutine calls through BSR.B, BSR.W and JSR in four modes (with a
| JMP on the way), returning through RTS, RTS to a PEA'd address and RTR. Every
| level stores a marker on the way in and on the way out (the list at 0x2000); the
| deepest level stores its stack pointer at 0x1FF0. RTR hands every condition code
| back to level 1, which checks them with four branches.
        .org 0
        .long   0x00008000              | initial SSP
        .long   start                   | initial PC
        .org    0x400
start:  lea     (0x2000).w,%a5
        moveq   #1,%d0
        bsr.s   mark
        bsr.w   level1
        moveq   #0x7f,%d0
        bsr.s   mark
done:   bra.s   done

| Stores D0 at (A5) and moves A5 on.
mark:   movem.l %d0,(%a5)
        lea     (4,%a5),%a5
        rts

level1: moveq   #0x11,%d0
        bsr.s   mark
        jsr     level2:l                | JSR (xxx).L
        bcc.s   bad                     | RTR set C, Z, V and N
        bne.s   bad
        bvc.s   bad
        bpl.s   bad
        moveq   #0x1f,%d0
        bsr.s   mark
        moveq   #0x21,%d0
        bsr.s   mark
        rts
bad:    moveq   #-1,%d0
        bsr.s   mark
        rts

level2: moveq   #0x12,%d0
        bsr.s   mark
        lea     (level3,%pc),%a1
        jsr     (%a1)                   | JSR (An)
        moveq   #0x22,%d0
        bsr.s   mark
        moveq   #0x1f,%d0
        movem.w %d0,-(%sp)              | the condition codes RTR pops
        rtr

level3: moveq   #0x13,%d0
        bsr.s   mark
        moveq   #8,%d1
        lea     (table,%pc),%a2
        jsr     (-8,%a2,%d1.w)          | JSR (d8,An,Xi) to the table
        moveq   #0x23,%d0
        bsr.s   mark
        rts
table:  jmp     (level4,%pc)            | JMP (d16,PC)

level4: movem.l %sp,(0x1ff0).w
        moveq   #0x14,%d0
        bsr.s   mark
        jsr     (level5,%pc)            | JSR (d16,PC)
        moveq   #0x24,%d0
        bsr.s   mark
        rts

level5: moveq   #0x15,%d0
        pea     (back,%pc)              | RTS returns to `back`
        rts
back:   bsr.s   mark
        rts
