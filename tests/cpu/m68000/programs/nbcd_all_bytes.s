| NBCD over all 256 bytes, with X clear and then with X set. The test sets a0 and a3
| to two copies of the bytes 0-255 (negated in place), a1 and a4 to where the status
| word after each NBCD goes, d0 = d1 = 255, d5 = 0x04 and d6 = 0x10 (the flags loaded
| into CCR before each NBCD: Z set with X clear, then X set with Z clear), a2 = the
| done flag.
        .org 0
        .long 0x00008000        | initial SSP
        .long start             | initial PC
        .org 0x10
        .long stop              | ILLEGAL ends the run
        .org 0x400
start:
pass0:  move.w %d5,%ccr
        nbcd (%a0)+
        move.w %sr,(%a1)+
        dbf %d0,pass0
pass1:  move.w %d6,%ccr
        nbcd (%a3)+
        move.w %sr,(%a4)+
        dbf %d1,pass1
        st (%a2)
stop:   .word 0x4AFC
