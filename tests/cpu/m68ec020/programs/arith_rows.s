| One instruction for every add, subtract, compare, test, negate and extend
| handler, each under the name of the handler its opcode must dispatch to, so
| the assembler's encodings check the descriptor rows. Each snippet is exactly
| one instruction: the next snippet starts where it must end. The test presets
| A1 = 0x3100, A2 = 0x3000, D3 = 2 and A7 = 0x8000.
	.include "bench.inc"
	.include "programs/arith_snippets.s"
	vectors 0x8000, start, unexpected
	snippet_table
start:
	stop	#0x2700
unexpected:
	stop	#0x2700

| A snippet named \name: \mn.\sz with the operand of mode \tok between
| \before and \after.
	.macro	at name, mn, sz, tok, before, after
	snippet	\name
	.ifc \tok,d
	\mn\().\sz \before%d2\after
	.endif
	.ifc \tok,a
	\mn\().\sz \before%a2\after
	.endif
	.ifc \tok,ind
	\mn\().\sz \before(%a2)\after
	.endif
	.ifc \tok,inc
	\mn\().\sz \before(%a2)+\after
	.endif
	.ifc \tok,inc7
	\mn\().\sz \before(%a7)+\after
	.endif
	.ifc \tok,dec
	\mn\().\sz \before-(%a2)\after
	.endif
	.ifc \tok,dec7
	\mn\().\sz \before-(%a7)\after
	.endif
	.ifc \tok,disp
	\mn\().\sz \before(8,%a2)\after
	.endif
	.ifc \tok,idx
	\mn\().\sz \before(2,%a2,%d3.w)\after
	.endif
	.ifc \tok,absw
	\mn\().\sz \before(0x3000).w\after
	.endif
	.ifc \tok,absl
	\mn\().\sz \before(0x13000).l\after
	.endif
	.ifc \tok,pcdisp
	\mn\().\sz \before(pcdata,%pc)\after
	.endif
	.ifc \tok,pcidx
	\mn\().\sz \before(4,%pc,%d3.w)\after
	.endif
	.ifc \tok,imm
	\mn\().\sz \before#0x55\after
	.endif
	.endm

| One snippet per mode of the list: op_<mn>_<sz>_<mid><mode><end>, the
| operand between before and after.
	.macro	forms mid, end, before, after, mn, sz, tok, rest:vararg
	at	op_\mn\()_\sz\()_\mid\tok\end, \mn, \sz, \tok, "\before", "\after"
	.ifnb	\rest
	forms	"\mid", "\end", "\before", "\after", \mn, \sz, \rest
	.endif
	.endm
	.macro	to_d mn, sz, toks:vararg		| <ea>,Dn
	forms	, _d, , ",%d1", \mn, \sz, \toks
	.endm
	.macro	from_d mn, sz, toks:vararg		| Dn,<ea>
	forms	d_, , "%d1,", , \mn, \sz, \toks
	.endm
	.macro	to_dn mn, sz, toks:vararg		| <ea>,Dn, the register implied
	forms	, , , ",%d1", \mn, \sz, \toks
	.endm
	.macro	to_a mn, sz, toks:vararg		| <ea>,An
	forms	, , , ",%a1", \mn, \sz, \toks
	.endm
	.macro	from_imm mn, sz, toks:vararg	| #data,<ea>, too big for quick data
	forms	, , "#0x55,", , \mn, \sz, \toks
	.endm
	.macro	from_quick mn, sz, toks:vararg
	forms	, , "#3,", , \mn, \sz, \toks
	.endm
	.macro	alone mn, sz, toks:vararg		| <ea> alone
	forms	, , , , \mn, \sz, \toks
	.endm
	.macro	xforms mn, sz
	snippet	op_\mn\()x_\sz\()_d_d
	\mn\()x.\sz %d2,%d1
	snippet	op_\mn\()x_\sz\()_dec_dec
	\mn\()x.\sz -(%a2),-(%a1)
	.endm

	.macro	add_sub mn
	to_d	\mn, b, d, ind, inc, inc7, dec, dec7, disp, idx, absw, absl, pcdisp, pcidx
	to_d	\mn, w, d, a, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx
	to_d	\mn, l, d, a, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx
	from_d	\mn, b, ind, inc, inc7, dec, dec7, disp, idx, absw, absl
	from_d	\mn, w, ind, inc, dec, disp, idx, absw, absl
	from_d	\mn, l, ind, inc, dec, disp, idx, absw, absl
	to_a	\mn\()a, w, d, a, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx, imm
	to_a	\mn\()a, l, d, a, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx, imm
	from_imm \mn\()i, b, d, ind, inc, inc7, dec, dec7, disp, idx, absw, absl
	from_imm \mn\()i, w, d, ind, inc, dec, disp, idx, absw, absl
	from_imm \mn\()i, l, d, ind, inc, dec, disp, idx, absw, absl
	from_quick \mn\()q, b, d, ind, inc, inc7, dec, dec7, disp, idx, absw, absl
	from_quick \mn\()q, w, d, a, ind, inc, dec, disp, idx, absw, absl
	from_quick \mn\()q, l, d, a, ind, inc, dec, disp, idx, absw, absl
	xforms	\mn, b
	xforms	\mn, w
	xforms	\mn, l
	snippet	op_\mn\()x_b_dec7_dec
	\mn\()x.b -(%a7),-(%a1)
	snippet	op_\mn\()x_b_dec_dec7
	\mn\()x.b -(%a2),-(%a7)
	snippet	op_\mn\()x_b_dec7_dec7
	\mn\()x.b -(%a7),-(%a7)
	.endm

	add_sub	add
	add_sub	sub

