| Registers saved and restored with MOVEM: fifteen registers loaded from a table,
| pushed with MOVEM.L to -(SP), clobbered, popped with MOVEM.L (SP)+ and stored at
| 0x2000; then four words loaded sign-extended with MOVEM.W (A0)+ and stored at
| 0x2040 with A0 behind them; then two words pushed with MOVEM.W to -(SP) and read
| back as one long at 0x2060.
        .org 0
        .long   0x00008000
        .long   start
        .org    0x400
start:  movem.l (values,%pc),%d0-%d7/%a0-%a6
        movem.l %d0-%d7/%a0-%a6,-(%sp)
        moveq   #0,%d0
        moveq   #0,%d1
        moveq   #0,%d2
        moveq   #0,%d3
        moveq   #0,%d4
        moveq   #0,%d5
        moveq   #0,%d6
        moveq   #0,%d7
        lea     (0).w,%a0
        lea     (0).w,%a1
        lea     (0).w,%a2
        lea     (0).w,%a3
        lea     (0).w,%a4
        lea     (0).w,%a5
        lea     (0).w,%a6
        movem.l (%sp)+,%d0-%d7/%a0-%a6
        movem.l %d0-%d7/%a0-%a6,(0x2000).w
        lea     (words,%pc),%a0
        movem.w (%a0)+,%d0-%d3
        movem.l %d0-%d3/%a0,(0x2040).w
        movem.w %d0-%d1,-(%sp)
        movem.l (%sp)+,%d5
        movem.l %d5/%sp,(0x2060).w
done:   bra.s   done

values: .long   0x01010101, 0x82020202, 0x03030303, 0x84040404, 0x05050505
        .long   0x86060606, 0x07070707, 0x88080808, 0x09090909, 0x8a0a0a0a
        .long   0x0b0b0b0b, 0x8c0c0c0c, 0x0d0d0d0d, 0x8e0e0e0e, 0x0f0f0f0f
words:  .word   0x8001, 0x7fff, 0xffff, 0x0000
