| Reset vectors, then TRAP #1 from user mode into a handler that returns with RTE.
        .org 0
        .long 0x00008000        | initial SSP
        .long start             | initial PC
        .org 0x10
        .long landing           | illegal instruction
        .org 0x84
        .long trap1             | TRAP #1
        .org 0x400
start:  nop
        trap #1
after:  nop
        trap #1
        nop
stop:   .word 0x4AFC            | ILLEGAL ends the test
trap1:  nop
        rte
landing:
        .rept 64
        nop
        .endr
