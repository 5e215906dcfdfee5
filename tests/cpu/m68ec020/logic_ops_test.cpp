// OR, EOR (with their immediate, CCR and SR forms), NOT and TAS stepped
// through assembled programs. The mode plumbing and cost tables these share
// with AND are covered mode by mode in logic_and_test.cpp; here every handler
// shape of each instruction runs in several sizes and modes.
#include "tests/cpu/m68ec020/logic_cases.h"

namespace {

using logic_cases::step_case;

// Rows stand in the order of the instructions in logic_or, so a new case needs its instruction at
// the same place in the program. Fields a row leaves out take the cpu_state defaults on both
// sides, so an operand set in the input must be repeated in the output. The first row goes from
// 0x13 (X, V, C) to 0x18 (X, N): V and C are cleared, N and Z follow the sized result, X stays. In
// the 0x08f5 row, 0x2700 | 0x08F5 gives 0x2FF5, of which 0x2715 remains.
constexpr step_case or_cases[] = {
    {"or.b %d1,%d0", 1, 2, {.d0 = 0x12345600, .d1 = 0xFFFFFF80, .sr = 0x2713},
     {.d0 = 0x12345680, .d1 = 0xFFFFFF80, .sr = 0x2718}},
    {"or.b (%a0)+,%d0", 1, 6, {.d0 = 0, .m0 = 0}, {.d0 = 0, .a0 = 0x3001, .sr = 0x2704}},
    {"or.b (%a7)+,%d0", 1, 6, {.d0 = 0xFFFFFF00, .a7 = 0x3004, .m1 = 0x7F000000},
     {.d0 = 0xFFFFFF7F, .a7 = 0x3006, .m1 = 0x7F000000}},
    {"or.w -(%a0),%d0", 1, 7, {.d0 = 0x00010001, .a0 = 0x3002, .m0 = 0x80000000},
     {.d0 = 0x00018001, .a0 = 0x3000, .m0 = 0x80000000, .sr = 0x2708}},
    {"or.w (0x100,%a1),%d0", 2, 7, {.d0 = 0xFFFF0F00, .m0 = 0x00F00000}, {.d0 = 0xFFFF0FF0, .m0 = 0x00F00000}},
    {"or.l (-4,%a0,%d2.w*2),%d0", 2, 9, {.d0 = 1, .m1 = 0x80000000}, {.d0 = 0x80000001, .m1 = 0x80000000, .sr = 0x2708}},
    {"or.l (0x3003).l,%d0", 3, 6, {.d0 = 0, .m0 = 0xF0, .m1 = 0x0F00},
     {.d0 = 0xF000000F, .m0 = 0xF0, .m1 = 0x0F00, .sr = 0x2708}},
    {"or.b #0x01,%d0", 2, 4, {.d0 = 0xFFFFFF00}, {.d0 = 0xFFFFFF01}},
    {"or.l #0x80000000,%d0", 3, 6, {.d0 = 1}, {.d0 = 0x80000001, .sr = 0x2708}},
    {"or.b %d1,-(%a7)", 1, 9, {.d1 = 0x0F, .a7 = 0x3004, .m0 = 0xF000},
     {.d1 = 0x0F, .a7 = 0x3002, .m0 = 0xFF00, .sr = 0x2708}},
    {"or.w %d1,(%a0)+", 1, 8, {.d1 = 0xFFFF0000, .m0 = 0x1234},
     {.d1 = 0xFFFF0000, .a0 = 0x3002, .m0 = 0x1234, .sr = 0x2704}},
    {"or.l %d1,(0x3001).w", 2, 8, {.d1 = 0x01020304}, {.d1 = 0x01020304, .m0 = 0x00010203, .m1 = 0x04000000}},
    {"ori.b #0x80,%d0", 2, 2, {.d0 = 0x12345601}, {.d0 = 0x12345681, .sr = 0x2708}},
    {"ori.w #0x0000,(%a0)", 2, 8, {.m0 = 0x1111, .sr = 0x271B}, {.m0 = 0x1111, .sr = 0x2714}},
    {"ori.l #0x00000001,%d0", 3, 2, {.d0 = 0x7FFFFFFE}, {.d0 = 0x7FFFFFFF}},
    {"ori.b #0x01,-(%a7)", 2, 9, {.a7 = 0x3008, .m1 = 0x1000}, {.a7 = 0x3006, .m1 = 0x1100}},
    {"ori.w #0x8000,(2,%a0,%d2.w)", 3, 11, {.m1 = 0x0001}, {.m1 = 0x8001, .sr = 0x2708}},
    {"ori.l #0x01020304,(0x3004).l", 5, 8, {.m1 = 0x10203040}, {.m1 = 0x11223344}},
    {"ori.b #0x1f,%ccr", 2, 12, {.sr = 0x2700}, {.sr = 0x271F}},
    {"ori #0xffe0,%ccr", 2, 12, {.sr = 0x2715}, {.sr = 0x2715}},
    {"ori.w #0x0700,%sr", 2, 12, {.sr = 0x2000}, {.sr = 0x2700}},
    {"ori.w #0x08f5,%sr (unimplemented bits dropped)", 2, 12, {.sr = 0x2700}, {.sr = 0x2715}},
    // An odd PC-relative word: the bytes at the address and the one after it;
    // the upper word of the register stays.
    {"or.w (pcdata+1,%pc),%d0", 2, 7, {.d0 = 0xFFFF0000}, {.d0 = 0xFFFF42C3}},
    {"or.b (pcdata-4,%pc,%d2.w),%d0", 2, 9, {.d0 = 0x01}, {.d0 = 0x81, .sr = 0x2708}},
};

// The plain forms take their source from a data register, so the addressing modes vary on the
// destination side. Byte and word rows on D0 give the upper bits a value that must survive, as in
// 0x12345678 becoming 0x12340000 with Z set from the low word alone. The (0x3005).l row puts
// 0x8001 on the bytes at 0x3005 and 0x3006, so m1 reads 0x00800100. Byte steps on A7 are 2, on A0
// they are 1.
constexpr step_case eor_cases[] = {
    {"eor.b %d1,%d0", 1, 2, {.d0 = 0x123456FF, .d1 = 0x0F, .sr = 0x2717},
     {.d0 = 0x123456F0, .d1 = 0x0F, .sr = 0x2718}},
    {"eor.w %d0,%d0", 1, 2, {.d0 = 0x12345678}, {.d0 = 0x12340000, .sr = 0x2704}},
    {"eor.l %d0,%d0", 1, 2, {.d0 = 0x12345678}, {.d0 = 0, .sr = 0x2704}},
    {"eor.b %d1,(%a0)", 1, 8, {.d1 = 0x5A, .m0 = 0x5A000000}, {.d1 = 0x5A, .m0 = 0, .sr = 0x2704}},
    {"eor.b %d1,(%a7)+", 1, 8, {.d1 = 0x80, .a7 = 0x3000, .m0 = 0x01000000},
     {.d1 = 0x80, .a7 = 0x3002, .m0 = 0x81000000, .sr = 0x2708}},
    {"eor.b %d1,-(%a0)", 1, 9, {.d1 = 0xFF, .a0 = 0x3004, .m0 = 0xF0}, {.d1 = 0xFF, .a0 = 0x3003, .m0 = 0x0F}},
    {"eor.w %d1,(0x102,%a1)", 2, 9, {.d1 = 0xFFFF, .m0 = 0xFFFF}, {.d1 = 0xFFFF, .m0 = 0, .sr = 0x2704}},
    {"eor.w %d1,(0x3005).l", 3, 8, {.d1 = 0x8001}, {.d1 = 0x8001, .m1 = 0x00800100, .sr = 0x2708}},
    {"eor.l %d1,(0,%a0,%d2.w)", 2, 11, {.d1 = 0x0F0F0F0F, .m1 = 0xFFFFFFFF},
     {.d1 = 0x0F0F0F0F, .m1 = 0xF0F0F0F0, .sr = 0x2708}},
    {"eor.l %d1,-(%a0)", 1, 9, {.d1 = 0x80000000, .a0 = 0x3004, .m0 = 0x80000001},
     {.d1 = 0x80000000, .a0 = 0x3000, .m0 = 1}},
    {"eori.b #0xff,%d0", 2, 2, {.d0 = 0x12345600}, {.d0 = 0x123456FF, .sr = 0x2708}},
    {"eori.b #0x80,(%a7)+", 2, 8, {.a7 = 0x3004, .m1 = 0x80000000}, {.a7 = 0x3006, .m1 = 0, .sr = 0x2704}},
    {"eori.w #0xffff,-(%a0)", 2, 9, {.a0 = 0x3004, .m0 = 0x12347FFF},
     {.a0 = 0x3002, .m0 = 0x12348000, .sr = 0x2708}},
    {"eori.w #0x1234,(0x100,%a1)", 3, 9, {.m0 = 0x12345678}, {.m0 = 0x5678, .sr = 0x2704}},
    {"eori.l #0x80000000,%d0", 3, 2, {.d0 = 0x80000000}, {.d0 = 0, .sr = 0x2704}},
    {"eori.l #0xffffffff,(0x3004).w", 4, 8, {.m1 = 0xFFFF}, {.m1 = 0xFFFF0000, .sr = 0x2708}},
    {"eori.b #0x11,%ccr", 2, 12, {.sr = 0x2701}, {.sr = 0x2710}},
    {"eori.w #0x0700,%sr", 2, 12, {.sr = 0x2700}, {.sr = 0x2000}},
};

// An instruction that appears twice, such as not.l %d0, is also twice in the program, because each
// row uses up one step. In the not.w (0x3003).l row the word is FF 00, split over both longs; its
// complement 00 FF leaves m0 zero and moves the ones to the top byte of m1, with N clear. The tas
// (%a7)+ row shows the flag order: 0x7F is stored back as 0xFF, yet N stays clear.
constexpr step_case not_tas_cases[] = {
    {"not.b %d0", 1, 2, {.d0 = 0x1234567F, .sr = 0x2717}, {.d0 = 0x12345680, .sr = 0x2718}},
    {"not.w %d0", 1, 2, {.d0 = 0x1234FFFF}, {.d0 = 0x12340000, .sr = 0x2704}},
    {"not.l %d0", 1, 2, {.d0 = 0xFFFFFFFF}, {.d0 = 0, .sr = 0x2704}},
    {"not.l %d0", 1, 2, {.d0 = 0x0000FFFF}, {.d0 = 0xFFFF0000, .sr = 0x2708}},
    {"not.b (%a0)", 1, 8, {.m0 = 0x7F000000}, {.m0 = 0x80000000, .sr = 0x2708}},
    {"not.b (%a7)+", 1, 8, {.a7 = 0x3000, .m0 = 0xFF000000}, {.a7 = 0x3002, .m0 = 0, .sr = 0x2704}},
    {"not.b -(%a7)", 1, 9, {.a7 = 0x3004, .m0 = 0x0F00}, {.a7 = 0x3002, .m0 = 0xF000, .sr = 0x2708}},
    {"not.w (%a0)+", 1, 8, {.m0 = 0x12340000}, {.a0 = 0x3002, .m0 = 0xEDCB0000, .sr = 0x2708}},
    {"not.w -(%a0)", 1, 9, {.a0 = 0x3004, .m0 = 0xFFFF}, {.a0 = 0x3002, .m0 = 0, .sr = 0x2704}},
    {"not.w (0x3003).l", 3, 8, {.m0 = 0xFF}, {.m0 = 0, .m1 = 0xFF000000}},
    {"not.l (0x104,%a1)", 2, 9, {.m1 = 0x0F0F0F0F}, {.m1 = 0xF0F0F0F0, .sr = 0x2708}},
    {"not.l (-2,%a0,%d2.w)", 2, 11, {.m0 = 0xFFFF, .m1 = 0xFFFF0000}, {.m0 = 0, .m1 = 0, .sr = 0x2704}},
    {"not.l (0x3000).w", 2, 8, {.m0 = 0x80000000}, {.m0 = 0x7FFFFFFF}},
    // TAS: flags from the byte before bit 7 is set
    {"tas %d0", 1, 4, {.d0 = 0x12345600, .sr = 0x271F}, {.d0 = 0x12345680, .sr = 0x2714}},
    {"tas %d0", 1, 4, {.d0 = 0x80}, {.d0 = 0x80, .sr = 0x2708}},
    {"tas (%a0)", 1, 16, {.m0 = 0}, {.m0 = 0x80000000, .sr = 0x2704}},
    {"tas (%a0)+", 1, 16, {.m0 = 0x80000000}, {.a0 = 0x3001, .m0 = 0x80000000, .sr = 0x2708}},
    {"tas (%a7)+", 1, 16, {.a7 = 0x3000, .m0 = 0x7F000000}, {.a7 = 0x3002, .m0 = 0xFF000000}},
    {"tas -(%a0)", 1, 17, {.a0 = 0x3004, .m0 = 0x01}, {.a0 = 0x3003, .m0 = 0x81}},
    {"tas -(%a7)", 1, 17, {.a7 = 0x3004, .m0 = 0xFF00}, {.a7 = 0x3002, .m0 = 0xFF00, .sr = 0x2708}},
    {"tas (0x101,%a1)", 2, 17, {.m0 = 0x00400000}, {.m0 = 0x00C00000}},
    {"tas (3,%a0,%d2.w)", 2, 19, {.m1 = 0}, {.m1 = 0x80, .sr = 0x2704}},
    {"tas (0x3006).w", 2, 16, {.m1 = 0}, {.m1 = 0x8000, .sr = 0x2704}},
    {"tas (0x3005).l", 3, 16, {.m1 = 0x00C30000}, {.m1 = 0x00C30000, .sr = 0x2708}},
};

// The last two rows read the program's own bytes at pcdata: 42 C3 from pcdata+1, and the byte at
// pcdata itself through the displacement -4 plus D2 = 4. Changing that data in logic_or changes
// the expected D0 values.
TEST(m68ec020_logic, or_ori_and_to_ccr_and_sr) { logic_cases::run_cases("logic_or", or_cases); }
// The last row leaves SR at 0x2000, and the closing STOP then runs in that state without another
// set_up. STOP is privileged, so the final row of a table must keep the S bit set.
TEST(m68ec020_logic, eor_eori_and_to_ccr_and_sr) { logic_cases::run_cases("logic_eor", eor_cases); }
// The table is passed as a span, so its length comes from the array; a row too few leaves the
// final step on an ordinary instruction and the stop check fails.
TEST(m68ec020_logic, not_and_tas) { logic_cases::run_cases("logic_not_tas", not_tas_cases); }

}  // namespace
