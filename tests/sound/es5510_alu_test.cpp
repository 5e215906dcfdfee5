// The ALU operations against hand-worked results and condition codes, the corner
// cases first: saturation of ADD and SUB, the unsigned forms, the 32-bit operand words
// (DIL arrives sign-extended), ABS as a one's complement and the saturating shifts.
#include <gtest/gtest.h>

#include "sound/es5510.h"
#include "sound/es5510_tables.h"

namespace {

TEST(Es5510Alu, OperationsAndConditionCodes) {
    // CCR bits: 0x80 negative, 0x40 carry, 0x20 overflow, 0x10 less-than, 0x08 zero.
    const struct {
        uint8_t op;
        uint32_t a, b;
        uint8_t cc_in;
        uint32_t result;  // low 24 bits
        uint8_t cc_out;
    } cases[] = {
        {es5510_add, 0x400000, 0x400000, 0x07, 0x7FFFFF, 0x27},   // overflow: top
        {es5510_add, 0xC00000, 0xC00000, 0x07, 0x800000, 0xD7},   // carry, no overflow
        {es5510_add, 0x800000, 0x800000, 0x07, 0x800000, 0xF7},   // overflow: bottom
        {es5510_add, 0x000001, 0xFFFFFF, 0x07, 0x000000, 0x4F},   // carry and zero
        {es5510_add, 0xFF800000, 0x000001, 0x07, 0x800001, 0xD7},  // sign-extended A: bit 24 carries
        {es5510_sub, 5, 7, 0x07, 0xFFFFFE, 0x97},
        {es5510_sub, 0x800000, 1, 0x07, 0x800000, 0xF7},          // overflow: bottom
        {es5510_sub, 7, 7, 0x07, 0x000000, 0x4F},
        {es5510_sub, 5, 0, 0xFF, 0x000005, 0x07},                 // 0's complement is 0: no carry
        {es5510_addu, 0x400000, 0x400000, 0x07, 0x800000, 0xA7},  // no saturation; less-than clear
        {es5510_subu, 0x800000, 1, 0x07, 0x7FFFFF, 0x77},
        {es5510_cmp, 5, 7, 0x07, 0x000005, 0x97},                 // A unchanged
        {es5510_and, 0xF0F0F0, 0x0F0F0F, 0xFF, 0x000000, 0x7F},
        {es5510_and, 0xFF000000, 0xFF000000, 0x08, 0x000000, 0x00},  // the 32-bit word is not 0
        {es5510_or, 0x800000, 0x000001, 0x00, 0x800001, 0x80},
        {es5510_xor, 0x123456, 0x123456, 0xF7, 0x000000, 0x7F},
        {es5510_abs, 0, 0xFFFFFF, 0x80, 0x000000, 0x40},           // one's complement
        {es5510_abs, 0, 0x123456, 0xC0, 0x123456, 0x00},
        {es5510_mov, 0x111111, 0x654321, 0xAB, 0x654321, 0xAB},
        {es5510_asl2, 0, 0x100000, 0xFF, 0x400000, 0xD7},
        {es5510_asl2, 0, 0x200000, 0x88, 0x7FFFFF, 0x20},          // saturates: positive
        {es5510_asl2, 0, 0x400000, 0x20, 0x000000, 0x08},          // bit 23 unchanged: no saturation
        {es5510_asl2, 0, 0xC00000, 0x00, 0x800000, 0xA0},          // saturates: negative
        {es5510_asl8, 0, 0x000080, 0x00, 0x008000, 0x00},
        {es5510_asl8, 0, 0x008000, 0x00, 0x7FFFFF, 0x20},
        {es5510_ls15, 0, 0x8000FF, 0x80, 0x7F8000, 0x40},
        {es5510_diff, 0, 0x000001, 0x00, 0x7FFFFE, 0x40},
        {es5510_diff, 0, 0x800000, 0x00, 0xFFFFFF, 0x90},
        {es5510_asr, 0, 0x800001, 0x00, 0xC00000, 0xC0},
        {es5510_asr, 0, 0x000002, 0xC0, 0x000001, 0x00},
        {es5510_end, 0x123456, 0x654321, 0x5A, 0x000000, 0x5A},
    };
    for (const auto& c : cases) {
        uint8_t cc = c.cc_in;
        const int32_t r = es5510_device::alu_op(c.op, int32_t(c.a), int32_t(c.b), cc);
        EXPECT_EQ(uint32_t(r) & 0xFFFFFF, c.result)
            << es5510_alu_ops[c.op].name << " " << std::hex << c.a << ", " << c.b;
        EXPECT_EQ(int(cc), int(c.cc_out)) << es5510_alu_ops[c.op].name << " " << std::hex << c.a << ", " << c.b;
    }
}

}  // namespace
