| Every CHK, CHK2/CMP2 and CAS handler in its operand mode; the operand lies
| where muldiv_snippets.s says (CAS also on A7: (A7)+ and -(A7)).
	.include "bench.inc"
	.include "programs/muldiv_snippets.s"
	vectors 0x8000, start, unexpected
	snippet_table
start:
	stop	#0x2700
unexpected:
	stop	#0x2700

	source_modes chk_w, chk.w, ",%d1", 2
	source_modes chk_l, chk.l, ",%d1", 2, 1
	.irp	sz, b, w, l
	case	chk2_\sz\()_ind, chk2.\sz, (%a1),%d0
	control_modes chk2_\sz, chk2.\sz, ",%d0"
	case	cas_\sz\()_ind, cas.\sz, %d1,%d2,(%a1)
	case	cas_\sz\()_inc, cas.\sz, %d1,%d2,(%a1)+
	case	cas_\sz\()_dec, cas.\sz, %d1,%d2,-(%a3)
	case	cas_\sz\()_disp, cas.\sz, %d1,%d2,(0x10,%a4)
	case	cas_\sz\()_idx, cas.\sz, %d1,%d2,(8,%a4,%d7.l*2)
	case	cas_\sz\()_absw, cas.\sz, %d1,%d2,(0x3000).w
	case	cas_\sz\()_absl, cas.\sz, %d1,%d2,(0x3000).l
	case	cas_\sz\()_inc7, cas.\sz, %d1,%d2,(%a7)+
	case	cas_\sz\()_dec7, cas.\sz, %d1,%d2,-(%a7)
	.endr
	end_snippets
