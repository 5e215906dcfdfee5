// MOVE.W and MOVEA.W.
#include "cpu/m68ec020/m68ec020_ops_move.h"

void m68ec020_rows_move_w(m68ec020_row_sink& rows) {
    using namespace move_detail;
    rows.set_group(m68ec020_group::moves);
    add_move_rows<2, sources_wl, destinations_wl>(rows);
    // Address register destinations need their own rows, as destinations_wl has no such mode.
    add_movea_rows<2>(rows);
}
