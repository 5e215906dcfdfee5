// DBcc Dn,disp16 for the sixteen conditions: when the condition holds the
// instruction only moves on (12 cycles); when it does not, the low word of Dn is
// decremented and the loop branches to the target (10 cycles) unless the counter ran
// out from 0 to 0xFFFF, when it falls through (14 cycles). The target word is read
// before the counter decides, so an odd target faults on both of those paths.
#include <utility>

#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_unary_steps.h"

namespace {

using namespace m68k_unary;
namespace alu = m68k_unary_alu;

template <uint32_t CC>
struct dbcc_state {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        if (CC == 0) c.micro_cond = 1;
        else if (CC != 1) c.micro_cond = alu::condition_value(CC, c.sr);  // DBF leaves it to the counter
        c.cycles -= 2;
        if (CC != 1 && c.micro_cond) {
            // Condition true: a first ending on the DBcc opcode, then the ending proper.
            latch_decode(c);
            c.prefetch_addr = c.pc + 2;
            c.derive_opcode_constant();
            c.cycles -= 2;
            if (c.sr & 0x8000) c.next_state = 5;
            c.bus_addr = c.prefetch_addr;
            c.prefetch_addr += 2;
            M68K_PROGRAM_READ(8)
            c.irc = c.data_in = c.bus_value;
            M68K_PREFETCH(10)
            c.end_instruction();
        } else {
            to_target(c);
            M68K_PROGRAM_READ(2)
            c.irc = c.bus_value;  // data_in keeps the displacement
            if (c.micro_cond) {
                // The counter ran out: a first ending on the DBcc opcode that reads the
                // next instruction's word; the word read at the target is dropped.
                c.bus_addr = c.pc;
                latch_decode(c);
                c.prefetch_addr = c.pc + 2;
                M68K_PROGRAM_READ(6)
                c.irc = c.data_in = c.bus_value;
                c.derive_opcode_constant();
                if (c.sr & 0x8000) c.next_state = 5;
            }
            open_ending(c);
            c.prefetch_addr += 2;
            c.ird = c.irc;
            c.sample_interrupt();
            write_counter(c);
            M68K_PROGRAM_READ(4)
            c.irc = c.data_in = c.bus_value;
            c.end_instruction();
        }
        M68K_END
    }

    // The condition false: the target address, the counter's test and decrement, before
    // the read of the target word (label 2). Running: the counter is known not to be 0.
    template <bool Running = false>
    M68000_ALWAYS_INLINE static void to_target(m68000_device& c) {
        c.bus_addr = c.addr_temp = c.pc + sign_extend_word(c.data_in);
        c.alu_source = uint16_t(operand_dreg(c));
        c.alu_flags = uint16_t((c.sr & flag_x) | (c.alu_source == 0 ? flag_z : 0));
        c.micro_cond = c.alu_flags & flag_z;
        c.pc += 2;
        c.prefetch_addr = c.addr_temp + 2;
        // The counter's decrement: the 16-bit sum w + 0xFFFF with its flags. From a
        // counter other than 0 the sum always carries, overflows only from 0x8000 and is
        // 0 only from 1.
        const uint32_t w = c.alu_source;
        if (Running) {
            c.alu_flags = uint16_t(flag_x | flag_c | (w == 0x8000 ? flag_v : 0) | (w == 1 ? flag_z : 0) |
                                   ((w - 1) & 0x8000 ? flag_n : 0));
            c.alu_result = uint16_t(w - 1);
        } else {
            const m68k_alu::result r = m68k_alu::add<2>(0xFFFF, w);
            c.alu_flags = r.flags;
            c.alu_result = uint16_t(r.value);
        }
    }
    M68000_ALWAYS_INLINE static void write_counter(m68000_device& c) {
        store_whole(operand_dreg(c), (operand_dreg(c) & 0xFFFF0000u) | c.alu_result);
    }
    // The branch taken (the target word in the queue): the ending's opening and the
    // counter written, before the prefetch behind the target (label 4).
    M68000_ALWAYS_INLINE static void to_prefetch(m68000_device& c) {
        open_ending(c);
        c.prefetch_addr += 2;
        c.ird = c.irc;
        write_counter(c);
    }

    // The shorter form: the condition true (and the counter run out) step by step; the
    // branch taken with each read ahead of the register steps before it.
    static bool fast(m68000_device& c) {
        if (CC == 0 || (CC != 1 && alu::condition_value(CC, c.sr))) return run<false>(c);
        if (CC != 1) c.micro_cond = 0;
        c.cycles -= 2;
        return program_read_first<dbcc_state, 2>(c, c.pc + sign_extend_word(c.data_in), to_target<>, [](m68000_device& c) {
            if (uint16_t(operand_dreg(c)) == 0) {  // the counter runs out
                to_target(c);
                return resume_steps<dbcc_state, 2>(c);
            }
            to_target<true>(c);
            c.irc = c.bus_value;  // data_in keeps the displacement
            const uint32_t target = c.prefetch_addr;
            c.sample_interrupt();
            return program_read_first<dbcc_state, 4>(c, target, to_prefetch, [](m68000_device& c) {
                to_prefetch(c);
                c.irc = c.data_in = c.bus_value;
                c.end_instruction();
                return true;
            });
        });
    }
};

// DBT stores only 8 and 10, the others up to 10 as well (DBF at most 6).
template <uint32_t... CC>
void add_conditions(m68000_handler_sink& s, std::integer_sequence<uint32_t, CC...>) {
    (s.add<dbcc_state<CC>>(uint16_t(CC == 0 ? uint32_t(state_dbt_w_dn) : state_dbf_w_dn + 9 * (CC - 1)), CC == 1 ? 6 : 10),
     ...);
}

static_assert(state_dble_w_dn == state_dbf_w_dn + 9 * 14, "the DBcc states lie nine apart from DBF on");

}  // namespace

void m68000_handlers_dbcc(m68000_handler_sink& s) { add_conditions(s, std::make_integer_sequence<uint32_t, 16>{}); }
