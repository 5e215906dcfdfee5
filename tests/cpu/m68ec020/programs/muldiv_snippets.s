| Named entry points of the multiply/divide, bounds and bit-field test
| programs (included, not assembled on its own). After bench.inc and the
| vector table (which end at 0x400):
|     snippet_table            | 0x400: address of the name table
|     snippet divu_w           | the label divu_w, listed under its name
|     divu.w %d1,%d0
|     st BENCH_MARKER
|     entry divu_w_imm_op, divu_w_imm+2   | any other address under a name
|     ...
|     end_snippets
| The name table lives in text subsection 1, after all the code: entries of a
| NUL-terminated name, padding to an even address and the entry's long
| address; an empty name ends it.
	.macro snippet_table
	.long	snippet_names
	.text 1
snippet_names:
	.text 0
	.endm

	.macro entry name, address
	.text 1
	.asciz	"\name"
	.balign	2
	.long	\address
	.text 0
	.endm

	.macro snippet name
	entry	\name, \name
\name:
	.endm

	.macro end_snippets
	.text 1
	.byte	0
	.balign	2
	.text 0
	.endm

| One instruction as a snippet: the instruction, then the end marker.
	.macro case name, insn, ops:vararg
	snippet	\name
	\insn	\ops
	st	BENCH_MARKER
	.endm

| An instruction in a memory or immediate source mode whose operand the test
| places: in memory at 0x3000 for the address-register and absolute modes
| (A1 = 0x3000 for (An) and (An)+, A3 = 0x3000 + size for -(An), A4 = 0x2FF0
| and D7 = 4 for the displacement and index forms), right after the snippet
| for the PC-relative modes, in the instruction for #imm (entry <name>_op
| names the operand's address in the last three).
|     source_modes mulu_w, mulu.w, ",%d0", 2
| post follows the operand, imm_at is the immediate's offset in the
| instruction, long = 1 for a long immediate. The PC-relative index form
| expects D5 = 2.
	.macro source_modes name, insn, post, imm_at, long=0
	case	\name\()_d, \insn, %d1\post
	case	\name\()_ind, \insn, (%a1)\post
	case	\name\()_inc, \insn, (%a1)+\post
	case	\name\()_dec, \insn, -(%a3)\post
	control_modes \name, \insn, "\post"
	snippet	\name\()_imm
	.if \long
	\insn	#0x12345678\post
	.else
	\insn	#0x1234\post
	.endif
	st	BENCH_MARKER
	entry	\name\()_imm_op, \name\()_imm+\imm_at
	.endm

| The control modes alone (CHK2, CMP2 and the bit-field memory forms use only these).
	.macro control_modes name, insn, post
	case	\name\()_disp, \insn, (0x10,%a4)\post
	case	\name\()_idx, \insn, (8,%a4,%d7.l*2)\post
	case	\name\()_absw, \insn, (0x3000).w\post
	case	\name\()_absl, \insn, (0x3000).l\post
	snippet	\name\()_pcdisp
	\insn	(1f,%pc)\post
	st	BENCH_MARKER
	.balign	2
1:	entry	\name\()_pcdisp_op, 1b
	.space	12
	snippet	\name\()_pcidx
	\insn	(1f-2,%pc,%d5.w)\post
	st	BENCH_MARKER
	.balign	2
1:	entry	\name\()_pcidx_op, 1b
	.space	12
	.endm
