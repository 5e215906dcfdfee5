| Bit-field instructions for the case tables: the field is in D0 or at (A0),
| D1 is the destination (EXTU, EXTS, FFO) or the source (INS), D2 and D3 hold
| the offset and width of the register forms ({%d2:%d3}).
	.include "bench.inc"
	.include "programs/muldiv_snippets.s"
	vectors 0x8000, start, unexpected
	snippet_table
start:
	stop	#0x2700
unexpected:
	stop	#0x2700

| Offset and width from D2 and D3, on D0 and on (A0).
	case	bftst_d, bftst, %d0{%d2:%d3}
	case	bfextu_d, bfextu, %d0{%d2:%d3},%d1
	case	bfexts_d, bfexts, %d0{%d2:%d3},%d1
	case	bfffo_d, bfffo, %d0{%d2:%d3},%d1
	case	bfchg_d, bfchg, %d0{%d2:%d3}
	case	bfclr_d, bfclr, %d0{%d2:%d3}
	case	bfset_d, bfset, %d0{%d2:%d3}
	case	bfins_d, bfins, %d1,%d0{%d2:%d3}
	case	bftst_m, bftst, (%a0){%d2:%d3}
	case	bfextu_m, bfextu, (%a0){%d2:%d3},%d1
	case	bfexts_m, bfexts, (%a0){%d2:%d3},%d1
	case	bfffo_m, bfffo, (%a0){%d2:%d3},%d1
	case	bfchg_m, bfchg, (%a0){%d2:%d3}
	case	bfclr_m, bfclr, (%a0){%d2:%d3}
	case	bfset_m, bfset, (%a0){%d2:%d3}
	case	bfins_m, bfins, %d1,(%a0){%d2:%d3}

| Constant offsets and widths (a width of 32 is encoded as 0).
	case	bfextu_d_4_8, bfextu, %d0{4:8},%d1
	case	bfexts_d_0_4, bfexts, %d0{0:4},%d1
	case	bfextu_d_28_8, bfextu, %d0{28:8},%d1
	case	bfextu_d_0_32, bfextu, %d0{0:32},%d1
	case	bfffo_d_d2_8, bfffo, %d0{%d2:8},%d1
	case	bfffo_d_5_32, bfffo, %d0{5:32},%d1
	case	bfins_d_30_4, bfins, %d1,%d0{30:4}
	case	bfchg_d_0_32, bfchg, %d0{0:32}
	case	bfffo_m_d2_8, bfffo, (%a0){%d2:8},%d1
	case	bfextu_m_d2_8, bfextu, (%a0){%d2:8},%d1
	case	bfextu_m_12_8, bfextu, (%a0){12:8},%d1
	case	bfextu_m_31_32, bfextu, (%a0){31:32},%d1
	case	bfset_m_7_32, bfset, (%a0){7:32}
	case	bfchg_m_d2_2, bfchg, (%a0){%d2:2}
	case	bfins_m_30_8, bfins, %d1,(%a0){30:8}
	case	bfins_m_6_30, bfins, %d1,(%a0){6:30}
	case	bftst_m_0_8, bftst, (%a0){0:8}
	case	bfffo_m_0_8, bfffo, (%a0){0:8},%d1
	case	bfextu_m_0_8, bfextu, (%a0){0:8},%d1
	case	bfextu_m_0_7, bfextu, (%a0){0:7},%d1
	case	bfexts_m_1_15, bfexts, (%a0){1:15},%d1
	end_snippets
