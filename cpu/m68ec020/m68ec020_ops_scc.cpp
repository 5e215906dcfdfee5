// Set on condition: the byte destination becomes 0xFF when the condition
// holds, else 0x00; no flag changes. Memory forms only write.
#include "cpu/m68ec020/m68ec020_ops.h"

namespace {

template <unsigned CC, ea_mode M>
struct scc {
    static void run(m68ec020_cpu& c) {
        if constexpr (M == ea_mode::d) {
            std::uint32_t& dn = c.regs[c.ir & 7];
            // Conditions 0 (true) and 1 (false) are settled at compile time, so neither tests the
            // flags nor pays extra_scc_true.
            if constexpr (CC == 0) {
                // Only the low byte changes: 0x12345678 becomes 0x123456FF.
                dn |= 0xFF;
            } else if constexpr (CC == 1) {
                dn &= ~0xFFu;
            } else if (c.test_condition<CC>()) {
                dn |= 0xFF;
                // The table's 4 cycles cover a false condition; a true one costs this much more.
                c.cycles -= c.extra_scc_true;
            } else {
                dn &= ~0xFFu;
            }
        } else {
            // Memory forms store a byte for either outcome, 0x00 included, and cost the same both
            // ways.
            const std::uint32_t value = c.test_condition<CC>() ? 0xFF : 0x00;
            const std::uint32_t address = ea<M, 1>::address(c);
            write_data<1>(c, address, value);
        }
    }
};

template <unsigned CC>
struct scc_for {
    template <ea_mode M>
    using handler = scc<CC, M>;
};

constexpr ea_cost scc_modes[] = {
    {ea_mode::d, 4},     {ea_mode::ind, 10},  {ea_mode::inc, 10},  {ea_mode::inc7, 10}, {ea_mode::dec, 11},
    {ea_mode::dec7, 11}, {ea_mode::disp, 11}, {ea_mode::idx, 13},  {ea_mode::absw, 10}, {ea_mode::absl, 10},
};

}  // namespace

void m68ec020_rows_scc(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::scc);
    for_each_index<16>([&](auto cc) {
        constexpr unsigned n = decltype(cc)::value;
        const std::string pattern = std::string("op_s") + condition_names[n] + "_b_%";
        // The condition number goes into bits 11-8, as << binds tighter than |: n = 7 gives
        // 0x57C0. It must be a constant because it selects the handler template.
        add_ea_rows<scc_for<n>::template handler, scc_modes>(rows, static_cast<std::uint16_t>(0x50C0 | n << 8), pattern);
    });
}
