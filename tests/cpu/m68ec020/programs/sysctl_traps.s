| TRAP, TRAPV and TRAPcc through their handlers and back with RTE, SR and CCR
| moves, MOVEC, then a drop to user mode and a privileged instruction there.
| The test presets A0 = 0x2000 (one 0xFF byte per trap handler run).
	.long	0x8000, start
	.rept	5			| vectors 2-6
	.long	unexpected
	.endr
	.long	h_trapv			| 7: TRAPV, TRAPcc
	.long	h_priv			| 8: privilege violation
	.rept	26			| 9-34
	.long	unexpected
	.endr
	.long	h_trap			| 35: TRAP #3
	.rept	220
	.long	unexpected
	.endr
start:
	move.w	#0x0000,%ccr
	trap	#3
	move.w	#0x0002,%ccr		| V set
	trapv
	trapvs.w #1
	trapvc.l #1			| not taken
	trapf
	movec	%vbr,%d0
	move.w	%sr,%d5
	move.w	#0x0702,%sr		| user state, mask 7, V kept
	move.w	%ccr,%d6		| allowed in user state
	move.w	%sr,%d1			| privileged: the handler ends the program
	st	0x2300			| never reached
	stop	#0x2700
h_trap:
h_trapv:
	st	(%a0)+
	rte
h_priv:
	st	0x2200
	stop	#0x2700
unexpected:
	sf	0x2200
	stop	#0x2700
