| A loop mixing branches, calls, frames and memory operands, run forever by the
| CPU benchmark (and for a few slices by the core test).
	.include "bench.inc"
	vectors 0x8000, start, unexpected
start:
	movec	%d0,%cacr
loop:
	link	%a6,#-16
	bsr.s	sub
	seq	-4(%a6)
	sne	-3(%a6)
	move.w	%ccr,-2(%a6)
	move.w	-2(%a6),%ccr
	scs	%d2
	unlk	%a6
	dbf	%d1,loop
	bra.s	loop
sub:
	shi	%d3
	jsr	sub2
	bne.s	1f
	nop
1:	rts
sub2:
	sls	(%a7)
	move.w	%ccr,%d4
	rts
unexpected:
	stop	#0x2700
