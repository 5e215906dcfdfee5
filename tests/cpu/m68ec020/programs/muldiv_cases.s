| Register forms of the multiplies and divides for the case tables: the test
| sets D0 (destination, Dl or Dq), D1 (source), D2 (Dh or Dr) and the CCR,
| runs one snippet's instruction and compares D0, D2 and the CCR.
	.include "bench.inc"
	.include "programs/muldiv_snippets.s"
	vectors 0x8000, start, unexpected
	snippet_table
start:
	stop	#0x2700
unexpected:
	stop	#0x2700

	case	mulu_w, mulu.w, %d1,%d0
	case	muls_w, muls.w, %d1,%d0
	case	divu_w, divu.w, %d1,%d0
	case	divs_w, divs.w, %d1,%d0
	case	mulu_l, mulu.l, %d1,%d0
	case	muls_l, muls.l, %d1,%d0
	case	mulu_l64, mulu.l, %d1,%d2:%d0
	case	muls_l64, muls.l, %d1,%d2:%d0
	case	mulu_l64_same, mulu.l, %d1,%d0:%d0
| MULU.L 32-bit with a Dh field of D2, which the 32-bit form must not touch.
	snippet	mulu_l_dh2
	.word	0x4C01, 0x0002
	st	BENCH_MARKER
	case	divu_l, divu.l, %d1,%d0
	case	divs_l, divs.l, %d1,%d0
	case	divul_l, divul.l, %d1,%d2:%d0
	case	divsl_l, divsl.l, %d1,%d2:%d0
	case	divu_l64, divu.l, %d1,%d2:%d0
	case	divs_l64, divs.l, %d1,%d2:%d0
| A 64-bit dividend in one register: Dr = Dq = D0.
	case	divu_l64_same, divu.l, %d1,%d0:%d0
	end_snippets
