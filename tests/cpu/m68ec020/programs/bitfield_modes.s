| Every bit-field handler in its operand mode: the field's base lies where
| muldiv_snippets.s says (0x3000, or right after a PC-relative snippet); D1
| is the destination or source, D2 the offset, D3 the width.
	.include "bench.inc"
	.include "programs/muldiv_snippets.s"
	vectors 0x8000, start, unexpected
	snippet_table
start:
	stop	#0x2700
unexpected:
	stop	#0x2700

| The memory modes of an instruction that writes its field.
	.macro	bf_writing_modes name, insn, pre, post
	case	\name\()_ind, \insn, \pre(%a1)\post
	case	\name\()_disp, \insn, \pre(0x10,%a4)\post
	case	\name\()_idx, \insn, \pre(8,%a4,%d7.l*2)\post
	case	\name\()_absw, \insn, \pre(0x3000).w\post
	case	\name\()_absl, \insn, \pre(0x3000).l\post
	.endm

	.irp	op, bftst, bfextu, bfexts, bfffo
	.ifc	\op, bftst
	case	\op\()_d, \op, %d0{%d2:%d3}
	case	\op\()_ind, \op, (%a1){%d2:%d3}
	control_modes \op, \op, "{%d2:%d3}"
	.else
	case	\op\()_d, \op, %d0{%d2:%d3},%d1
	case	\op\()_ind, \op, (%a1){%d2:%d3},%d1
	control_modes \op, \op, "{%d2:%d3},%d1"
	.endif
	.endr
	.irp	op, bfchg, bfclr, bfset
	case	\op\()_d, \op, %d0{%d2:%d3}
	bf_writing_modes \op, \op, "", "{%d2:%d3}"
	.endr
	case	bfins_d, bfins, %d1,%d0{%d2:%d3}
	bf_writing_modes bfins, bfins, "%d1,", "{%d2:%d3}"
	end_snippets
