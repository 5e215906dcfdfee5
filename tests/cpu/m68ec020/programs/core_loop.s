| A loop mixing moves, arithmetic, branches, calls, frames and memory operands,
| run forever by the CPU benchmark. Any exception ends it at `unexpected` (STOP),
| which the benchmark reports as an error.
	.include "bench.inc"
	vectors 0x8000, start, unexpected
start:
	movec	%d0,%cacr
loop:
	link	%a6,#-16
	moveq	#7,%d5
	move.l	%d5,-8(%a6)
	add.l	-8(%a6),%d5
	sub.w	#3,%d5
	move.l	%d5,-4(%a6)
	cmp.l	-4(%a6),%d5
	bne.s	unexpected
	addq.l	#1,%d6
	tst.l	%d6
	bsr.s	sub
	seq	-12(%a6)
	move.w	%ccr,-10(%a6)
	move.w	-10(%a6),%ccr
	scs	%d2
	unlk	%a6
	dbf	%d1,loop
	bra.s	loop
sub:
	move.l	%d6,%d3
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
