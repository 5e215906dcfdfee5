| Adds pairs of 16-digit packed decimal numbers with ABCD -(A0),-(A1) eight times per
| pair, keeping the status word after each chain (Z only when every byte of the sum is
| zero, X the carry out). The test sets a0 to the end of the first number of the
| first pair (each pair is 16 bytes: the first number, then the second, which takes
| the sum), a1 = a0 + 8, a2 to where the status words go, d1 = pairs - 1, a3 = the
| done flag.
        .org 0
        .long 0x00008000        | initial SSP
        .long start             | initial PC
        .org 0x10
        .long stop              | ILLEGAL ends the run
        .org 0x400
start:
pair:   moveq #7,%d0
        move.w #4,%ccr          | X clear, Z set: the start of a chain (after MOVEQ, which sets Z and N)
digits: abcd -(%a0),-(%a1)
        dbf %d0,digits
        move.w %sr,(%a2)+
        lea 24(%a0),%a0         | the end of the next pair's first number
        lea 24(%a1),%a1
        dbf %d1,pair
        st (%a3)
stop:   .word 0x4AFC
