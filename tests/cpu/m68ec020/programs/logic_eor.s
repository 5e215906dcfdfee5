| EOR, EORI and EORI to CCR/SR across sizes and addressing modes, one case per
| instruction for the stepping test (D2 = 4, A1 = 0x2F00 fixed; the operand
| window is at 0x3000).
	.include "bench.inc"
	vectors 0x3800, start, unexpected
start:
	eor.b	%d1,%d0
	eor.w	%d0,%d0
	eor.l	%d0,%d0
	eor.b	%d1,(%a0)
	eor.b	%d1,(%a7)+
	eor.b	%d1,-(%a0)
	eor.w	%d1,(0x102,%a1)
	eor.w	%d1,(0x3005).l
	eor.l	%d1,(0,%a0,%d2.w)
	eor.l	%d1,-(%a0)
	eori.b	#0xff,%d0
	eori.b	#0x80,(%a7)+
	eori.w	#0xffff,-(%a0)
	eori.w	#0x1234,(0x100,%a1)
	eori.l	#0x80000000,%d0
	eori.l	#0xffffffff,(0x3004).w
	eori.b	#0x11,%ccr
	eori.w	#0x0700,%sr
	stop	#0x2700
unexpected:
	stop	#0x2700
