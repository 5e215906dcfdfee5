| Single-bit instructions over tables of cases. The test presets A0 (case
| stream), A1 (result stream), A2 (operand bytes) and D2 (index, low word 2).
| Register part: per instruction a case count (word), then per case D0 (long),
| D1 (long) and the start CCR (word); D0 (long) and the CCR (word) are stored.
| Memory part: per instruction a case count, then per case D1 (long) and the
| start CCR (word); the instruction works on the next byte through (A2)+ in
| place and the CCR is stored. Mode part: each instruction, with the bit
| number from D1 and from an extension word, on every addressing mode of a
| block of 16 bytes at 0x3000 + 16 i (start CCR from the case stream; CCR
| stored after each, A7 after each A7 form).
	.include "bench.inc"
	vectors 0x8000, start, unexpected

	.macro	load_d1_ccr
	sub.l	%d1,%d1
	add.l	(%a0)+,%d1
	move.w	(%a0)+,%ccr
	.endm

	.macro	reg_cases op, args:vararg
	sub.l	%d7,%d7
	add.w	(%a0)+,%d7
	bra.s	2f
1:	sub.l	%d0,%d0
	add.l	(%a0)+,%d0
	load_d1_ccr
	\op	\args
	move.w	%ccr,%d6
	add.l	%d0,(%a1)+
	add.w	%d6,(%a1)+
2:	dbra	%d7,1b
	.endm

	| The instruction is given as words (static forms with bit numbers the
	| assembler would refuse) or as source text.
	.macro	mem_cases op, args:vararg
	sub.l	%d7,%d7
	add.w	(%a0)+,%d7
	bra.s	2f
1:	load_d1_ccr
	\op	\args
	move.w	%ccr,(%a1)+
2:	dbra	%d7,1b
	.endm

	| Stores A7 and keeps the CCR (the ADDs change it).
	.macro	save_a7
	move.w	%ccr,%d6
	sub.l	%d5,%d5
	add.l	%a7,%d5
	add.l	%d5,(%a1)+
	move.w	%d6,%ccr
	.endm

	.macro	modes op, src, base
	suba.l	%a3,%a3
	adda.l	#\base,%a3
	move.w	(%a0)+,%ccr
	\op	\src,(%a3)		| base + 0
	move.w	%ccr,(%a1)+
	addq.l	#1,%a3
	\op	\src,(%a3)+		| base + 1
	move.w	%ccr,(%a1)+
	addq.l	#2,%a3
	\op	\src,-(%a3)		| base + 3
	move.w	%ccr,(%a1)+
	\op	\src,2(%a3)		| base + 5
	move.w	%ccr,(%a1)+
	\op	\src,(1,%a3,%d2.w*2)	| base + 8
	move.w	%ccr,(%a1)+
	\op	\src,(\base+9).w
	move.w	%ccr,(%a1)+
	\op	\src,(\base+10).l
	move.w	%ccr,(%a1)+
	\op	\src,(%a7)+		| 0x8000, A7 0x8002
	move.w	%ccr,(%a1)+
	save_a7
	\op	\src,-(%a7)		| 0x8000, A7 0x8000
	move.w	%ccr,(%a1)+
	save_a7
	.endm

start:
	reg_cases	btst, %d1,%d0
	reg_cases	bchg, %d1,%d0
	reg_cases	bclr, %d1,%d0
	reg_cases	bset, %d1,%d0
	reg_cases	btst, #0,%d0
	reg_cases	.word, 0x0840, 0x0021	| bchg #33,d0 (bit 1)
	reg_cases	.word, 0x0880, 0xFF07	| bclr #0xff07,d0 (bit 7)
	reg_cases	bset, #31,%d0
	reg_cases	btst, %d1,#0x80

	mem_cases	btst, %d1,(%a2)+
	mem_cases	bchg, %d1,(%a2)+
	mem_cases	bclr, %d1,(%a2)+
	mem_cases	bset, %d1,(%a2)+
	mem_cases	.word, 0x081A, 0x0009	| btst #9,(a2)+ (bit 1)
	mem_cases	.word, 0x085A, 0xFF07	| bchg #0xff07,(a2)+ (bit 7)
	mem_cases	bclr, #3,(%a2)+
	mem_cases	bset, #0,(%a2)+

	modes	btst, %d1, 0x3000
	modes	btst, #5, 0x3010
	modes	bchg, %d1, 0x3020
	modes	bchg, #5, 0x3030
	modes	bclr, %d1, 0x3040
	modes	bclr, #5, 0x3050
	modes	bset, %d1, 0x3060
	modes	bset, #5, 0x3070

	| Program-space operands, at an even and at an odd address.
	move.w	(%a0)+,%ccr
	btst	%d1,(pc_even,%pc)
	move.w	%ccr,(%a1)+
	btst	%d1,(pc_odd,%pc)
	move.w	%ccr,(%a1)+
	btst	#7,(pc_even,%pc)
	move.w	%ccr,(%a1)+
	btst	#7,(pc_odd,%pc)
	move.w	%ccr,(%a1)+
	btst	%d1,(pc_even-2,%pc,%d2.w)
	move.w	%ccr,(%a1)+
	btst	#7,(pc_even-1,%pc,%d2.w)
	move.w	%ccr,(%a1)+
	bra.s	1f
pc_even:
	.byte	0x04
pc_odd:
	.byte	0x80
1:	stop	#0x2700
unexpected:
	stop	#0x2700
