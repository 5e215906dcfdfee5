// Every channel command (the miscellaneous command of bits 4-6 with every mix of the
// four enable bits) given from every single status bit set, from all clear and from
// all set: each status bit ends as the command's rule says, kept or changed, and so do
// the channel's interrupt bits, the receiver enable, a waiting holding byte and the
// mode-register pointer. The other channel keeps everything.
#include <cstdio>
#include <string>

#include "duart_rig.h"

using namespace duart_test;

namespace {

// What the test compares of one channel around a command.
struct channel_view {
    uint8_t sr;
    uint8_t receiver_enabled;
    uint8_t holding_waiting;
    uint8_t mr_pointer;
    uint8_t break_isr;  // the channel's break-change interrupt bit
};

// What one part of a command does, as the command rules list it.
struct command_effect {
    uint8_t sr_cleared = 0;
    uint8_t sr_set = 0;
    int receiver = -1;  // -1 kept, 0 disabled, 1 enabled
    bool drops_holding = false;
    bool mr_pointer_to_mr1 = false;
    bool clears_break_isr = false;
    bool only_while_txrdy_clear = false;  // with TxRDY set the part does nothing
};

constexpr uint8_t sr_all_errors = sr_overrun | sr_parity_error | sr_framing_error | sr_received_break;

// The miscellaneous command of bits 4-6. A break started or stopped outside loopback
// changes none of what is compared here (the break state itself is the test below).
const command_effect miscellaneous_effects[8] = {
    {},                                                                         // 0: none
    {.mr_pointer_to_mr1 = true},                                                // 1: MR pointer to MR1
    {.sr_cleared = sr_rxrdy | sr_all_errors, .receiver = 0},                    // 2: reset receiver, FFULL kept
    {.sr_cleared = sr_txrdy | sr_txemt, .drops_holding = true},                 // 3: reset transmitter
    {.sr_cleared = sr_all_errors},                                              // 4: reset error status
    {.clears_break_isr = true},                                                 // 5: reset break-change interrupt
    {},                                                                         // 6: start break
    {},                                                                         // 7: stop break
};

// The enable bits, bit 0 up.
const command_effect enable_effects[4] = {
    {.receiver = 1},                                                            // bit 0: receiver on
    {.sr_cleared = sr_rxrdy, .receiver = 0},                                    // bit 1: receiver off
    {.sr_set = sr_txrdy | sr_txemt, .drops_holding = true, .only_while_txrdy_clear = true},  // bit 2: transmitter on
    {.sr_cleared = sr_txrdy | sr_txemt, .drops_holding = true},                 // bit 3: transmitter off
};

channel_view applied(const command_effect& e, channel_view v) {
    if (e.only_while_txrdy_clear && (v.sr & sr_txrdy)) return v;
    v.sr = uint8_t((v.sr & ~e.sr_cleared) | e.sr_set);
    if (e.receiver >= 0) v.receiver_enabled = uint8_t(e.receiver);
    if (e.drops_holding) v.holding_waiting = 0;
    if (e.mr_pointer_to_mr1) v.mr_pointer = 0;
    if (e.clears_break_isr) v.break_isr = 0;
    return v;
}

// A command acts as its miscellaneous command, then each enable bit it holds from
// bit 0 up, each on what the one before left.
channel_view expected_after(uint8_t command, channel_view v) {
    v = applied(miscellaneous_effects[(command >> 4) & 7], v);
    for (int bit = 0; bit < 4; bit++)
        if (command & (1 << bit)) v = applied(enable_effects[bit], v);
    return v;
}

std::string hex(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof(s), "0x%02X", v);
    return s;
}

