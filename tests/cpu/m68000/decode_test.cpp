// The decode table built from the state list, and the handler tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "cpu/m68000/m68000.h"

namespace {

// Tests that only read the table share one static device. The initialiser of `once` runs start()
// on the first call, and the const reference keeps a test from changing what the next one sees.
const m68000_device& started() {
    static m68000_device d;
    static bool once = [] {
        d.start();
        return true;
    }();
    (void)once;
    return d;
}

}  // namespace

TEST(Decode, OpcodesFallToStatesInTheGivenNumbers) {
    const m68000_device& d = started();
    ASSERT_EQ(d.decode_table.size(), 65536u);
    std::map<uint16_t, int> count;
    for (uint16_t s : d.decode_table) count[s]++;
    // The three fallback states take 11529 + 4096 + 4096 = 19721 opcodes, which leaves 45815 of
    // the 65536 for the states from 10 up.
    EXPECT_EQ(count[state_illegal], 11529);
    EXPECT_EQ(count[state_line_a], 4096);
    EXPECT_EQ(count[state_line_f], 4096);
    // Every instruction state is reached, and no special state but 6, 8 and 9.
    for (uint32_t s = 10; s < m68000_device::state_count; s++) EXPECT_GT(count[uint16_t(s)], 0) << s;
    for (uint16_t s : {0, 1, 2, 3, 4, 5, 7}) EXPECT_EQ(count[s], 0) << s;
}

// Rows may overlap, so their order decides. A zero displacement byte means that a word
// displacement follows, so 0x6000 must go to the word branch, while 0x6001 and 0x60FF stay with
// the byte form.
TEST(Decode, FirstRowInListOrderWins) {
    const m68000_device& d = started();
    const struct {
        uint16_t opcode;
        uint16_t state;
    } cases[] = {
        {0x6000, state_bra_w}, {0x6001, state_bra_b}, {0x60FF, state_bra_b}, {0x6700, state_beq_w},
        {0x6701, state_beq_b}, {0x4AFC, state_illegal}, {0x4E74, state_illegal}, {0x4E7B, state_illegal},
        {0xA123, state_line_a}, {0xF800, state_line_f}, {0x4E71, state_nop}, {0x4E43, state_trap},
        {0x4E73, state_rte}, {0x4E76, state_trapv}, {0x0000, state_ori_b_imm_dn},
    };
    for (const auto& c : cases) EXPECT_EQ(d.decode_table[c.opcode], c.state) << std::hex << c.opcode;
}

TEST(Decode, ListIsOneRowPerStateInAscendingOrder) {
    uint32_t n = 0;
    uint16_t previous_value = 0;
    for (const m68000_device::decode_entry* e = m68000_device::decode_list; e->mask != 0; e++, n++) {
        // Row n carries state 10 + n, so row 1524 is state 1534. The last two rows, line A and
        // line F, are exempt because their states lie below 10. Equal neighbouring values are
        // allowed, but a value bit outside the mask is not, as no masked opcode could equal it.
        if (n < 1525) {
            EXPECT_EQ(e->state, 10 + n);
            EXPECT_GE(e->value, previous_value);
            EXPECT_EQ(e->value & ~e->mask, 0) << e->state;
            previous_value = e->value;
        }
    }
    EXPECT_EQ(n, 1527u);  // and the terminator after line A and line F
}

TEST(Decode, SecondStartBuildsTheSameTable) {
    m68000_device a, b;
    a.start();
    b.start();
    b.decode_table[0x1234] = 6;  // a stale entry from a first build would be kept
    b.start();
    EXPECT_EQ(b.decode_table[0x1234], a.decode_table[0x1234]);
    // This restart has no altered entry; the whole table must equal that of a device started once.
    a.start();
    m68000_device c;
    c.start();
    EXPECT_EQ(a.decode_table, c.decode_table);
}

TEST(Decode, StatesWithoutTheirOwnHandlersRunTheIllegalSequence) {
    const m68000_device::handler* full = m68000_device::full_handler_table();
    const m68000_device::handler* partial = m68000_device::partial_handler_table();
    const uint8_t* labels = m68000_device::highest_label_table();
    uint32_t built = 0;
    for (uint32_t s = 0; s < m68000_device::state_count; s++) {
        if (m68000_device::state_built(s)) {
            built++;
            // The illegal state is left out because comparing its handler with itself would always
            // fail.
            if (s != state_illegal) {
                EXPECT_FALSE(full[s] == full[state_illegal]) << m68000_device::state_stem(s);
            }
        } else {
            EXPECT_TRUE(full[s] == full[state_illegal] && partial[s] == partial[state_illegal] && labels[s] == 14)
                << m68000_device::state_stem(s);
        }
    }
    EXPECT_EQ(built, m68000_device::built_state_count());
    for (uint32_t s = 0; s < 10; s++) EXPECT_TRUE(m68000_device::state_built(s)) << s;
    // The count is printed for information; no check demands that every state is built.
    std::printf("sound CPU states built: %u of %u\n", built, m68000_device::state_count);
}
