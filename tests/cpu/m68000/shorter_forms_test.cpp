// The states with a shorter form (the divide's quotient steps and the multiply loop
// from closed forms, MOVEM's register loop in locals) against their step-by-step,
// split-capable form: every reference case of both shared files, run whole and in
// slices that split it at its accesses, must give the step-by-step run's bus log with
// its cycle stamps, registers, memory and state block.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "reference_cases.h"

namespace {

using namespace m68k_bench;

// Runs with the shorter forms off while it lives.
struct step_by_step {
    step_by_step() { m68000_step_by_step = true; }
    ~step_by_step() { m68000_step_by_step = false; }
};

TEST(ShorterForms, AgreeWithTheStepByStepFormOnTheReferenceCases) {
    M68000_NEED_REFERENCE_CASES();
    const std::vector<reference_case>& cases = reference_cases();
    bench b;
    int failed = 0;
    std::set<std::string> seen;
    for (const reference_case& rc : cases) {
        bench::slicing whole;
        case_run steps;
        {
            step_by_step on;
            steps = run_case(b, rc, whole);
        }
        if (!swept_case(rc, steps, seen)) continue;
        for (int32_t budget : {whole.budget, 1, 2, 5, 7}) {
            // A run that does not reach the next instruction is compared whole only:
            // where its slices end decides how far it gets.
            if (budget != whole.budget && steps.outcome.runaway) break;
            bench::slicing how;
            how.budget = budget;
            const std::string why = compare_runs(run_case(b, rc, how), steps);
            if (!why.empty() && failed++ < 20)
                ADD_FAILURE() << std::hex << rc.opcode << std::dec << " " << rc.shape << " in slices of " << budget
                              << " differs from the step-by-step run:" << why;
        }
    }
    EXPECT_EQ(failed, 0);
}

// The closed forms on operands the reference cases may not reach: every divisor
// class (0, 1, up to 0x8000 and above it, where a partial remainder leaves the pair),
// signs, overflows and multipliers of every bit count, through the Dn forms.
TEST(ShorterForms, DivideAndMultiplyAgreeOverOperandSweeps) {
    bench b;
    const uint32_t dividends[] = {0, 1, 7, 100, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFEFFFF,
                                  0xFFFE0000, 0x12345678, 0x8000FFFF, 0xFFFF8000, 0x00007FFF, 0x7FFF8000};
    const uint16_t divisors[] = {0, 1, 2, 7, 0x7FFF, 0x8000, 0x8001, 0xC000, 0xFFFE, 0xFFFF, 0x1234, 0xFEDC};
    // DIVU.W D1,D0; DIVS.W D1,D0; MULU.W D1,D0; MULS.W D1,D0.
    const uint16_t opcodes[] = {0x80C1, 0x81C1, 0xC0C1, 0xC1C1};
    int failed = 0;
    for (uint16_t op : opcodes)
        for (uint32_t x : dividends)
            for (uint16_t d : divisors) {
                reference_case rc;
                rc.opcode = op;
                rc.initial[0] = x;
                rc.initial[1] = 0xABCD0000u | d;
                rc.initial[16] = 0x8000;  // ssp, for the divide-by-zero frame
                rc.initial[17] = 0x2700;
                rc.initial[18] = 0x1000;
                rc.memory = {{0x1000, uint8_t(op >> 8)}, {0x1001, uint8_t(op)}, {0x1002, 0x4E}, {0x1003, 0x71},
                             {0x1004, 0x4E}, {0x1005, 0x71}, {0x16, 0x20}, {0x2000, 0x4E}, {0x2001, 0x71}};
                bench::slicing whole;
                case_run steps;
                {
                    step_by_step on;
                    steps = run_case(b, rc, whole);
                }
                const std::string why = compare_runs(run_case(b, rc, whole), steps);
                if (!why.empty() && failed++ < 20)
                    ADD_FAILURE() << std::hex << op << " " << x << " by " << d << ":" << why;
            }
    EXPECT_EQ(failed, 0);
}

}  // namespace
