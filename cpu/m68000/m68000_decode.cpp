// The decode list (from the state list) and the 65,536-entry decode table built
// from it at every start.
#include "cpu/m68000/m68000.h"

const m68000_device::decode_entry m68000_device::decode_list[] = {
#define M68000_STATE(number, stem, value, mask) {value, mask, number},
#include "cpu/m68000/m68000_state_list.inc"
#undef M68000_STATE
    {0xA000, 0xF000, state_line_a},
    {0xF000, 0xF000, state_line_f},
    {0, 0, 0},
};

namespace {
constexpr m68000_device::opcode_constant_table make_constant_table() {
    m68000_device::opcode_constant_table t{};
    for (uint32_t op = 0; op < 65536; op++) t.values[op] = m68000_device::opcode_constant_of(uint16_t(op));
    return t;
}
}  // namespace

// Every opcode's constant, computed by the compiler.
const m68000_device::opcode_constant_table m68000_device::opcode_constants = make_constant_table();

void m68000_device::build_decode_table() {
    // Entries added by the resize decode to the illegal instruction; on a second
    // start the entries hold the first build's result, which the walk reproduces.
    decode_table.resize(65536, state_illegal);
    for (const decode_entry* e = decode_list; e->mask != 0; e++) {
        // Every opcode whose bits under the mask equal the value; the first row in
        // list order that covers an opcode wins.
        uint16_t d = 0;
        do {
            const uint16_t op = uint16_t(d | e->value);
            if (decode_table[op] == state_illegal) decode_table[op] = e->state;
            d = uint16_t(((d | e->mask) + 1) & ~e->mask);
        } while (d != 0);
    }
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
