// Shifts and rotates of a word in memory by one bit: one read, then one write
// to the same address, at whatever alignment the mode gives.
#include "cpu/m68ec020/m68ec020_ops_shift.h"

#include <string>

namespace {

using namespace shift_detail;

template <shift_kind K, bool Left, ea_mode M>
struct shift_mem_op {
    static void run(m68ec020_cpu& c) {
        const std::uint32_t address = ea<M, 2>::address(c);
        const std::uint32_t op = read_data<2>(c, address);
        const std::uint32_t r = shift_by<K, Left, 2>(c, op, 1);
        c.write_16_fc(address, c.data_fc(), r);
    }
};

template <shift_kind K, bool Left>
struct shift_mem_of {
    template <ea_mode M>
    using handler = shift_mem_op<K, Left, M>;
};

// Base cycles by mode, from the (An) cost: ASL costs one more than the plain
// shifts and rotates through X, ROR and ROL two more.
template <unsigned B>
constexpr ea_cost mem_modes[] = {
    {ea_mode::ind, B},      {ea_mode::inc, B},      {ea_mode::dec, B + 1}, {ea_mode::disp, B + 1},
    {ea_mode::idx, B + 3},  {ea_mode::absw, B},     {ea_mode::absl, B},
};

// Memory-form opcode: 1110 0 tt d 11 mmm rrr (tt as the register form's kind).
template <shift_kind K, bool Left>
void add_mem_rows(m68ec020_row_sink& rows) {
    const std::uint16_t base =
        static_cast<std::uint16_t>(0xE0C0 | (static_cast<unsigned>(K) << 9) | (Left ? 0x100 : 0));
    const std::string pattern = std::string("op_") + kind_name(K, Left) + "_w_%";
    if constexpr (K == shift_kind::as && Left)
        add_ea_rows<shift_mem_of<K, Left>::template handler, mem_modes<10>>(rows, base, pattern);
    else if constexpr (K == shift_kind::ro)
        add_ea_rows<shift_mem_of<K, Left>::template handler, mem_modes<11>>(rows, base, pattern);
    else
        add_ea_rows<shift_mem_of<K, Left>::template handler, mem_modes<9>>(rows, base, pattern);
}

}  // namespace

void m68ec020_rows_shift_mem(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::shifts);
    for_each_index<4>([&](auto k) {
        constexpr shift_kind kind = static_cast<shift_kind>(decltype(k)::value);
        add_mem_rows<kind, false>(rows);
        add_mem_rows<kind, true>(rows);
    });
}
