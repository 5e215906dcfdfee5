// MOVE.L, MOVEA.L and MOVEQ.
#include "cpu/m68ec020/m68ec020_ops_move.h"

namespace {

void moveq(m68ec020_cpu& c) {
    // The operand is the low byte of the opcode itself, widened to 32 bits: 0x70FF loads
    // 0xFFFFFFFF into D0 and sets N.
    const std::uint32_t v = sign_extend<1>(c.ir);
    c.dreg(c.ir >> 9) = v;
    apply_nzvc(c, alu_logic<4>(v));
}

}  // namespace

void m68ec020_rows_move_l(m68ec020_row_sink& rows) {
    using namespace move_detail;
    rows.set_group(m68ec020_group::moves);
    add_move_rows<4, sources_wl, destinations_wl>(rows);
    add_movea_rows<4>(rows);
    rows.add(0x7000, 0xF100, 2, handler_of<&moveq>(), "op_moveq_l");
}
