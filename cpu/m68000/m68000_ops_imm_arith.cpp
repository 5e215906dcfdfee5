// SUBI, ADDI and CMPI with an immediate source on a data register or a memory
// operand, in byte, word and long size (72 states). SUBI and ADDI set all five flags,
// X with the carry or borrow; CMPI sets N, Z, V and C and writes nothing back. A long
// is a low-word step and a high-word step that takes the low step's carry or borrow
// from bit 0 of alu_flags and keeps Z only when both halves are zero.
#include "cpu/m68000/m68000_word_steps.h"
#include "cpu/m68000/m68000_imm_phases.h"

namespace {

using namespace m68k_imm;
using m68k_imm_alu::operation;

// SUBI and CMPI: the core's word subtract step, then the one with the borrow in.
template <operation O>
struct subtract_op : operation_base<O> {
    using base = operation_base<O>;
    static void low(m68000_device& c, uint16_t d) {
        c.alu_sub_word(base::immediate_low(c), d);
        base::copy_low(c);
    }
    static void high(m68000_device& c, uint16_t d) {
        c.alu_sub_word_borrow(base::immediate_high(c), d);
        base::merge_high(c);
    }
};
using subi_op = subtract_op<operation::subi>;
using cmpi_op = subtract_op<operation::cmpi>;

// ADDI: the word add rule on the low halves, the core's add step with the carry in on
// the high halves.
struct addi_op : operation_base<operation::addi> {
    static void low(m68000_device& c, uint16_t d) { apply<2>(c, d); }
    static void high(m68000_device& c, uint16_t d) {
        c.alu_add_word_carry(immediate_high(c), d);
        merge_high(c);
    }
};

static_assert(state_subi_w_imm_dn == state_subi_b_imm_dn + 8 && state_subi_l_imm_dn == state_subi_w_imm_dn + 8 &&
                  state_subi_l_imm_absl == state_subi_l_imm_dn + 7,
              "the SUBI states lie by size, then mode");
static_assert(state_addi_w_imm_dn == state_addi_b_imm_dn + 8 && state_addi_l_imm_dn == state_addi_w_imm_dn + 8 &&
                  state_addi_l_imm_absl == state_addi_l_imm_dn + 7,
              "the ADDI states lie by size, then mode");
static_assert(state_cmpi_w_imm_dn == state_cmpi_b_imm_dn + 8 && state_cmpi_l_imm_dn == state_cmpi_w_imm_dn + 8 &&
                  state_cmpi_l_imm_absl == state_cmpi_l_imm_dn + 7,
              "the CMPI states lie by size, then mode");

}  // namespace

void m68000_handlers_imm_arith(m68000_handler_sink& s) {
    add_operation<subi_op>(s, state_subi_b_imm_dn, state_subi_w_imm_dn, state_subi_l_imm_dn);
    add_operation<addi_op>(s, state_addi_b_imm_dn, state_addi_w_imm_dn, state_addi_l_imm_dn);
    add_operation<cmpi_op>(s, state_cmpi_b_imm_dn, state_cmpi_w_imm_dn, state_cmpi_l_imm_dn);
}
