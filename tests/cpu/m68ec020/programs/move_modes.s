| MOVE, MOVEA and MOVEQ through the addressing modes; every result is stored
| in the list at 0x2000 and the block at 0x2100 for the test to compare.
	.include "bench.inc"
	vectors 0x8000, start, unexpected
start:
	lea	0x2000,%a0
	move.l	#0x12345678,%d0
	move.l	%d0,(%a0)+
	move.w	%d0,(%a0)+
	move.b	%d0,(%a0)+
	lea	0x2006,%a1
	move.b	(%a1),(%a0)+		| to an odd address
	move.l	table(%pc),(%a0)+
	move.w	table+1(%pc),(%a0)+	| a program word at an odd address
	move.w	#0x1234,(%a0)+
	lea	0x2000,%a2
	moveq	#-4,%d1
	move.l	(8,%a2,%d1.w*2),(%a0)+	| 0x2000 + 8 - 8
	movea.w	#-0x8000,%a3
	move.l	%a3,(%a0)+
	moveq	#-2,%d4
	move.l	%d4,(%a0)+
	move.l	%a0,(%a0)+		| the value from before the step
	lea	0x2100,%a4
	move.w	#0x1122,-(%a4)
	moveq	#0,%d2
	move.w	(%a4)+,%d2
	move.l	%d2,(%a4)+
	move.l	#0,%d3
	move.w	%ccr,(%a4)+
	move.w	#0x10,%ccr
	move.b	#0x80,%d3
	move.w	%ccr,(%a4)+
	move.w	#0x3344,(0x210a).w
	move.b	#0x5a,-(%sp)
	move.b	(%sp)+,%d7
	move.l	%sp,(0x2110).w
	move.b	%d7,(0x2114).w
	stop	#0x2700
	.even
table:
	.long	0xA1B2C3D4
unexpected:
	st	0x2f00
	stop	#0x2700
