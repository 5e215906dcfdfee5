// MOVE.L and MOVEA.L: the 108 long moves, each a source phase and a destination
// phase composed (cpu/m68000/m68000_move_phases.h).
#include "cpu/m68000/m68000_move_phases.h"

using m68k_move::add_move;
using m68k_move::mode;

// Every long source to one destination; `op` is move_l, or movea_l for An.
#define M68K_MOVE_L_ROW(op, dst)                                                                   \
    add_move<4, mode::dn, mode::dst>(s, state_##op##_dn_##dst);                                    \
    add_move<4, mode::an, mode::dst>(s, state_##op##_an_##dst);                                    \
    add_move<4, mode::ind, mode::dst>(s, state_##op##_ind_##dst);                                  \
    add_move<4, mode::postinc, mode::dst>(s, state_##op##_postinc_##dst);                          \
    add_move<4, mode::predec, mode::dst>(s, state_##op##_predec_##dst);                            \
    add_move<4, mode::disp, mode::dst>(s, state_##op##_disp_##dst);                                \
    add_move<4, mode::index, mode::dst>(s, state_##op##_index_##dst);                              \
    add_move<4, mode::absw, mode::dst>(s, state_##op##_absw_##dst);                                \
    add_move<4, mode::absl, mode::dst>(s, state_##op##_absl_##dst);                                \
    add_move<4, mode::pcdisp, mode::dst>(s, state_##op##_pcdisp_##dst);                            \
    add_move<4, mode::pcindex, mode::dst>(s, state_##op##_pcindex_##dst);                          \
    add_move<4, mode::imm, mode::dst>(s, state_##op##_imm_##dst);

// Nine destination rows of twelve sources give 9 x 12 = 108 registrations: 96 under move_l names
// and 12 under movea_l. Unlike the byte table, this one has An both as a source and as a
// destination. The rows rely on the parameter being called s.
void m68000_handlers_move_l(m68000_handler_sink& s) {
    // The first argument reaches only the state name, never the template arguments: the an row
    // starts with add_move<4, mode::dn, mode::an>(s, state_movea_l_dn_an). The phases therefore
    // learn that a move is a MOVEA from mode::an, and the two arguments of a row have to agree.
    M68K_MOVE_L_ROW(move_l, dn)
    M68K_MOVE_L_ROW(movea_l, an)
    M68K_MOVE_L_ROW(move_l, ind)
    M68K_MOVE_L_ROW(move_l, postinc)
    M68K_MOVE_L_ROW(move_l, predec)
    M68K_MOVE_L_ROW(move_l, disp)
    M68K_MOVE_L_ROW(move_l, index)
    M68K_MOVE_L_ROW(move_l, absw)
    M68K_MOVE_L_ROW(move_l, absl)
}
