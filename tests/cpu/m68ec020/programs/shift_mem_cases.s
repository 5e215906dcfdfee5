| Memory shifts and rotates (one word by one bit). The test presets A0 (case
| stream), A1 (result stream), A2 (the operand words) and D2 (index, low word 2).
| Part one: for each instruction a case count (word), then per case the CCR to
| start with (word); the instruction shifts the next operand word through
| (A2)+ in place and the CCR after it is stored. Part two: for each
| instruction a block of 16 bytes at 0x3000 + 16 i goes through every
| addressing mode once, X carried from one to the next, the CCR stored after
| each; the block's start CCR comes from the case stream.
	.include "bench.inc"
	vectors 0x8000, start, unexpected

	.macro	walk op
	sub.l	%d7,%d7
	add.w	(%a0)+,%d7
	bra.s	2f
1:	move.w	(%a0)+,%ccr
	\op	(%a2)+
	move.w	%ccr,(%a1)+
2:	dbra	%d7,1b
	.endm

	.macro	modes op, base
	suba.l	%a3,%a3
	adda.l	#\base,%a3
	move.w	(%a0)+,%ccr
	\op	(%a3)			| base + 0
	move.w	%ccr,(%a1)+
	addq.l	#2,%a3
	\op	(%a3)+			| base + 2
	move.w	%ccr,(%a1)+
	addq.l	#2,%a3
	\op	-(%a3)			| base + 4
	move.w	%ccr,(%a1)+
	\op	2(%a3)			| base + 6
	move.w	%ccr,(%a1)+
	\op	(0,%a3,%d2.w*2)		| base + 8
	move.w	%ccr,(%a1)+
	\op	(\base+10).w
	move.w	%ccr,(%a1)+
	\op	(\base+13).l		| odd address
	move.w	%ccr,(%a1)+
	.endm

start:
	.irp	k, asl,asr,lsl,lsr,rol,ror,roxl,roxr
	walk	\k\().w
	.endr
	modes	asl.w, 0x3000
	modes	asr.w, 0x3010
	modes	lsl.w, 0x3020
	modes	lsr.w, 0x3030
	modes	rol.w, 0x3040
	modes	ror.w, 0x3050
	modes	roxl.w, 0x3060
	modes	roxr.w, 0x3070
	stop	#0x2700
unexpected:
	stop	#0x2700
