// ORI, ANDI and EORI with an immediate source on a data register or a memory operand,
// in byte, word and long size (72 states). X is never changed; a long is a low-word
// step and a high-word step whose Z only stays when both halves are zero.
#include "cpu/m68000/m68000_word_steps.h"
#include "cpu/m68000/m68000_imm_phases.h"

namespace {

using namespace m68k_imm;
using m68k_imm_alu::operation;

// ORI and EORI: both halves of a long take the word rule of the operation.
template <operation O>
struct or_eor_op : operation_base<O> {
    using base = operation_base<O>;
    static void low(m68000_device& c, uint16_t d) { base::template apply<2>(c, d); }
    static void high(m68000_device& c, uint16_t d) {
        const m68k_imm_alu::step r = m68k_imm_alu::logic_word<O>(d, base::immediate_high(c), c.sr);
        c.alu_result = r.value;
        c.alu_flags = r.flags;
        base::merge_high(c);
    }
};
using ori_op = or_eor_op<operation::ori>;
using eori_op = or_eor_op<operation::eori>;

// ANDI: both halves of a long are the core's word AND step.
struct andi_op : operation_base<operation::andi> {
    static void low(m68000_device& c, uint16_t d) {
        c.alu_and_word(immediate_low(c), d);
        copy_low(c);
    }
    static void high(m68000_device& c, uint16_t d) {
        c.alu_and_word(immediate_high(c), d);
        merge_high(c);
    }
};

static_assert(state_ori_w_imm_dn == state_ori_b_imm_dn + 9 && state_ori_l_imm_dn == state_ori_w_imm_dn + 9 &&
                  state_ori_l_imm_absl == state_ori_l_imm_dn + 7,
              "the ORI states lie by size, then mode, the CCR and SR forms between the sizes");
static_assert(state_andi_w_imm_dn == state_andi_b_imm_dn + 9 && state_andi_l_imm_dn == state_andi_w_imm_dn + 9 &&
                  state_andi_l_imm_absl == state_andi_l_imm_dn + 7,
              "the ANDI states lie by size, then mode, the CCR and SR forms between the sizes");
static_assert(state_eori_w_imm_dn == state_eori_b_imm_dn + 9 && state_eori_l_imm_dn == state_eori_w_imm_dn + 9 &&
                  state_eori_l_imm_absl == state_eori_l_imm_dn + 7,
              "the EORI states lie by size, then mode, the CCR and SR forms between the sizes");

}  // namespace

void m68000_handlers_imm_logic(m68000_handler_sink& s) {
    add_operation<ori_op>(s, state_ori_b_imm_dn, state_ori_w_imm_dn, state_ori_l_imm_dn);
    add_operation<andi_op>(s, state_andi_b_imm_dn, state_andi_w_imm_dn, state_andi_l_imm_dn);
    add_operation<eori_op>(s, state_eori_b_imm_dn, state_eori_w_imm_dn, state_eori_l_imm_dn);
}
