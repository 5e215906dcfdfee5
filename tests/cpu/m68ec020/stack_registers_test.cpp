// MOVEC's three stack-pointer registers in both master states, read and written: USP
// is always its bank entry; MSP is the active A7 with M set and its bank entry with M
// clear; ISP the other way round. A write reaches that place and no other.
#include "tests/cpu/m68ec020/bench.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct stack_places {
    std::uint32_t a7, usp_entry, isp_entry, msp_entry;
};

stack_places places(const m68ec020_bench& b) { return {b.cpu.regs[15], b.cpu.sp_bank[0], b.cpu.sp_bank[4], b.cpu.sp_bank[6]}; }

TEST(m68ec020_stack_registers, each_register_in_each_master_state) {
    enum place { a7, usp_entry, isp_entry, msp_entry };
    struct row {
        std::uint32_t code;
        bool master;
        place where;
    };
    const row rows[] = {
        {0x800, false, usp_entry}, {0x800, true, usp_entry}, {0x803, false, msp_entry},
        {0x803, true, a7},         {0x804, false, a7},       {0x804, true, isp_entry},
    };
    for (const row& r : rows) {
        for (bool write : {false, true}) {
            const std::string what = "code " + std::to_string(r.code) + (r.master ? " with M set" : " with M clear") +
                                     (write ? ", written" : ", read");
            SCOPED_TRACE(what);
            m68ec020_bench b;
            b.place(0x1000, {0x4E7A | (write ? 1u : 0u), 0x1000 | r.code});  // MOVEC to or from D1
            b.start_at(0x1000, r.master ? 0x3700 : 0x2700);
            b.cpu.regs[15] = 0x1110;
            b.cpu.sp_bank[0] = 0x2220;
            b.cpu.sp_bank[4] = 0x3330;
            b.cpu.sp_bank[6] = 0x4440;
            b.cpu.regs[1] = write ? 0x9990 : 0;
            const stack_places before = places(b);
            b.step();
            stack_places want = before;
            std::uint32_t* slots[] = {&want.a7, &want.usp_entry, &want.isp_entry, &want.msp_entry};
            if (write) {
                *slots[r.where] = 0x9990;
            } else {
                EXPECT_EQ(b.cpu.regs[1], *slots[r.where]);
            }
            const stack_places got = places(b);
            EXPECT_EQ(got.a7, want.a7);
            EXPECT_EQ(got.usp_entry, want.usp_entry);
            EXPECT_EQ(got.isp_entry, want.isp_entry);
            EXPECT_EQ(got.msp_entry, want.msp_entry);
        }
    }
}

}  // namespace
