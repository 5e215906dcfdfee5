| NOT across sizes and addressing modes and TAS in every mode, one case per
| instruction for the stepping test (D2 = 4, A1 = 0x2F00 fixed; the operand
| window is at 0x3000).
	.include "bench.inc"
	vectors 0x3800, start, unexpected
start:
	not.b	%d0
	not.w	%d0
	not.l	%d0
	not.l	%d0
	not.b	(%a0)
	not.b	(%a7)+
	not.b	-(%a7)
	not.w	(%a0)+
	not.w	-(%a0)
	not.w	(0x3003).l
	not.l	(0x104,%a1)
	not.l	(-2,%a0,%d2.w)
	not.l	(0x3000).w
	tas	%d0
	tas	%d0
	tas	(%a0)
	tas	(%a0)+
	tas	(%a7)+
	tas	-(%a0)
	tas	-(%a7)
	tas	(0x101,%a1)
	tas	(3,%a0,%d2.w)
	tas	(0x3006).w
	tas	(0x3005).l
	stop	#0x2700
unexpected:
	stop	#0x2700
