| Calls and returns in every form, a frame, a counted loop and RTD. Each routine
| leaves a 0xFF byte in the marker stream at (A0)+ so the test sees which ran and
| in which order the stream grew. The test presets A0 = 0x2000, A2 = 0x2100,
| D1 = 4 (loop count - 1) and D2 = 0 (index register).
	.include "bench.inc"
	vectors 0x8000, start, unexpected
start:
	bsr.s	mark
	bsr.w	mark
	bsr.l	mark
	jsr	mark
	jsr	(mark).w
	jsr	(mark,%pc)
	jsr	(mark,%pc,%d2.w)
	jsr	([mark_ptr,%pc])
	| A frame: the byte below the frame pointer, then the frame is gone.
	link	%a6,#-8
	st	-1(%a6)
	sf	-2(%a6)
	unlk	%a6
	| Five passes of a DBF loop, each leaving one byte at (A2)+.
1:	st	(%a2)+
	dbf	%d1,1b
	| RTD drops the 4 bytes the caller left on the stack.
	link	%a5,#-4
	bsr.s	drop4
	| Condition branches that fall through and that are taken.
	move.w	#0x04,%ccr		| Z set
	bne.s	fail
	beq.s	2f
	bra.s	fail
2:	bne.w	fail
	beq.l	3f
fail:	stop	#0x2700
3:	st	0x2200			| reached the end
	stop	#0x2700
mark:	st	(%a0)+
	rts
drop4:	rtd	#4
	.even
mark_ptr:
	.long	mark
unexpected:
	sf	0x2200
	stop	#0x2700
