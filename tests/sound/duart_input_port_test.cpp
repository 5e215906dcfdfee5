// The input port change register (IPCR: pin levels in bits 0-3, change flags in bits
// 4-7) and the input-change interrupt (ISR bit 7). Nothing on the board drives the
// input pins, so the register holds anything but zero only after a machine state is
// loaded: every case here starts from such a state. A read gives the register and
// then clears the change flags alone, keeping the levels, and clears ISR bit 7; an
// ACR write raises ISR bit 7 from the change flags that its low nibble enables,
// never from the levels.
#include <string>
#include <vector>

#include "duart_rig.h"
#include "tests/board/machine_state_layout.h"

using namespace duart_test;

namespace {

constexpr uint32_t reg_cr_a = channel_reg(0, reg_cr);

// The IPCR's offset in the DUART's block: ACR, IMR, ISR, OPCR, OPR, the 16-bit preset.
constexpr size_t block_ipcr = 7;

class DuartInputPort : public DuartRig {
protected:
    // Saves the machine, puts `ipcr` into the DUART block of the blob and loads it back.
    void load_with_ipcr(uint8_t ipcr) {
        std::vector<uint8_t> blob;
        m->save_state(blob);
        blob[board_test::layout_of(blob).duart + block_ipcr] = ipcr;
        char err[200] = {};
        ASSERT_TRUE(m->load_state(blob.data(), blob.size(), err, sizeof err)) << err;
    }
    bool input_change() { return (read(reg_isr_imr) & isr_input_change) != 0; }
    // The interrupt as the sound CPU sees it: the DUART's output and, once the line
    // event has been applied, level 6.
    void expect_interrupt(bool raised, const std::string& when) {
        EXPECT_EQ(m->duart.irq_output, raised ? 1 : 0) << when;
        run_for(1);
        EXPECT_EQ(m->audiocpu_exec.lines[6].state, raised ? mv::line_assert : mv::line_clear) << when;
    }
};

TEST_F(DuartInputPort, ReadGivesTheRegisterThenKeepsOnlyThePinLevels) {
    for (uint8_t ipcr : {0x00, 0x01, 0x08, 0x0F, 0x10, 0x80, 0xF0, 0xA5, 0x5A, 0xFF}) {
        SCOPED_TRACE("IPCR " + std::to_string(ipcr));
        SetUp();
        load_with_ipcr(ipcr);
        EXPECT_EQ(read(reg_ipcr_acr), ipcr) << "the first read";
        EXPECT_EQ(read(reg_ipcr_acr), ipcr & 0x0F) << "the second read";
        EXPECT_EQ(read(reg_ipcr_acr), ipcr & 0x0F) << "the third read";
        EXPECT_FALSE(input_change()) << "a read raises nothing";
    }
}

struct acr_case {
    uint8_t ipcr, acr;
    bool raises;
};

void PrintTo(const acr_case& c, std::ostream* os) {
    *os << "IPCR " << int(c.ipcr) << ", ACR " << int(c.acr) << (c.raises ? ": raises" : ": raises nothing");
}

class DuartAcrWrite : public DuartInputPort, public ::testing::WithParamInterface<acr_case> {};

// With the input change unmasked, an ACR write after the load raises exactly when a
// change flag has its enable; the IPCR keeps its value until the program reads it;
// the read drops the interrupt, and the same ACR written again over the pin levels
// that remain raises nothing.
TEST_P(DuartAcrWrite, RaisesFromEnabledChangeFlagsOnly) {
    const acr_case& c = GetParam();
    write(reg_isr_imr, isr_input_change);
    load_with_ipcr(c.ipcr);
    ASSERT_FALSE(input_change()) << "the load itself raises nothing";
    expect_interrupt(false, "after the load");

    write(reg_ipcr_acr, c.acr);
    EXPECT_EQ(input_change(), c.raises);
    expect_interrupt(c.raises, "after the ACR write");

    EXPECT_EQ(read(reg_ipcr_acr), c.ipcr) << "the ACR write leaves the IPCR";
    EXPECT_FALSE(input_change()) << "after the read";
    expect_interrupt(false, "after the read");

    write(reg_ipcr_acr, c.acr);
    EXPECT_FALSE(input_change()) << "the pin levels alone raise nothing";
    expect_interrupt(false, "after the second ACR write");
    EXPECT_EQ(read(reg_ipcr_acr), c.ipcr & 0x0F);
}

INSTANTIATE_TEST_SUITE_P(
    ChangeFlagsAndEnables, DuartAcrWrite,
    ::testing::Values(
        // Pin levels with no change flag, under every enable: never.
        acr_case{0x0F, 0x0F, false}, acr_case{0x0F, 0xFF, false}, acr_case{0x01, 0x01, false},
        acr_case{0x08, 0x08, false},
        // Each change flag under its own enable, and under every other one.
        acr_case{0x10, 0x01, true}, acr_case{0x20, 0x02, true}, acr_case{0x40, 0x04, true},
        acr_case{0x80, 0x08, true}, acr_case{0x10, 0x0E, false}, acr_case{0x20, 0x0D, false},
        acr_case{0x40, 0x0B, false}, acr_case{0x80, 0x07, false},
        // Change flags with no enable; ACR bits 4-7 are no enables.
        acr_case{0xF0, 0x00, false}, acr_case{0xF0, 0xF0, false}, acr_case{0xFF, 0x70, false},
        // Levels high where the enables are, the one change flag elsewhere.
        acr_case{0x4B, 0x0B, false}, acr_case{0x4B, 0x04, true}, acr_case{0x2D, 0x0F, true},
        acr_case{0xFF, 0x08, true}, acr_case{0xA5, 0x05, false}, acr_case{0xA5, 0x0A, true}));

// Only the IPCR read clears the input-change bit: a later ACR write that enables
// nothing leaves it set. The read clears that bit alone and re-evaluates the output,
// which stays up while another unmasked source is pending.
TEST_F(DuartInputPort, OnlyTheReadClearsTheInputChangeAndOnlyThatBit) {
    write(reg_cr_a, 0x04);  // transmitter A on: TxRDY A
    write(reg_isr_imr, isr_input_change);
    load_with_ipcr(0x31);
    write(reg_ipcr_acr, 0x02);
    ASSERT_EQ(read(reg_isr_imr), isr_input_change | isr_txrdy_a);
    write(reg_ipcr_acr, 0x00);
    EXPECT_TRUE(input_change()) << "an ACR write that enables nothing";
    expect_interrupt(true, "after the ACR write that enables nothing");

    write(reg_isr_imr, isr_input_change | isr_txrdy_a);
    EXPECT_EQ(read(reg_ipcr_acr), 0x31);
    EXPECT_EQ(read(reg_isr_imr), isr_txrdy_a) << "the read clears the input-change bit alone";
    expect_interrupt(true, "TxRDY A is still pending and unmasked");
    write(reg_isr_imr, isr_input_change);
    expect_interrupt(false, "TxRDY A masked");
}

}  // namespace
