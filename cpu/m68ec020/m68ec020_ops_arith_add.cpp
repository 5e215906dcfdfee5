// ADD, ADDA, ADDI, ADDQ and ADDX in every size and addressing mode.
#include "cpu/m68ec020/m68ec020_arith.h"

void m68ec020_rows_arith_add(m68ec020_row_sink& rows) {
    arith_detail::add_binary_rows<arith_detail::add_kind>(rows);
}
