| Bounds checks and compare-and-swap for the case tables. CHK checks D1
| against the bound in D2; CHK2/CMP2 read their bounds at A0 and check D0 or
| A1; CAS compares (A0) or the stepped operand with Dc = D1 and stores
| Du = D2; CAS2 compares (A0) with D1 and (A1) with D3 and stores D2 and D4.
	.include "bench.inc"
	.include "programs/muldiv_snippets.s"
	vectors 0x8000, start, unexpected
	snippet_table
start:
	stop	#0x2700
unexpected:
	stop	#0x2700

	case	chk_w, chk.w, %d2,%d1
	case	chk_l, chk.l, %d2,%d1
	case	cmp2_b, cmp2.b, (%a0),%d0
	case	cmp2_w, cmp2.w, (%a0),%d0
	case	cmp2_l, cmp2.l, (%a0),%d0
	case	cmp2_b_a1, cmp2.b, (%a0),%a1
	case	cmp2_w_a1, cmp2.w, (%a0),%a1
	case	cmp2_l_a1, cmp2.l, (%a0),%a1
	case	chk2_b, chk2.b, (%a0),%d0
	case	chk2_w, chk2.w, (%a0),%d0
	case	chk2_l, chk2.l, (%a0),%d0
	case	chk2_w_a1, chk2.w, (%a0),%a1
	case	cas_b, cas.b, %d1,%d2,(%a0)
	case	cas_w, cas.w, %d1,%d2,(%a0)
	case	cas_l, cas.l, %d1,%d2,(%a0)
	case	cas2_w, cas2.w, %d1:%d3,%d2:%d4,(%a0):(%a1)
	case	cas2_l, cas2.l, %d1:%d3,%d2:%d4,(%a0):(%a1)
| The first address from a data register (D6), the second from A1.
	case	cas2_w_d6, cas2.w, %d1:%d3,%d2:%d4,(%d6):(%a1)
| Both addresses from data registers (D6, D7).
	case	cas2_w_d6_d7, cas2.w, %d1:%d3,%d2:%d4,(%d6):(%d7)
| Dc1 and Dc2 are both D1.
	case	cas2_l_same, cas2.l, %d1:%d1,%d2:%d4,(%a0):(%a1)
	end_snippets