class DuartCommand : public DuartRig {
protected:
    // Puts channel `ch` into the view's state (status bits as the program could see
    // them at that moment), its interrupt bits following its status.
    void set_view(int ch, const channel_view& v) {
        duart_channel& c = channel(ch);
        c.sr = v.sr;
        c.receiver_enabled = v.receiver_enabled;
        c.holding_waiting = v.holding_waiting;
        c.mr_pointer = v.mr_pointer;
        c.update_status();
        if (v.break_isr) m->duart.set_isr(c.channel_number ? isr_break_b : isr_break_a);
        else m->duart.clear_isr(c.channel_number ? isr_break_b : isr_break_a);
    }
    channel_view view(int ch) {
        const duart_channel& c = channel(ch);
        const uint8_t brk = ch ? isr_break_b : isr_break_a;
        return {read(channel_reg(ch, reg_sr_csr)), c.receiver_enabled, c.holding_waiting, c.mr_pointer,
                uint8_t((m->duart.isr & brk) ? 1 : 0)};
    }
};

TEST_F(DuartCommand, EveryCommandAgainstEveryStatusBit) {
    std::vector<uint8_t> starts = {0x00, 0xFF};
    for (int bit = 0; bit < 8; bit++) starts.push_back(uint8_t(1 << bit));
    // Without TxRDY, TxEMT alone and with the errors: enabling the transmitter sets
    // both; with TxRDY but not TxEMT, enabling it again keeps TxEMT clear.
    starts.push_back(sr_txemt | sr_error_bits);
    starts.push_back(sr_txrdy | sr_ffull | sr_overrun);
    for (int ch = 0; ch < 2; ch++) {
        const int other = 1 - ch;
        for (unsigned command = 0; command < 0x80; command++) {
            for (uint8_t s : starts) {
                for (uint8_t others = 0; others < 2; others++) {
                    const channel_view before{s, others, others, uint8_t(1 - others), others};
                    set_view(ch, before);
                    const channel_view other_before{uint8_t(~s), uint8_t(1 - others), uint8_t(1 - others), others,
                                                    uint8_t(1 - others)};
                    set_view(other, other_before);
                    // A break start would be stopped by nothing: give each case a channel
                    // that sends no break.
                    channel(ch).break_state = 0;
                    write(channel_reg(ch, reg_cr), uint8_t(command));
                    const channel_view want = expected_after(uint8_t(command), before);
                    const channel_view got = view(ch);
                    const std::string what = "channel " + std::string(ch ? "B" : "A") + " command " + hex(command) +
                                             " from status " + hex(s) + (others ? ", receiver on" : ", receiver off");
                    EXPECT_EQ(hex(got.sr), hex(want.sr)) << what;
                    EXPECT_EQ(got.receiver_enabled, want.receiver_enabled) << what << ": receiver enable";
                    EXPECT_EQ(got.holding_waiting, want.holding_waiting) << what << ": holding byte";
                    EXPECT_EQ(got.mr_pointer, want.mr_pointer) << what << ": mode-register pointer";
                    EXPECT_EQ(got.break_isr, want.break_isr) << what << ": break-change interrupt bit";
                    // The channel's transmit and receive interrupt bits follow its status.
                    const uint8_t tx = ch ? isr_txrdy_b : isr_txrdy_a, rx = ch ? isr_rxrdy_b : isr_rxrdy_a;
                    EXPECT_EQ(bool(m->duart.isr & tx), bool(want.sr & sr_txrdy)) << what << ": TxRDY interrupt bit";
                    EXPECT_EQ(bool(m->duart.isr & rx), bool(want.sr & sr_rxrdy)) << what << ": RxRDY interrupt bit";
                    // The other channel is not touched.
                    const channel_view o = view(other);
                    EXPECT_EQ(hex(o.sr), hex(other_before.sr)) << what << ": the other channel's status";
                    EXPECT_EQ(o.receiver_enabled, other_before.receiver_enabled) << what << ": the other receiver";
                    EXPECT_EQ(o.holding_waiting, other_before.holding_waiting) << what << ": the other holding byte";
                    EXPECT_EQ(o.mr_pointer, other_before.mr_pointer) << what << ": the other pointer";
                    EXPECT_EQ(o.break_isr, other_before.break_isr) << what << ": the other break bit";
                    if (::testing::Test::HasFailure()) return;  // one clear report, not thousands
                }
            }
        }
    }
}

