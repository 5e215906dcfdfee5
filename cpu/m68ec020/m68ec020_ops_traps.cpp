// Traps and unimplemented encodings: TRAP, TRAPV, TRAPcc, BKPT, line 1010,
// line 1111 and the coprocessor, floating-point and memory-management space,
// which the 68EC020 answers without a coprocessor. (ILLEGAL, the default of
// every unassigned opcode, is the core's own row.)
#include "cpu/m68ec020/m68ec020_ops.h"

namespace {

void trap(m68ec020_cpu& c) { c.trap_n_exception(c.ir & 15); }

void trapv(m68ec020_cpu& c) {
    if (c.flag_v & 0x80) c.trap_exception(7);
}

// TRAPcc skips its operand words unread; the frame's PC is past them.
template <unsigned CC, unsigned OperandBytes>
void trapcc(m68ec020_cpu& c) {
    c.pc += OperandBytes;
    if (c.test_condition<CC>()) c.trap_exception(7);
}

void bkpt(m68ec020_cpu& c) {
    (void)c.bkpt_acknowledge();
    c.illegal_exception();
}

void line_a(m68ec020_cpu& c) { c.line_a_exception(); }
void line_f(m68ec020_cpu& c) { c.line_f_exception(); }
// Coprocessor branches, loops, sets and traps with no coprocessor to answer
// run on without doing anything.
void coprocessor_nothing(m68ec020_cpu&) {}

}  // namespace

void m68ec020_rows_traps(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::traps);
    rows.add(0x4E40, 0xFFF0, 4, handler_of<&trap>(), "op_trap");
    rows.add(0x4E76, 0xFFFF, 4, handler_of<&trapv>(), "op_trapv");
    for_each_index<16>([&](auto cc) {
        constexpr unsigned n = decltype(cc)::value;
        const std::string name = std::string("op_trap") + condition_names[n];
        const auto op = static_cast<std::uint16_t>(n << 8);
        rows.add(0x50FC | op, 0xFFFF, 4, handler_of<&trapcc<n, 0>>(), name);
        rows.add(0x50FA | op, 0xFFFF, 6, handler_of<&trapcc<n, 2>>(), name + "_w");
        rows.add(0x50FB | op, 0xFFFF, 8, handler_of<&trapcc<n, 4>>(), name + "_l");
    });
    rows.add(0x4848, 0xFFF8, 10, handler_of<&bkpt>(), "op_bkpt");
    rows.add(0xA000, 0xF000, 4, handler_of<&line_a>(), "op_line_a");
    rows.add(0xF000, 0xF000, 4, handler_of<&line_f>(), "op_line_f");

    rows.set_group(m68ec020_group::coprocessor);
    // cpGEN and cpScc come before the memory-management row, which has as many
    // mask bits and so wins for coprocessor 0.
    rows.add(0xF000, 0xF1C0, 4, handler_of<&line_f>(), "op_cpgen");
    rows.add(0xF040, 0xF1C0, 4, handler_of<&coprocessor_nothing>(), "op_cpscc");
    rows.add(0xF000, 0xFE00, 8, handler_of<&line_f>(), "op_pmmu");
    rows.add(0xF080, 0xF180, 4, handler_of<&coprocessor_nothing>(), "op_cpbcc");
    rows.add(0xF048, 0xF1F8, 4, handler_of<&coprocessor_nothing>(), "op_cpdbcc");
    rows.add(0xF078, 0xF1F8, 4, handler_of<&coprocessor_nothing>(), "op_cptrapcc");
    rows.add(0xF200, 0xFF00, 0, handler_of<&line_f>(), "op_fpu_general");
    rows.add(0xF300, 0xFF00, 0, handler_of<&line_f>(), "op_fpu_save_restore");
    rows.add(0xF278, 0xFFF8, 4, handler_of<&line_f>(), "op_ftrapcc");
}
