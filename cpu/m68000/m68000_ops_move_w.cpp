// MOVE.W and MOVEA.W: the 108 word moves, each a source phase and a destination
// phase composed (cpu/m68000/m68000_move_phases.h).
#include "cpu/m68000/m68000_move_phases.h"

using m68k_move::add_move;
using m68k_move::mode;

// Every word source to one destination; `op` is move_w, or movea_w for Ax.
#define M68K_MOVE_W_ROW(op, dst)                                                                   \
    add_move<2, mode::dn, mode::dst>(s, state_##op##_dn_##dst);                                    \
    add_move<2, mode::an, mode::dst>(s, state_##op##_an_##dst);                                    \
    add_move<2, mode::ind, mode::dst>(s, state_##op##_ind_##dst);                                  \
    add_move<2, mode::postinc, mode::dst>(s, state_##op##_postinc_##dst);                          \
    add_move<2, mode::predec, mode::dst>(s, state_##op##_predec_##dst);                            \
    add_move<2, mode::disp, mode::dst>(s, state_##op##_disp_##dst);                                \
    add_move<2, mode::index, mode::dst>(s, state_##op##_index_##dst);                              \
    add_move<2, mode::absw, mode::dst>(s, state_##op##_absw_##dst);                                \
    add_move<2, mode::absl, mode::dst>(s, state_##op##_absl_##dst);                                \
    add_move<2, mode::pcdisp, mode::dst>(s, state_##op##_pcdisp_##dst);                            \
    add_move<2, mode::pcindex, mode::dst>(s, state_##op##_pcindex_##dst);                          \
    add_move<2, mode::imm, mode::dst>(s, state_##op##_imm_##dst);

// Twelve sources in each of nine rows make the 108 registrations, 12 of them the movea_w row. The
// size argument 2 is what separates these handlers from the long ones, as the mode pairs are the
// same. The macro picks up s from this parameter list.
void m68000_handlers_move_w(m68000_handler_sink& s) {
    // Every call carries its own state constant, so the pairing of modes and state does not depend
    // on the order of the rows. The an row needs the movea_w prefix: on the 68000 a word moved to
    // An is sign-extended to 32 bits and leaves the flags alone, unlike the other rows.
    M68K_MOVE_W_ROW(move_w, dn)
    M68K_MOVE_W_ROW(movea_w, an)
    M68K_MOVE_W_ROW(move_w, ind)
    M68K_MOVE_W_ROW(move_w, postinc)
    M68K_MOVE_W_ROW(move_w, predec)
    M68K_MOVE_W_ROW(move_w, disp)
    M68K_MOVE_W_ROW(move_w, index)
    M68K_MOVE_W_ROW(move_w, absw)
    M68K_MOVE_W_ROW(move_w, absl)
}
