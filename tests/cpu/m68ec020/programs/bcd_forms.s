| Every memory form of the decimal instructions once, with A7 as source,
| destination or both. The test presets A0 (one start CCR), A1 (result
| stream: the CCR after each instruction), A2 = 0x3010, A3 = 0x3020,
| A4 = 0x3030, A5 = 0x3040, A6 = 0x3050 and D2 (index, low word 2); A7 starts
| at 0x8000.
	.include "bench.inc"
	vectors 0x8000, start, unexpected

	.macro	keep op, args:vararg
	\op	\args
	move.w	%ccr,(%a1)+
	.endm

start:
	move.w	(%a0)+,%ccr
	keep	abcd, -(%a2),-(%a3)	| 0x300F to 0x301F
	keep	abcd, -(%a7),-(%a3)	| 0x7FFE to 0x301E
	keep	abcd, -(%a2),-(%a7)	| 0x300E to 0x7FFC
	keep	abcd, -(%a7),-(%a7)	| 0x7FFA to 0x7FF8
	keep	abcd, -(%a4),-(%a4)	| 0x302F to 0x302E
	keep	sbcd, -(%a2),-(%a3)	| 0x300D to 0x301D
	keep	sbcd, -(%a7),-(%a3)	| 0x7FF6 to 0x301C
	keep	sbcd, -(%a2),-(%a7)	| 0x300C to 0x7FF4
	keep	sbcd, -(%a7),-(%a7)	| 0x7FF2 to 0x7FF0
	keep	sbcd, -(%a4),-(%a4)	| 0x302D to 0x302C
	pack	-(%a2),-(%a3),#0x0102	| 0x300A:0x300B to 0x301B
	pack	-(%a7),-(%a3),#0	| 0x7FEC:0x7FEE to 0x301A
	pack	-(%a2),-(%a7),#0xCFD0	| 0x3008:0x3009 to 0x7FEA
	pack	-(%a7),-(%a7),#0	| 0x7FE6:0x7FE8 to 0x7FE4
	unpk	-(%a2),-(%a3),#0	| 0x3007 to 0x3018:0x3019
	unpk	-(%a7),-(%a3),#0x3030	| 0x7FE2 to 0x3016:0x3017
	unpk	-(%a2),-(%a7),#0x3030	| 0x3006 to 0x7FDE:0x7FE0
	unpk	-(%a7),-(%a7),#0xFFFF	| 0x7FDC to 0x7FD8:0x7FDA
	move.w	(%a0)+,%ccr
	keep	nbcd, %d3
	keep	nbcd, (%a5)		| 0x3040
	keep	nbcd, (%a5)+		| 0x3040, A5 0x3041
	keep	nbcd, -(%a6)		| 0x304F
	keep	nbcd, 2(%a5)		| 0x3043
	keep	nbcd, (1,%a5,%d2.w*2)	| 0x3046
	keep	nbcd, (0x3048).w
	keep	nbcd, (0x3049).l
	keep	nbcd, (%a7)+		| 0x7FD8, A7 0x7FDA
	keep	nbcd, -(%a7)		| 0x7FD8
	stop	#0x2700
unexpected:
	stop	#0x2700
