// OR, ORI, ORI to CCR and ORI to SR in every size and addressing mode.
#include "cpu/m68ec020/m68ec020_logic.h"

void m68ec020_rows_logic_or(m68ec020_row_sink& rows) {
    logic_detail::add_rows<logic_detail::or_kind>(rows);
}
