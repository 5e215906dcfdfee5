| Register forms of the add, subtract, compare, negate, test and extend
| instructions for the condition-code tables: the test sets D0 (destination or
| operand), D1 (source), A0 (address destination) and the CCR, runs one
| snippet's instruction and compares the result with its own model.
	.include "bench.inc"
	.include "programs/arith_snippets.s"
	vectors 0x8000, start, unexpected
	snippet_table
start:
	stop	#0x2700
unexpected:
	stop	#0x2700

	.macro	case name, insn, ops:vararg
	snippet	\name
	\insn	\ops
	st	BENCH_MARKER
	.endm

	case	add_b, add.b, %d1,%d0
	case	add_w, add.w, %d1,%d0
	case	add_l, add.l, %d1,%d0
	case	sub_b, sub.b, %d1,%d0
	case	sub_w, sub.w, %d1,%d0
	case	sub_l, sub.l, %d1,%d0
	case	addx_b, addx.b, %d1,%d0
	case	addx_w, addx.w, %d1,%d0
	case	addx_l, addx.l, %d1,%d0
	case	subx_b, subx.b, %d1,%d0
	case	subx_w, subx.w, %d1,%d0
	case	subx_l, subx.l, %d1,%d0
	case	cmp_b, cmp.b, %d1,%d0
	case	cmp_w, cmp.w, %d1,%d0
	case	cmp_l, cmp.l, %d1,%d0
	case	neg_b, neg.b, %d0
	case	neg_w, neg.w, %d0
	case	neg_l, neg.l, %d0
	case	negx_b, negx.b, %d0
	case	negx_w, negx.w, %d0
	case	negx_l, negx.l, %d0
	case	tst_b, tst.b, %d0
	case	tst_w, tst.w, %d0
	case	tst_l, tst.l, %d0
	case	cmpa_w, cmpa.w, %d1,%a0
	case	cmpa_l, cmpa.l, %d1,%a0
	case	adda_w, adda.w, %d1,%a0
	case	adda_l, adda.l, %d1,%a0
	case	suba_w, suba.w, %d1,%a0
	case	suba_l, suba.l, %d1,%a0
	case	ext_w, ext.w, %d0
	case	ext_l, ext.l, %d0
	case	extb_l, extb.l, %d0
| Immediate and quick sources at the boundaries.
	case	addq_b_1, addq.b, #1,%d0
	case	addq_w_8, addq.w, #8,%d0
	case	addq_l_1, addq.l, #1,%d0
	case	subq_b_1, subq.b, #1,%d0
	case	subq_w_1, subq.w, #1,%d0
	case	subq_l_8, subq.l, #8,%d0
	case	addi_b_80, addi.b, #0x80,%d0
	case	addi_w_7fff, addi.w, #0x7FFF,%d0
	case	addi_l_80000000, addi.l, #0x80000000,%d0
	case	subi_b_7f, subi.b, #0x7F,%d0
	case	subi_w_8000, subi.w, #0x8000,%d0
	case	subi_l_ffffffff, subi.l, #0xFFFFFFFF,%d0
	case	cmpi_b_ff, cmpi.b, #0xFF,%d0
	case	cmpi_w_8000, cmpi.w, #0x8000,%d0
	case	cmpi_l_7fffffff, cmpi.l, #0x7FFFFFFF,%d0
	end_snippets
