// The decode list (from the state list), the dispatch entries built from it once, and
// the 65,536-entry decode table each start copies from them.
#include "cpu/m68000/m68000.h"

const m68000_device::decode_entry m68000_device::decode_list[] = {
#define M68000_STATE(number, stem, value, mask) {value, mask, number},
#include "cpu/m68000/m68000_state_list.inc"
#undef M68000_STATE
    {0xA000, 0xF000, state_line_a},
    {0xF000, 0xF000, state_line_f},
    {0, 0, 0},
};

uint32_t m68000_device::dispatch_entries[65536];

namespace {
// Every opcode's state from the decode list, with its constant.
bool build_dispatch_entries() {
    std::vector<uint16_t> states(65536, state_illegal);
    for (const m68000_device::decode_entry* e = m68000_device::decode_list; e->mask != 0; e++) {
        // Every opcode whose bits under the mask equal the value; the first row in
        // list order that covers an opcode wins.
        uint16_t d = 0;
        do {
            const uint16_t op = uint16_t(d | e->value);
            if (states[op] == state_illegal) states[op] = e->state;
            d = uint16_t(((d | e->mask) + 1) & ~e->mask);
        } while (d != 0);
    }
    for (uint32_t op = 0; op < 65536; op++)
        m68000_device::dispatch_entries[op] =
            states[op] | uint32_t(m68000_device::opcode_constant_of(uint16_t(op))) << 16;
    return true;
}
}  // namespace

void m68000_device::build_decode_table() {
    static const bool built = build_dispatch_entries();
    (void)built;
    decode_table.resize(65536);
    for (uint32_t op = 0; op < 65536; op++) decode_table[op] = uint16_t(dispatch_entries[op]);
}

namespace {
const char* const special_stems[10] = {"reset_exception", "bus_error",   "address_error",
                                       "halted",          "interrupt",   "trace",
                                       "illegal",         "privilege_violation", "line_a", "line_f"};
const char* const instruction_stems[] = {
#define M68000_STATE(number, stem, value, mask) #stem,
#include "cpu/m68000/m68000_state_list.inc"
#undef M68000_STATE
};
static_assert(sizeof(instruction_stems) / sizeof(instruction_stems[0]) + 10 == m68000_device::state_count);
}  // namespace

const char* m68000_device::state_stem(uint32_t state) {
    if (state < 10) return special_stems[state];
    if (state < state_count) return instruction_stems[state - 10];
    return "?";
}
