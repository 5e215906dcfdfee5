// MOVE.B: the 88 byte moves, each a source phase and a destination phase composed
// (cpu/m68000/m68000_move_phases.h).
#include "cpu/m68000/m68000_move_phases.h"

using m68k_move::add_move;
using m68k_move::mode;

// Every byte source (no address register source) to one destination.
#define M68K_MOVE_B_ROW(dst)                                                                       \
    add_move<1, mode::dn, mode::dst>(s, state_move_b_dn_##dst);                                    \
    add_move<1, mode::ind, mode::dst>(s, state_move_b_ind_##dst);                                  \
    add_move<1, mode::postinc, mode::dst>(s, state_move_b_postinc_##dst);                          \
    add_move<1, mode::predec, mode::dst>(s, state_move_b_predec_##dst);                            \
    add_move<1, mode::disp, mode::dst>(s, state_move_b_disp_##dst);                                \
    add_move<1, mode::index, mode::dst>(s, state_move_b_index_##dst);                              \
    add_move<1, mode::absw, mode::dst>(s, state_move_b_absw_##dst);                                \
    add_move<1, mode::absl, mode::dst>(s, state_move_b_absl_##dst);                                \
    add_move<1, mode::pcdisp, mode::dst>(s, state_move_b_pcdisp_##dst);                            \
    add_move<1, mode::pcindex, mode::dst>(s, state_move_b_pcindex_##dst);                          \
    add_move<1, mode::imm, mode::dst>(s, state_move_b_imm_##dst);

// Each row expands to eleven add_move calls, one per source mode, so the eight rows make 8 x 11 =
// 88 registrations. The macro body uses the parameter by its name, s, so renaming the parameter
// here breaks every row.
void m68000_handlers_move_b(m68000_handler_sink& s) {
    // The row argument is pasted twice, as mode::dn and as the tail of the state name: the first
    // call becomes add_move<1, mode::dn, mode::dn>(s, state_move_b_dn_dn). There is no an row,
    // since the 68000 has no byte move to an address register.
    M68K_MOVE_B_ROW(dn)
    M68K_MOVE_B_ROW(ind)
    M68K_MOVE_B_ROW(postinc)
    M68K_MOVE_B_ROW(predec)
    M68K_MOVE_B_ROW(disp)
    M68K_MOVE_B_ROW(index)
    M68K_MOVE_B_ROW(absw)
    M68K_MOVE_B_ROW(absl)
}
