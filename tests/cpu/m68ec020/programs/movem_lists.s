| MOVEM, MOVEP, CLR, LEA, PEA, EXG and SWAP; results land at 0x2000-0x2053
| and around the stacks the program builds, for the test to compare.
	.include "bench.inc"
	vectors 0x8000, start, unexpected
start:
	lea	0x2000,%a0
	move.l	#0x10000000,%d0
	move.l	#0x10000001,%d1
	move.l	#0x10000002,%d2
	move.l	#0x10000003,%d3
	lea	0x3000,%a1
	movem.l	%d0-%d3,-(%a1)
	move.l	%a1,(0x2000).w
	movem.l	(%a1)+,%d4-%d7
	movem.l	%d4-%d7/%a1,(0x2004).w
	movem.w	words(%pc),%d0/%a2
	movem.l	%d0/%a2,(0x2018).w
	move.l	#0x11223344,%d1
	lea	0x2040,%a3
	movep.l	%d1,0(%a3)
	movep.w	0(%a3),%d2
	move.l	%d2,(0x2020).w
	move.l	#0xAABBCCDD,%d3
	swap	%d3
	move.l	%d3,(0x2024).w
	exg	%d3,%a3
	move.l	%d3,(0x2028).w
	move.l	%a3,(0x202c).w
	lea	(0x10,%a0),%a4
	move.l	%a4,(0x2030).w
	pea	(4,%sp)
	move.l	(%sp)+,(0x2034).w
	move.l	#-1,(0x2038).w
	move.w	#0x10,%ccr
	clr.w	(0x203a).w
	move.w	%ccr,(0x203c).w
	lea	label(%pc),%a5
	move.l	%a5,(0x2048).w
	move.l	#label,(0x204c).w
	lea	0x2100,%a6
	movem.l	%d0/%a6,-(%a6)
	move.l	%a6,(0x2050).w
label:
	stop	#0x2700
	.even
words:
	.word	0x8001, 0x7fff
unexpected:
	st	0x2f00
	stop	#0x2700
