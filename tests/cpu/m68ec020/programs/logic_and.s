| AND, ANDI and ANDI to CCR/SR in every size and addressing mode, one case per
| instruction: the test steps through them and sets up and checks each one.
| Registers the test keeps fixed: D2 = 4 (index), A1 = 0x2F00 (A1 + 0x100 is
| the operand window at 0x3000). PC-relative sources come last, next to their
| data, so that their displacements fit the brief index format.
	.include "bench.inc"
	vectors 0x3800, start, unexpected
start:
| <ea>,Dn byte
	and.b	%d1,%d0
	and.b	(%a0),%d0
	and.b	(%a0)+,%d0
	and.b	(%a7)+,%d0
	and.b	-(%a0),%d0
	and.b	-(%a7),%d0
	and.b	(0x100,%a1),%d0
	and.b	(1,%a0,%d2.w),%d0
	and.b	(0x3006).w,%d0
	and.b	(0x3007).l,%d0
	.word	0xC03C, 0xFF0F		| and.b #0x0f,%d0: the high byte of the word is ignored
| <ea>,Dn word
	and.w	%d1,%d0
	and.w	(%a0),%d0
	and.w	(%a0)+,%d0
	and.w	-(%a0),%d0
	and.w	(0x100,%a1),%d0
	and.w	(-4,%a0,%d2.w*2),%d0
	and.w	(0x3002).w,%d0
	and.w	(0x3005).l,%d0
	.word	0xC07C, 0x8001		| and.w #0x8001,%d0
| <ea>,Dn long
	and.l	%d1,%d0
	and.l	(%a0),%d0
	and.l	(%a0)+,%d0
	and.l	-(%a0),%d0
	and.l	(0x104,%a1),%d0
	and.l	(0,%a0,%d2.w),%d0
	and.l	(0x3000).w,%d0
	and.l	(0x3002).l,%d0
	.word	0xC0BC, 0x8000, 0x0001	| and.l #0x80000001,%d0
| Dn,<ea> byte
	and.b	%d1,(%a0)
	and.b	%d1,(%a0)+
	and.b	%d1,(%a7)+
	and.b	%d1,-(%a0)
	and.b	%d1,-(%a7)
	and.b	%d1,(0x101,%a1)
	and.b	%d1,(2,%a0,%d2.w)
	and.b	%d1,(0x3007).w
	and.b	%d1,(0x3003).l
| Dn,<ea> word
	and.w	%d1,(%a0)
	and.w	%d1,(%a0)+
	and.w	%d1,-(%a0)
	and.w	%d1,(0x106,%a1)
	and.w	%d1,(-3,%a0,%d2.w)
	and.w	%d1,(0x3004).w
	and.w	%d1,(0x3001).l
| Dn,<ea> long
	and.l	%d1,(%a0)
	and.l	%d1,(%a0)+
	and.l	%d1,-(%a0)
	and.l	%d1,(0x104,%a1)
	and.l	%d1,(-2,%a0,%d2.w)
	and.l	%d1,(0x3000).w
	and.l	%d1,(0x3003).l
| ANDI byte
	andi.b	#0x0f,%d0
	andi.b	#0x81,(%a0)
	andi.b	#0x0f,(%a0)+
	andi.b	#0x0f,(%a7)+
	andi.b	#0xf0,-(%a0)
	andi.b	#0xf0,-(%a7)
	andi.b	#0x3c,(0x102,%a1)
	andi.b	#0x3c,(3,%a0,%d2.w)
	andi.b	#0xff,(0x3001).w
	andi.b	#0x00,(0x3000).l
| ANDI word
	andi.w	#0x8000,%d0
	andi.w	#0x1234,(%a0)
	andi.w	#0xff00,(%a0)+
	andi.w	#0x00ff,-(%a0)
	andi.w	#0x1234,(0x100,%a1)
	andi.w	#0x0ff0,(0,%a0,%d2.w)
	andi.w	#0xf00f,(0x3006).w
	andi.w	#0xffff,(0x3003).l
| ANDI long
	andi.l	#0x80000001,%d0
	andi.l	#0x0000ffff,(%a0)
	andi.l	#0xffff0000,(%a0)+
	andi.l	#0x7fffffff,-(%a0)
	andi.l	#0x12345678,(0x104,%a1)
	andi.l	#0xf0f0f0f0,(0,%a0,%d2.w)
	andi.l	#0x0f0f0f0f,(0x3000).w
	andi.l	#0xffffffff,(0x3001).l
| to CCR and SR (supervisor)
	andi.b	#0x00,%ccr
	.word	0x023C, 0xFFF5		| andi #0xfff5,%ccr: only bits 4-0 count
	andi.w	#0xf8ff,%sr
	andi.w	#0xfff5,%sr
| PC-relative sources
	and.b	(pcdata,%pc),%d0
	and.b	(pcdata-3,%pc,%d2.w),%d0
	and.w	(pcdata+1,%pc),%d0
	and.w	(pcdata-2,%pc,%d2.w),%d0
	and.l	(pcdata,%pc),%d0
	and.l	(pcdata-3,%pc,%d2.w),%d0
	stop	#0x2700
unexpected:
	stop	#0x2700
	.even
pcdata:	.byte	0x81, 0x42, 0xC3, 0x24, 0xA5, 0x66
