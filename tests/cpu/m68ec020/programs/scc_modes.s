| Scc in every destination mode. The test presets A1 = 0x2000, A2 = 0x2010,
| A3 = 0x2020 (stepped forms), A4 = 0x2030, D0 = 2 (index), D7 = 0x12345600.
	.include "bench.inc"
	vectors 0x8000, start, unexpected
start:
	move.w	#0x04,%ccr		| Z set
	seq	%d7			| 0x123456FF
	sne	(%a1)			| 0x2000 = 0x00
	seq	(%a2)+			| 0x2010 = 0xFF, A2 0x2011
	seq	(%a2)+			| 0x2011 = 0xFF, A2 0x2012
	seq	-(%a3)			| 0x201F = 0xFF
	st	4(%a4)			| 0x2034
	st	(1,%a4,%d0.w*2)		| 0x2035
	st	(0x2040).w
	st	(0x2041).l
	seq	(%a7)+			| A7 stays even: +2
	seq	-(%a7)			| -2
	stop	#0x2700
unexpected:
	stop	#0x2700
