// The signal processor's host interface as the sound CPU reaches it through the
// board's sound map: instruction and register loads read back, the special
// registers, the host's delay-memory access and the control registers.
#include "tests/sound/es5510_rig.h"

using namespace es5510_rig;

namespace {

class Es5510Host : public ::testing::Test {
protected:
    std::unique_ptr<w5_machine> m = started_board();
    w5_machine& b = *m;
};

TEST_F(Es5510Host, InstructionsReadBackThroughTheLatch) {
    const uint64_t words[] = {0x000000000000, 0xFFFFFFFFFFFF, 0x123456789ABC, 0x800000000001, encode(end_ins())};
    const uint8_t at[] = {0, 159, 77, 1, 158};
    for (size_t i = 0; i < 5; i++) load_instruction(b, at[i], words[i]);
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(read_instruction(b, at[i]), words[i]) << int(at[i]);
        EXPECT_EQ(b.es5510.instructions[at[i]], words[i]);
    }
    // Indexes above 159 store nothing and read nothing: the latch keeps the last word.
    load_instruction(b, 160, 0xAAAAAAAAAAAA);
    load_instruction(b, 255, 0xAAAAAAAAAAAA);
    EXPECT_EQ(read_instruction(b, 77), words[2]);
    EXPECT_EQ(read_instruction(b, 200), words[2]);
    for (size_t i = 0; i < es5510_device::instruction_count; i++)
        EXPECT_NE(b.es5510.instructions[i], 0xAAAAAAAAAAAAu) << i;
    // Register 224 stores both the instruction and the register.
    for (uint32_t r = 3; r <= 8; r++) host_write(b, r, uint8_t(0x10 + r));
    host_write(b, 0, 0x01);
    host_write(b, 1, 0x02);
    host_write(b, 2, 0x03);
    host_write(b, 224, 42);
    EXPECT_EQ(read_instruction(b, 42), 0x131415161718u);
    EXPECT_EQ(read_register(b, 42), 0x010203u);
}

TEST_F(Es5510Host, GeneralRegistersReadBackWithTwentyFourBits) {
    for (uint32_t r = 0; r < 192; r++) load_register(b, uint8_t(r), (r * 0x010305u + 0x00A000u) & 0xFFFFFF);
    for (uint32_t r = 0; r < 192; r++) EXPECT_EQ(read_register(b, uint8_t(r)), (r * 0x010305u + 0x00A000u) & 0xFFFFFF);
    // A register read sets the whole 32-bit latch; a register write cuts it to 24 bits.
    load_register(b, ccr, 0x80);
    host_write(b, 128, ccr);
    EXPECT_EQ(b.es5510.host_register_latch, 0xFFFFFF80u);  // CCR reads sign-extended
    host_write(b, 160, 5);
    EXPECT_EQ(b.es5510.gpr(5), 0xFFFF80u);
    // Register 128 with a general register beyond 159 loads only the register latch.
    load_instruction(b, 3, 0x0102030405);
    read_instruction(b, 3);
    host_write(b, 128, 170);
    EXPECT_EQ(b.es5510.host_instruction_latch, 0x0102030405u);
    EXPECT_EQ(b.es5510.host_register_latch, b.es5510.gpr(170));
}

TEST_F(Es5510Host, SpecialRegisters) {
    struct {
        uint8_t number;
        uint32_t write, read;  // the value read is the latch's low 24 bits
    } cases[] = {
        // 192-233 ignore writes, and a read of them leaves the latch as it was.
        {192, 0x123456, 0x123456},  {233, 0x654321, 0x654321},  {255, 0x123456, 0},
        {ring_length, 0xABCDEF, 0xABCDEF}, {246, 0x000123, 0x000123}, {247, 0xFEDCBA, 0xFEDCBA},
        {delay_base, 0x00FFFF, 0x00FFFF},  {249, 0x777777, 0x777777}, {ccr, 0x1234F8, 0xFFFFF8},
        {cmr, 0x000074, 0x000074},         {252, 0, 0xFFFFFF},        {253, 0, 0x800000},
        {254, 0x123456, 0x7FFFFF},         {235, 0x12AB34, 0x12AB00}, {240, 0xFF8000, 0xFF8000},
    };
    for (const auto& c : cases) {
        load_register(b, c.number, c.write);
        EXPECT_EQ(read_register(b, c.number), c.read) << int(c.number);
    }
    EXPECT_EQ(b.es5510.serial_out(0), 0x12AB);  // special 235 is slot 0
    EXPECT_EQ(b.es5510.serial_out(7), -128);    // special 240 is slot 7
    // Memory size: the one bits counted from bit 0.
    struct {
        uint32_t value;
        uint32_t n, low, high;
    } sizes[] = {{0, 0, 0, 0xFFFFFF}, {0x00000F, 4, 0xF, 0xFFFFF0}, {0x0000FD, 1, 1, 0xFFFFFE},
                 {0xFFFFFF, 24, 0xFFFFFF, 0}, {0x7FFFFF, 23, 0x7FFFFF, 0x800000}};
    for (const auto& s : sizes) {
        load_register(b, memory_size, s.value);
        EXPECT_EQ(b.es5510.memory_shift, s.n) << s.value;
        EXPECT_EQ(b.es5510.memory_low_mask, s.low) << s.value;
        EXPECT_EQ(b.es5510.memory_high_mask, s.high) << s.value;
        EXPECT_EQ(b.es5510.memory_step, int32_t(1u << s.n)) << s.value;
    }
}

