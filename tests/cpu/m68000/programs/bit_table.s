| BTST, BCHG, BSET and BCLR over every bit number 0-63, on a register and on a memory
| byte, first with the bit number in d1 (a loop; only d1's low byte counts, and only
| ADDQ.B steps it), then with immediate bit numbers whose word carries 0xA5 in its
| upper byte (which must not count). For each bit number, on a copy of the pattern
| d2 in d0 and of the pattern byte d3 at (a2): the test, then a change, a set and a
| clear one after another. The status word after every instruction goes to the log
| at a1, the register after every change to a0 (longs), the byte after every change
| to a3. The test sets d1 = 0xDEADBE00, d2, d3, d7 = 63, a0-a3.
        .org 0
        .long 0x00008000        | initial SSP
        .long start             | initial PC
        .org 0x10
        .long stop              | ILLEGAL ends the run
        .org 0x400
start:
regpass:
        move.w  #0x2710,%sr      | X set (the ADDQ.B below clears it): every step keeps it
        move.l  %d2,%d0
        btst    %d1,%d0
        move.w  %sr,(%a1)+
        bchg    %d1,%d0
        move.w  %sr,(%a1)+
        move.l  %d0,(%a0)+
        bset    %d1,%d0
        move.w  %sr,(%a1)+
        move.l  %d0,(%a0)+
        bclr    %d1,%d0
        move.w  %sr,(%a1)+
        move.l  %d0,(%a0)+
        move.b  %d3,(%a2)
        btst    %d1,(%a2)
        move.w  %sr,(%a1)+
        bchg    %d1,(%a2)
        move.w  %sr,(%a1)+
        move.b  (%a2),(%a3)+
        bset    %d1,(%a2)
        move.w  %sr,(%a1)+
        move.b  (%a2),(%a3)+
        bclr    %d1,(%a2)
        move.w  %sr,(%a1)+
        move.b  (%a2),(%a3)+
        addq.b  #1,%d1
        dbf     %d7,regpass

| The immediate forms, written as words so that any bit number and upper byte can be
| given: 08s0 on d0 and 08sA with a zero displacement on (0,a2), s the operation.
        move.w  #0x2710,%sr
        .set    n,0
        .rept   64
        move.l  %d2,%d0
        .word   0x0800, 0xA500+n        | btst #n,d0
        move.w  %sr,(%a1)+
        .word   0x0840, 0xA500+n        | bchg #n,d0
        move.w  %sr,(%a1)+
        move.l  %d0,(%a0)+
        .word   0x08C0, 0xA500+n        | bset #n,d0
        move.w  %sr,(%a1)+
        move.l  %d0,(%a0)+
        .word   0x0880, 0xA500+n        | bclr #n,d0
        move.w  %sr,(%a1)+
        move.l  %d0,(%a0)+
        move.b  %d3,(%a2)
        .word   0x082A, 0xA500+n, 0     | btst #n,(0,a2)
        move.w  %sr,(%a1)+
        .word   0x086A, 0xA500+n, 0     | bchg #n,(0,a2)
        move.w  %sr,(%a1)+
        move.b  (%a2),(%a3)+
        .word   0x08EA, 0xA500+n, 0     | bset #n,(0,a2)
        move.w  %sr,(%a1)+
        move.b  (%a2),(%a3)+
        .word   0x08AA, 0xA500+n, 0     | bclr #n,(0,a2)
        move.w  %sr,(%a1)+
        move.b  (%a2),(%a3)+
        .set    n,n+1
        .endr
        st      (0x1F00).w
stop:   .word 0x4AFC
