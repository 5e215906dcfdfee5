| Decimal arithmetic over tables of cases. The test presets A0 (case stream),
| A1 (result stream), A2 and A3 (source and destination bytes, walked down by
| the -(Ay),-(Ax) forms) and A4 (NBCD operand bytes, walked up).
| Register part: per instruction a case count (word), then per case D0 (long),
| D1 (long) and the start CCR (word); D0 (long) and the CCR (word) are stored.
| Memory part: per instruction a case count, then per case the start CCR; the
| CCR after the instruction is stored. Chains: a count and one start CCR, then
| the instruction repeats over consecutive bytes with the CCR stored after each.
	.include "bench.inc"
	vectors 0x8000, start, unexpected

	.macro	reg_cases op, args:vararg
	sub.l	%d7,%d7
	add.w	(%a0)+,%d7
	bra.s	2f
1:	sub.l	%d0,%d0
	add.l	(%a0)+,%d0
	sub.l	%d1,%d1
	add.l	(%a0)+,%d1
	move.w	(%a0)+,%ccr
	\op	\args
	move.w	%ccr,%d6
	add.l	%d0,(%a1)+
	add.w	%d6,(%a1)+
2:	dbra	%d7,1b
	.endm

	.macro	mem_cases op, args:vararg
	sub.l	%d7,%d7
	add.w	(%a0)+,%d7
	bra.s	2f
1:	move.w	(%a0)+,%ccr
	\op	\args
	move.w	%ccr,(%a1)+
2:	dbra	%d7,1b
	.endm

	| DBRA and the CCR store leave the flags alone, so X and Z run through the chain.
	.macro	chain op, args:vararg
	sub.l	%d7,%d7
	add.w	(%a0)+,%d7
	move.w	(%a0)+,%ccr
	bra.s	2f
1:	\op	\args
	move.w	%ccr,(%a1)+
2:	dbra	%d7,1b
	.endm

start:
	reg_cases	abcd, %d1,%d0
	reg_cases	sbcd, %d1,%d0
	reg_cases	nbcd, %d0
	reg_cases	pack, %d1,%d0,#0
	reg_cases	pack, %d1,%d0,#0xCFD0
	reg_cases	unpk, %d1,%d0,#0x3030
	reg_cases	unpk, %d1,%d0,#0xFFFF
	reg_cases	unpk, %d1,%d0,#0
	mem_cases	abcd, -(%a2),-(%a3)
	mem_cases	sbcd, -(%a2),-(%a3)
	mem_cases	nbcd, (%a4)+
	chain	abcd, -(%a2),-(%a3)
	chain	sbcd, -(%a2),-(%a3)
	stop	#0x2700
unexpected:
	stop	#0x2700
