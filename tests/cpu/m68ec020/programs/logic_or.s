| OR, ORI and ORI to CCR/SR across sizes and addressing modes, one case per
| instruction for the stepping test (D2 = 4, A1 = 0x2F00 fixed; the operand
| window is at 0x3000).
	.include "bench.inc"
	vectors 0x3800, start, unexpected
start:
	or.b	%d1,%d0
	or.b	(%a0)+,%d0
	or.b	(%a7)+,%d0
	or.w	-(%a0),%d0
	or.w	(0x100,%a1),%d0
	or.l	(-4,%a0,%d2.w*2),%d0
	or.l	(0x3003).l,%d0
	.word	0x803C, 0xAA01		| or.b #0x01,%d0
	.word	0x80BC, 0x8000, 0x0000	| or.l #0x80000000,%d0
	or.b	%d1,-(%a7)
	or.w	%d1,(%a0)+
	or.l	%d1,(0x3001).w
	ori.b	#0x80,%d0
	ori.w	#0x0000,(%a0)
	ori.l	#0x00000001,%d0
	ori.b	#0x01,-(%a7)
	ori.w	#0x8000,(2,%a0,%d2.w)
	ori.l	#0x01020304,(0x3004).l
	ori.b	#0x1f,%ccr
	.word	0x003C, 0xFFE0		| ori #0xffe0,%ccr: bits above 4 count for nothing
	ori.w	#0x0700,%sr
	ori.w	#0x08f5,%sr
	or.w	(pcdata+1,%pc),%d0
	or.b	(pcdata-4,%pc,%d2.w),%d0
	stop	#0x2700
unexpected:
	stop	#0x2700
	.even
pcdata:	.byte	0x81, 0x42, 0xC3, 0x24
