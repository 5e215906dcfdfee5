// ABCD, the decimal add with extend of two packed bytes (Dy,Dx and -(Ay),-(Ax)), and
// EXG, the exchange of two whole registers (data, address, or one of each).
#include "cpu/m68000/m68000_ending_steps.h"
#include "cpu/m68000/m68000_logic_steps.h"

// A named namespace, not an anonymous one: GCC gives instantiations whose template
// template arguments come from an anonymous namespace weak global names, so equal
// names in two families would be merged by the linker.
namespace m68k_abcd_exg_ops {

using namespace m68k_logic;
namespace alu = m68k_logic_alu;

// The decimal add of the source byte s to the destination byte d with X: the
// corrected sum in alu_result, its flags in alu_flags, Z in sr only ever cleared.
inline void decimal_add(m68000_device& c, uint32_t s, uint32_t d) {
    const alu::step r = alu::decimal_add(s, d, (c.sr >> 4) & 1);
    c.alu_result = r.value;
    c.alu_flags = r.flags;
    c.sr = alu::merge_decimal(c.sr, r.flags);
}

// ABCD.B Dy,Dx: the flags before the prefetch, the byte of Dx after it, 2 closing
// cycles.
struct abcd_register {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        open_ending(c);
        c.addr_temp = sext16(dy_register(c));
        decimal_add(c, dy_register(c), dx_register(c));
        c.prefetch_addr = c.addr_temp;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        latch_decode(c);
        store_whole(dx_register(c), (dx_register(c) & 0xFFFFFF00u) | (c.alu_result & 0xFF));
        c.prefetch_addr = c.pc + 2;
        c.cycles -= 2;
        c.end_instruction();
        M68K_END
    }
};

// ABCD.B -(Ay),-(Ax): 2 cycles, Ay decremented and its byte read, Ax decremented (from
// its value after Ay's step) and its byte read, the flags, the prefetch, the pipeline
// advance, the byte written back.
struct abcd_memory {
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        c.alu_source = c.data_in;
        c.pc = c.prefetch_addr;
        c.byte_latch = 0;
        c.cycles -= 2;
        {
            uint32_t& ay = c.areg(c.opcode);
            ay -= operand_step<1>(c.opcode);
            c.bus_addr = ay;
            const uint32_t x = uint32_t(c.opcode) >> 9;
            c.prefetch_addr = c.areg(x) - operand_step<1>(x);
        }
        M68K_DATA_READ_BYTE(2)
        c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        c.ir = c.irc;
        c.alu_source = c.data_in;
        c.addr_temp = c.prefetch_addr;
        c.areg(uint32_t(c.opcode) >> 9) = c.prefetch_addr;
        M68K_DATA_READ_BYTE(4)
        c.data_in = c.bus_value;
        c.bus_addr = c.pc;
        decimal_add(c, c.alu_source, c.data_in);
        c.prefetch_addr = c.addr_temp;
        M68K_PROGRAM_READ(6)
        c.irc = c.data_in = c.bus_value;
        c.bus_addr = c.prefetch_addr;
        latch_decode(c);
        c.data_out = uint16_t((c.alu_result & 0xFF) * 0x0101);
        c.prefetch_addr = c.pc + 2;
        M68K_DATA_WRITE_BYTE(8)
        c.end_instruction();
        M68K_END
    }
};

// EXG: Rx (bits 9-11) and Ry (bits 0-2) exchanged whole before the prefetch, 2
// closing cycles; no flag changes. Naming one register twice leaves it unchanged.
enum class exg_kind { data, address, data_address };
template <exg_kind K>
struct exg {
    static uint32_t& rx(m68000_device& c) {
        return K == exg_kind::address ? c.areg(uint32_t(c.opcode) >> 9) : dx_register(c);
    }
    static uint32_t& ry(m68000_device& c) { return K == exg_kind::data ? dy_register(c) : c.areg(c.opcode); }
    template <bool Resume>
    static bool run(m68000_device& c) {
        M68K_BEGIN
        open_ending(c);
        c.byte_latch = uint8_t(rx(c));
        c.addr_temp = rx(c);
        c.prefetch_addr = ry(c);
        rx(c) = ry(c);
        ry(c) = c.addr_temp;
        M68K_PROGRAM_READ(2)
        c.irc = c.data_in = c.bus_value;
        advance_pipeline(c);
        c.cycles -= 2;
        c.end_instruction();
        M68K_END
    }
};

}  // namespace m68k_abcd_exg_ops

using namespace m68k_abcd_exg_ops;

void m68000_handlers_abcd_exg(m68000_handler_sink& s) {
    s.add<abcd_register>(state_abcd_b_dn_dn, 2);
    s.add<abcd_memory>(state_abcd_b_predec_predec, 8);
    s.add<exg<exg_kind::data>>(state_exg_l_dn_dn, 2);
    s.add<exg<exg_kind::address>>(state_exg_l_an_an, 2);
    s.add<exg<exg_kind::data_address>>(state_exg_l_dn_an, 2);
}
