| Every multiply and divide handler in its source mode; the operand lies where
| muldiv_snippets.s says. D0 is the destination (Dl, Dq).
	.include "bench.inc"
	.include "programs/muldiv_snippets.s"
	vectors 0x8000, start, unexpected
	snippet_table
start:
	stop	#0x2700
unexpected:
	stop	#0x2700

	source_modes mulu_w, mulu.w, ",%d0", 2
	source_modes muls_w, muls.w, ",%d0", 2
	source_modes divu_w, divu.w, ",%d0", 2
	source_modes divs_w, divs.w, ",%d0", 2
	source_modes mull_l, mulu.l, ",%d0", 4, 1
	source_modes divl_l, divu.l, ",%d0", 4, 1
	end_snippets