| ADD, SUB and CMP #data,Dn: an assembler writes these as ADDI, SUBI and CMPI,
| so their words are given here.
	snippet	op_add_b_imm_d
	.word	0xD23C, 0x0055
	snippet	op_add_w_imm_d
	.word	0xD27C, 0x0300
	snippet	op_add_l_imm_d
	.word	0xD2BC, 0x0001, 0x2345
	snippet	op_sub_b_imm_d
	.word	0x923C, 0x0055
	snippet	op_sub_w_imm_d
	.word	0x927C, 0x0300
	snippet	op_sub_l_imm_d
	.word	0x92BC, 0x0001, 0x2345
	snippet	op_cmp_b_imm
	.word	0xB23C, 0x0055
	snippet	op_cmp_w_imm
	.word	0xB27C, 0x0300
	snippet	op_cmp_l_imm
	.word	0xB2BC, 0x0001, 0x2345

	to_dn	cmp, b, d, ind, inc, inc7, dec, dec7, disp, idx, absw, absl, pcdisp, pcidx
	to_dn	cmp, w, d, a, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx
	to_dn	cmp, l, d, a, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx
	to_a	cmpa, w, d, a, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx, imm
	to_a	cmpa, l, d, a, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx, imm
	from_imm cmpi, b, d, ind, inc, inc7, dec, dec7, disp, idx, absw, absl, pcdisp, pcidx
	from_imm cmpi, w, d, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx
	from_imm cmpi, l, d, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx
	snippet	op_cmpm_b_inc_inc
	cmpm.b	(%a2)+,(%a1)+
	snippet	op_cmpm_w_inc_inc
	cmpm.w	(%a2)+,(%a1)+
	snippet	op_cmpm_l_inc_inc
	cmpm.l	(%a2)+,(%a1)+
	snippet	op_cmpm_b_inc7_inc
	cmpm.b	(%a7)+,(%a1)+
	snippet	op_cmpm_b_inc_inc7
	cmpm.b	(%a2)+,(%a7)+
	snippet	op_cmpm_b_inc7_inc7
	cmpm.b	(%a7)+,(%a7)+

	alone	neg, b, d, ind, inc, inc7, dec, dec7, disp, idx, absw, absl
	alone	neg, w, d, ind, inc, dec, disp, idx, absw, absl
	alone	neg, l, d, ind, inc, dec, disp, idx, absw, absl
	alone	negx, b, d, ind, inc, inc7, dec, dec7, disp, idx, absw, absl
	alone	negx, w, d, ind, inc, dec, disp, idx, absw, absl
	alone	negx, l, d, ind, inc, dec, disp, idx, absw, absl
	alone	tst, b, d, ind, inc, inc7, dec, dec7, disp, idx, absw, absl, pcdisp, pcidx, imm
	alone	tst, w, d, a, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx, imm
	alone	tst, l, d, a, ind, inc, dec, disp, idx, absw, absl, pcdisp, pcidx, imm

	snippet	op_ext_w
	ext.w	%d1
	snippet	op_ext_l
	ext.l	%d1
	snippet	op_extb_l
	extb.l	%d1

	snippet	end_of_rows
	stop	#0x2700
pcdata:
	.long	0x12345678
	end_snippets
