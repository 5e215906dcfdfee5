| Start-up for the compiled programs: vectors at 0, a stack below the output area,
| then cprog_main; the end marker tells the bench the program has finished.
        .section .vectors,"ax"
        .long   0x00200000              | initial supervisor stack pointer
        .long   _start                  | initial program counter
        .rept   254
        .long   unexpected
        .endr

        .text
        .globl  _start
_start:
        | clear .bss
        lea     __bss_start, %a0
        lea     _end, %a1
1:      cmp.l   %a1, %a0
        bcc.s   2f
        clr.b   (%a0)+
        bra.s   1b
2:      jsr     cprog_main
        move.l  %d0, 0x00FFFFF4         | exit code
        move.l  #0x454E4421, 0x00FFFFF0 | "END!"
3:      bra.s   3b

unexpected:
        move.l  #0x45525221, 0x00FFFFF0 | "ERR!": an exception nobody expected
4:      bra.s   4b
