| Multi-precision arithmetic on the sound CPU: 128-bit sums and differences chained
| with ADDX and SUBX (register and -(An) forms), an 8-digit decimal difference chained
| with SBCD -(An),-(An), a decimal conversion with DIVU and OR, a signed DIVS, a table
| sum with ADD.W (An)+ and SUBA, and a divide by zero that returns through vector 5.
|
| The test places the inputs: x at 0x2000 and y at 0x2010 (128 bits each, most
| significant long first), the BCD numbers a at 0x2030 and b at 0x2034 (4 bytes each),
| the word v at 0x2040, the long dividend at 0x2044 and the word divisor at 0x2048,
| eight words at 0x2050. Results go to 0x2100-0x2170, the status words after each
| chain to 0x2180-0x218A, the divide-by-zero count to 0x218C; 0x1F00 is set to 0xFF
| at the end.
        .org 0
        .long 0x00008000        | initial SSP
        .long start             | initial PC
        .org 0x14
        .long divide_by_zero    | vector 5
        .org 0x400
start:  moveq #1,%d7
| x + y with ADDX.L -(Ay),-(Ax) on a copy of x at 0x2100.
        lea 0x2010,%a0
        lea 0x2110,%a1
        moveq #3,%d0
copy:   move.l -(%a0),-(%a1)
        dbf %d0,copy
        lea 0x2020,%a0
        lea 0x2110,%a1
        moveq #3,%d0
        move.w #4,%ccr          | X clear, Z set: the chain's Z tells a zero sum
add_m:  addx.l -(%a0),-(%a1)
        dbf %d0,add_m
        move.w %sr,0x2180
| x - y with SUB.L and SUBX.L Dy,Dx into 0x2110.
        movem.l 0x2000,%d0-%d3
        movem.l 0x2010,%d4-%d7
        sub.l %d7,%d3
        subx.l %d6,%d2
        subx.l %d5,%d1
        subx.l %d4,%d0
        move.w %sr,0x2182
        movem.l %d0-%d3,0x2110
| x + y with ADD.L and ADDX.L Dy,Dx into 0x2120.
        movem.l 0x2000,%d0-%d3
        add.l %d7,%d3
        addx.l %d6,%d2
        addx.l %d5,%d1
        addx.l %d4,%d0
        move.w %sr,0x2184
        movem.l %d0-%d3,0x2120
| y - x with SUBX.L -(Ay),-(Ax) on a copy of y at 0x2130.
        movem.l %d4-%d7,0x2130
        lea 0x2010,%a0
        lea 0x2140,%a1
        moveq #3,%d0
        move.w #4,%ccr
sub_m:  subx.l -(%a0),-(%a1)
        dbf %d0,sub_m
        move.w %sr,0x2186
| a - b in decimal with SBCD -(Ay),-(Ax) on a copy of a at 0x2140.
        move.l 0x2030,0x2140
        lea 0x2038,%a0
        lea 0x2144,%a1
        moveq #3,%d0
        move.w #4,%ccr
bcd:    sbcd -(%a0),-(%a1)
        dbf %d0,bcd
        move.w %sr,0x2188
| v in five ASCII decimal digits at 0x2150 (most significant first).
        moveq #0,%d1
        move.w 0x2040,%d1
        moveq #0x30,%d6
        lea 0x2155,%a2
        moveq #4,%d0
digit:  divu #10,%d1            | quotient in the low word, remainder in the high word
        swap %d1
        or.b %d6,%d1
        move.b %d1,-(%a2)
        clr.w %d1
        swap %d1
        dbf %d0,digit
| The signed quotient and remainder of the long at 0x2044 by the word at 0x2048.
        move.l 0x2044,%d2
        divs 0x2048,%d2
        move.w %sr,0x218A
        move.l %d2,0x2160
| The sum of the eight words at 0x2050 and the distance walked.
        lea 0x2050,%a3
        move.l %a3,%a4
        moveq #0,%d3
        moveq #7,%d0
sum:    add.w (%a3)+,%d3
        dbf %d0,sum
        suba.l %a4,%a3
        move.w %d3,0x2170
        move.l %a3,0x2172
| Two divides by zero, each counted by the handler; the program goes on behind them.
        moveq #1,%d7
        moveq #0,%d4
        move.l #0x12345678,%d5
        divu %d4,%d5
        divs %d4,%d5
        move.l %d5,0x2176
        st 0x1F00
stop:   bra stop
divide_by_zero:
        add.w %d7,0x218C
        rte
