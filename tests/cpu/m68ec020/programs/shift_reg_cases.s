| Register shifts and rotates over tables of cases. The test presets A0 (the
| case stream) and A1 (the result stream). For each instruction of the list
| the stream holds a case count (word), then per case D0 (long), D1 (long)
| and the CCR to start with (word); the program stores D0 (long) and the CCR
| after the instruction (word) per case. Only ADD, SUB, DBRA and the CCR
| moves surround the instruction under test.
	.include "bench.inc"
	vectors 0x8000, start, unexpected

	.macro	cases op, args:vararg
	sub.l	%d7,%d7
	add.w	(%a0)+,%d7
	bra.s	2f
1:	sub.l	%d0,%d0
	add.l	(%a0)+,%d0
	sub.l	%d1,%d1
	add.l	(%a0)+,%d1
	move.w	(%a0)+,%ccr
	\op	\args
	move.w	%ccr,%d6
	add.l	%d0,(%a1)+
	add.w	%d6,(%a1)+
2:	dbra	%d7,1b
	.endm

start:
	| For every instruction and size: count in D1, then the opcode counts 1, 8 and 3.
	.irp	k, asl,asr,lsl,lsr,rol,ror,roxl,roxr
	.irp	s, b,w,l
	cases	\k\().\s, %d1,%d0
	cases	\k\().\s, #1,%d0
	cases	\k\().\s, #8,%d0
	cases	\k\().\s, #3,%d0
	.endr
	.endr
	| The count register is the shifted register: its count is taken first.
	cases	lsl.l, %d0,%d0
	stop	#0x2700
unexpected:
	stop	#0x2700
