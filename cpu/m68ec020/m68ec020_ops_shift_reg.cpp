// Shifts and rotates of a data register: byte, word and long, the count in the
// opcode (1 to 8) or in a data register (0 to 63). Only the low byte or word of
// Dy changes in the byte and word forms; each bit position shifted costs
// extra_shift cycles on top of the row's base.
#include "cpu/m68ec020/m68ec020_ops_shift.h"

#include <string>

namespace {

using namespace shift_detail;

template <shift_kind K, bool Left, unsigned Size, bool CountInRegister>
struct shift_reg_op {
    static void run(m68ec020_cpu& c) {
        const unsigned field = (c.ir >> 9) & 7;
        std::uint32_t& dy = c.regs[c.ir & 7];
        unsigned n;
        if constexpr (CountInRegister) {
            n = c.regs[field] & 63;  // read before Dy changes (LSL.L D0,D0)
            if (n == 0) {
                shift_by_zero<K, Size>(c, dy);
                return;
            }
        } else {
            n = field == 0 ? 8 : field;
        }
        const std::uint32_t r = shift_by<K, Left, Size>(c, dy, n);
        write_dreg<Size>(c, c.ir & 7, r);
        c.cycles -= static_cast<int>(n) * c.extra_shift;
    }
};

struct reg_cost {
    std::uint8_t count;     // count in the opcode
    std::uint8_t register_;  // count in a register
};
// By shift kind (as, ls, rox, ro); the same for both directions and every size.
constexpr reg_cost reg_costs[4][2] = {
    {{6, 6}, {8, 8}},      // ASR, ASL
    {{4, 6}, {4, 6}},      // LSR, LSL
    {{12, 12}, {12, 12}},  // ROXR, ROXL
    {{8, 8}, {8, 8}},      // ROR, ROL
};

template <shift_kind K, bool Left, unsigned Size>
void add_kind_rows(m68ec020_row_sink& rows) {
    constexpr unsigned ss = Size == 1 ? 0 : (Size == 2 ? 1 : 2);
    const std::string stem = std::string("op_") + kind_name(K, Left) + "_" + op_size<Size>::token;
    const std::uint16_t match =
        static_cast<std::uint16_t>(0xE000 | (Left ? 0x100 : 0) | (ss << 6) | (static_cast<unsigned>(K) << 3));
    const reg_cost cost = reg_costs[static_cast<unsigned>(K)][Left ? 1 : 0];
    rows.add(match, 0xF1F8, cost.count, handler_of<&shift_reg_op<K, Left, Size, false>::run>(), stem + "_count");
    rows.add(static_cast<std::uint16_t>(match | 0x20), 0xF1F8, cost.register_,
             handler_of<&shift_reg_op<K, Left, Size, true>::run>(), stem + "_reg");
}

template <shift_kind K, bool Left>
void add_direction_rows(m68ec020_row_sink& rows) {
    add_kind_rows<K, Left, 1>(rows);
    add_kind_rows<K, Left, 2>(rows);
    add_kind_rows<K, Left, 4>(rows);
}

}  // namespace

void m68ec020_rows_shift_reg(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::shifts);
    for_each_index<4>([&](auto k) {
        constexpr shift_kind kind = static_cast<shift_kind>(decltype(k)::value);
        add_direction_rows<kind, false>(rows);
        add_direction_rows<kind, true>(rows);
    });
}