// The FIFO and the break state under the commands that keep or change them: reset
// receiver empties the FIFO and leaves FFULL as it was; every other command leaves the
// held characters; start and stop break change the break state only from the other one.
TEST_F(DuartCommand, FifoAndBreakStateUnderEachCommand) {
    struct row {
        uint8_t command;
        bool fifo_emptied;
        int break_from_off;  // break state after the command from no break
        int break_from_on;   // and from a break being sent
    };
    const row rows[] = {
        {0x00, false, 0, 1}, {0x10, false, 0, 1}, {0x20, true, 0, 1},  {0x30, false, 0, 1},
        {0x40, false, 0, 1}, {0x50, false, 0, 1}, {0x60, false, 1, 1}, {0x70, false, 0, 0},
        {0x01, false, 0, 1}, {0x02, false, 0, 1}, {0x04, false, 0, 1},  {0x08, false, 0, 1},
    };
    for (const row& r : rows) {
        for (int was_break = 0; was_break < 2; was_break++) {
            duart_channel& c = channel(0);
            write(reg_cr, 0x20);  // empty FIFO, then three characters held
            for (uint8_t d : {0x11, 0x22, 0x33}) c.fifo_push(d, 0);
            ASSERT_EQ(c.fifo_count, 3);
            ASSERT_TRUE(c.sr & sr_ffull);
            c.break_state = uint8_t(was_break);
            write(reg_cr, r.command);
            const std::string what = "command " + hex(r.command) + (was_break ? " during a break" : "");
            EXPECT_EQ(c.fifo_count, r.fifo_emptied ? 0 : 3) << what;
            EXPECT_TRUE(c.sr & sr_ffull) << what << ": FFULL is kept by every command";
            if (!r.fifo_emptied) {
                EXPECT_EQ(read(reg_data), 0x11) << what << ": the FIFO's head";
            }
            EXPECT_EQ(c.break_state, was_break ? r.break_from_on : r.break_from_off) << what;
        }
    }
}

// Start and stop break in local loopback, from each break state and each mode: only a
// change of the break state raises the break-change bit, and only a start pushes a
// received break; a second start or a stop without a break does neither. Outside
// loopback neither command reaches the interrupt bits or the FIFO.
TEST_F(DuartCommand, BreakCommandsOnlyActOnAChangeOfTheBreakState) {
    struct row {
        uint8_t command;
        bool was_break;
        bool loopback;
        bool break_after;
        bool isr_raised;
        int pushed;  // received breaks pushed into the own FIFO
    };
    const row rows[] = {
        {0x60, false, true, true, true, 1},    {0x60, true, true, true, false, 0},
        {0x70, true, true, false, true, 0},    {0x70, false, true, false, false, 0},
        {0x60, false, false, true, false, 0},  {0x60, true, false, true, false, 0},
        {0x70, true, false, false, false, 0},  {0x70, false, false, false, false, 0},
    };
    for (int ch = 0; ch < 2; ch++) {
        const uint8_t brk = ch ? isr_break_b : isr_break_a;
        for (const row& r : rows) {
            setup_channel(ch, 0x13, r.loopback ? 0x80 : 0x00, 0xBB);
            write(channel_reg(ch, reg_cr), 0x20 | 0x01);  // FIFO empty, receiver on
            write(channel_reg(ch, reg_cr), 0x50);         // break-change bit clear
            channel(ch).break_state = uint8_t(r.was_break);
            write(channel_reg(ch, reg_cr), r.command);
            const std::string what = std::string(ch ? "B" : "A") + " command " + hex(r.command) +
                                     (r.was_break ? " during a break" : " without a break") +
                                     (r.loopback ? " in loopback" : "");
            EXPECT_EQ(bool(channel(ch).break_state), r.break_after) << what;
            EXPECT_EQ(bool(m->duart.isr & brk), r.isr_raised) << what;
            EXPECT_EQ(channel(ch).fifo_count, r.pushed) << what;
            const uint8_t sr = read(channel_reg(ch, reg_sr_csr));
            EXPECT_EQ(sr & (sr_rxrdy | sr_received_break), r.pushed ? sr_rxrdy | sr_received_break : 0) << what;
            channel(ch).break_state = 0;
        }
    }
}

}  // namespace