TEST_F(Es5510Host, AccumulatorHalvesAndTheOverflowFlag) {
    load_register(b, mac_high, 0x812345);  // negative: re-sign-extended from bit 47
    load_register(b, mac_low, 0x6789AB);
    EXPECT_EQ(b.es5510.mac_accumulator, int64_t(0xFFFF8123456789AB));
    EXPECT_EQ(read_register(b, mac_high), 0x812345u);
    EXPECT_EQ(read_register(b, mac_low), 0x6789ABu);
    b.es5510.mac_overflow = 1;
    EXPECT_EQ(read_register(b, mac_high), 0x800000u);
    EXPECT_EQ(read_register(b, mac_low), 0u);
    load_register(b, mac_low, 0x000001);  // the low half leaves the flag alone
    EXPECT_EQ(b.es5510.mac_overflow, 1);
    load_register(b, mac_high, 0x012345);  // the high half clears it
    EXPECT_EQ(b.es5510.mac_overflow, 0);
    EXPECT_EQ(b.es5510.mac_accumulator, int64_t(0x012345000001));
}

TEST_F(Es5510Host, DelayMemoryThroughTheHostLatches) {
    const struct {
        uint32_t word;
        int16_t sample;
    } cases[] = {{0, 1}, {0xFFFFF, -2}, {0x12345, 0x7FFF}, {0x54321, -32768}};
    for (const auto& c : cases) dram_write(b, c.word, c.sample);
    for (const auto& c : cases) {
        EXPECT_EQ(b.es5510.delay_memory[c.word], c.sample);
        EXPECT_EQ(dram_read(b, c.word), c.sample);
    }
    // The DIL latch holds the sample << 8, sign-extended; the address keeps 20 bits.
    EXPECT_EQ(dram_read(b, 0xF54321), -32768);
    EXPECT_EQ(b.es5510.host_dil, 0xFF800000u);
    EXPECT_EQ(host_read(b, 15), 0xF5);
    EXPECT_EQ(host_read(b, 16), 0x43);
    EXPECT_EQ(host_read(b, 17), 0x21);
    // Registers 16 and 17 move the address without an access.
    host_write(b, 20, 0x00);
    host_write(b, 17, 0x00);
    EXPECT_EQ(b.es5510.delay_memory[0x54300], 0);
    // Fixed and unlisted registers.
    EXPECT_EQ(host_read(b, 14), 0xFF);
    EXPECT_EQ(host_read(b, 22), 0x27);
    for (uint32_t r : {11u, 18u, 19u, 20u, 31u, 100u, 128u, 160u, 192u, 224u, 255u}) EXPECT_EQ(host_read(b, r), 0) << r;
}

TEST_F(Es5510Host, OnlyTheLowLaneReachesTheProcessor) {
    b.sound_write(host_base + 2 * 2, 0x5A, 0xFF00);
    EXPECT_EQ(b.es5510.host_register_latch, 0u);
    b.sound_write(host_base + 2 * 2, 0xA55A, 0xFFFF);
    EXPECT_EQ(b.es5510.host_register_latch, 0x5Au);
    EXPECT_EQ(b.sound_read(host_base + 2 * 14, 0xFF00), 0);
    EXPECT_EQ(b.sound_read(host_base + 2 * 14, 0xFFFF), 0xFF);
    // The last register: 0x2601FE is register 255.
    b.sound_write(host_base + 0x1FE, 1, low_lane);
    EXPECT_EQ(b.sound_read(host_base + 0x1FE, low_lane), 0);
}

TEST_F(Es5510Host, ClearingTheDelayMemoryWaitsForTheEndOfAPass) {
    dram_write(b, 5, 1234);
    // After a reset a pass counts as under way until the first one has run.
    EXPECT_EQ(b.es5510.pass_state, 0);
    host_write(b, 18, 0x02);
    EXPECT_EQ(b.es5510.delay_memory[5], 1234);
    EXPECT_EQ(b.es5510.host_control & 2, 0);
    load_program(b, {end_ins()});
    b.es5510.run_sample();
    EXPECT_EQ(b.es5510.pass_state, 1);
    host_write(b, 18, 0x01);
    EXPECT_EQ(b.es5510.delay_memory[5], 1234);
    EXPECT_EQ(b.es5510.host_control, 1);
    host_write(b, 18, 0x02);
    EXPECT_EQ(b.es5510.delay_memory[5], 0);
    EXPECT_EQ(b.es5510.host_control, 0);
}

TEST_F(Es5510Host, ResetClearsProgramRegistersAndMemory) {
    load_program(b, {ins{.op = es5510_add, .a = 1, .b = 2}, end_ins()});
    load_register(b, 7, 0x123456);
    load_register(b, ring_length, 99);
    dram_write(b, 9, -9);
    b.es5510.run_sample();
    b.reset();
    EXPECT_EQ(read_instruction(b, 0), 0u);
    EXPECT_EQ(read_register(b, 7), 0u);
    EXPECT_EQ(dram_read(b, 9), 0);
    EXPECT_EQ(b.es5510.pc, 0);
    EXPECT_EQ(b.es5510.pass_state, 0);
    EXPECT_EQ(b.es5510.host_control & 4, 4);
    EXPECT_EQ(b.es5510.ring_length(), 99);  // special registers keep their values
}

}  // namespace
