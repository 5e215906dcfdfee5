| A LINK/UNLK stack frame: the function builds an 8-byte frame on A6, keeps a local
| at -4(A6), reads its return address and the caller's A6 through the frame, and
| unwinds it. Results at 0x2000 (inside the frame) and 0x2020 (after the return).
        .org 0
        .long   0x00008000
        .long   start
        .org    0x300
        .long   ret                     | where func returns to, for the test
        .org    0x400
start:  lea     (0x2000).w,%a5
        lea     (0x1234).w,%a6          | the caller's frame pointer
        bsr.s   func
ret:    movem.l %a6/%sp,(0x2020).w
done:   bra.s   done

func:   link    %a6,#-8
        movem.l %a6/%sp,(%a5)
        moveq   #0x55,%d0
        movem.l %d0,(-4,%a6)            | the local
        movem.l (4,%a6),%d1             | the return address
        movem.l (%a6),%d3               | the caller's A6, saved by LINK
        movem.l (-4,%a6),%d4            | the local read back
        movem.l %d1/%d3/%d4,(8,%a5)
        unlk    %a6
        rts
