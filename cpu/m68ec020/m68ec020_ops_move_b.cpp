// MOVE.B: every source and destination mode, with the A7 byte forms that step by 2.
#include "cpu/m68ec020/m68ec020_ops_move.h"

void m68ec020_rows_move_b(m68ec020_row_sink& rows) {
    using namespace move_detail;
    rows.set_group(m68ec020_group::moves);
    add_move_rows<1, sources_b, destinations_b>(rows);
}
