| Addressing behaviour of the add, subtract, compare, test, negate and extend
| instructions: register steps (A7 byte forms, the same register twice),
| extension-word order, PC-relative and odd operands, address destinations.
| The test presets the registers and memory of each snippet and runs it up to
| its marker store.
	.include "bench.inc"
	.include "programs/arith_snippets.s"
	vectors 0x8000, start, unexpected
	snippet_table
start:
	stop	#0x2700
unexpected:
	stop	#0x2700

	.macro	done
	st	BENCH_MARKER
	.endm

	snippet	add_b_d_dec7
	add.b	%d0,-(%a7)
	done
	snippet	add_b_d_inc7
	add.b	%d0,(%a7)+
	done
	snippet	add_b_d_dec
	add.b	%d0,-(%a0)
	done
	snippet	add_b_d_inc
	add.b	%d0,(%a0)+
	done
	snippet	sub_b_d_dec7
	sub.b	%d0,-(%a7)
	done
	snippet	add_w_d_inc
	add.w	%d0,(%a0)+
	done
	snippet	add_l_d_ind
	add.l	%d0,(%a0)
	done
	snippet	sub_w_ind_d
	sub.w	(%a0),%d0
	done
	snippet	adda_l_inc_same
	adda.l	(%a0)+,%a0
	done
	snippet	suba_l_dec_same
	suba.l	-(%a0),%a0
	done
	snippet	cmpa_l_dec_same
	cmpa.l	-(%a0),%a0
	done
	snippet	adda_w_imm_8000
	adda.w	#-0x8000,%a0
	done
	snippet	addq_w_8_a0
	addq.w	#8,%a0
	done
	snippet	subq_w_1_a0
	subq.w	#1,%a0
	done
	snippet	addq_l_1_a7
	addq.l	#1,%a7
	done
	snippet	addq_b_8_dec7
	addq.b	#8,-(%a7)
	done

| The immediate comes before the destination's extension words.
	snippet	addi_l_idx
	addi.l	#0x11111111,(4,%a0,%d1.w)
	done
	snippet	subi_w_disp
	subi.w	#0x0101,(-2,%a0)
	done
	snippet	addi_w_absl
	addi.w	#0x1234,(0x3010).l
	done
	snippet	addi_b_high_byte
	.word	0x0600, 0xFF01		| addi.b #0x01,%d0 with 0xFF above the byte
	done
	snippet	cmpi_b_high_byte
	.word	0x0C00, 0x7F10		| cmpi.b #0x10,%d0 with 0x7F above the byte
	done
	snippet	tst_b_imm_high_byte
	.word	0x4A3C, 0xFF00		| tst.b #0x00 with 0xFF above the byte
	done
	snippet	tst_l_imm
	tst.l	#0x80000000
	done
	snippet	sub_l_imm_d
	.word	0x90BC, 0x1234, 0x5678	| sub.l #0x12345678,%d0
	done

| Program-space operands, at even and odd addresses.
	snippet	cmpi_l_pcdisp
	cmpi.l	#0x12345678,(pc_long,%pc)
	done
	snippet	cmpi_w_pcdisp_odd
	cmpi.w	#0x3456,(pc_bytes+1,%pc)
	done
	snippet	cmpi_b_pcidx
	cmpi.b	#0x56,(pc_bytes,%pc,%d1.w)
	done
	snippet	add_w_pcdisp_odd
	add.w	(pc_bytes+1,%pc),%d0
	done
	snippet	add_b_pcdisp_odd
	add.b	(pc_bytes+1,%pc),%d0
	done
	snippet	cmp_l_pcdisp_odd
	cmp.l	(pc_bytes+1,%pc),%d0
	done
	snippet	tst_w_pcdisp_odd_zero
	tst.w	(pc_zero+1,%pc)
	done
	snippet	tst_w_pcdisp_odd_nonzero
	tst.w	(pc_bytes+1,%pc)
	done
	snippet	add_w_pcidx_near
	add.w	(pc_words,%pc,%d1.w),%d0
	done
pc_words:
	.word	0x0101, 0x0202

| Full-format index (word base displacement): its cost comes on top.
	snippet	add_l_idx_full
	add.l	(0x2000,%a0,%d1.w),%d0
	done

| Two memory operands on one or two registers, and multi-precision chains.
	snippet	addx_w_same
	addx.w	-(%a0),-(%a0)
	done
	snippet	addx_b_dec7_dec
	addx.b	-(%a7),-(%a0)
	done
	snippet	subx_b_dec_dec7
	subx.b	-(%a0),-(%a7)
	done
	snippet	addx_b_dec7_dec7
	addx.b	-(%a7),-(%a7)
	done
	snippet	addx_l_chain
	addx.l	-(%a1),-(%a0)
	addx.l	-(%a1),-(%a0)
	done
	snippet	subx_w_chain
	subx.w	-(%a1),-(%a0)
	subx.w	-(%a1),-(%a0)
	done
	snippet	negx_l_chain
	negx.l	-(%a0)
	negx.l	-(%a0)
	done
	snippet	addx_l_d_chain
	addx.l	%d2,%d0
	addx.l	%d3,%d1
	done
	snippet	cmpm_b_inc7_inc7
	cmpm.b	(%a7)+,(%a7)+
	done
	snippet	cmpm_b_same
	cmpm.b	(%a0)+,(%a0)+
	done
	snippet	cmpm_b_inc7_inc
	cmpm.b	(%a7)+,(%a0)+
	done
	snippet	cmpm_l_inc_inc
	cmpm.l	(%a1)+,(%a0)+
	done
	snippet	neg_l_absl
	neg.l	(0x3000).l
	done
	snippet	negx_b_dec7
	negx.b	-(%a7)
	done
	snippet	neg_w_disp
	neg.w	(2,%a0)
	done
	snippet	tst_w_a
	tst.w	%a0
	done
	snippet	tst_l_a
	tst.l	%a0
	done
	snippet	tst_b_inc7
	tst.b	(%a7)+
	done

	.balign	4
pc_long:
	.long	0x12345678
pc_bytes:
	.byte	0x12, 0x34, 0x56, 0x78
pc_zero:
	.byte	0xFF, 0x00, 0x00, 0xFF
	end_snippets
