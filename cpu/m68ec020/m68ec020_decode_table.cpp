// Builds the process-wide dispatch: every family's descriptor rows, sorted by
// specificity, walked into the 65,536-entry handler-index and cycle columns.
#include "cpu/m68ec020/m68ec020_rows.h"

#include <algorithm>
#include <bit>

// Expands the families' match and mask rows into flat tables, so that an opcode indexes its
// handler number and base cycles directly. Rows are gathered in one vector, sorted from general to
// specific and written in that order, so a later row replaces an earlier one. A handler number is
// a position in the sorted rows, which is why rows and handlers must keep the same order.
#define M68EC020_FAMILY(name) void m68ec020_rows_##name(m68ec020_row_sink& rows);
#include "m68ec020_family_list.inc"
#undef M68EC020_FAMILY

m68ec020_cpu::u16 m68ec020_cpu::handler_index_tables[65536];
m68ec020_cpu::u8 m68ec020_cpu::insn_cycle_tables[65536];
const m68ec020_cpu::opcode_handler* m68ec020_cpu::opcode_handlers = nullptr;
bool m68ec020_cpu::tables_built = false;

namespace {

struct descriptor_list {
    std::vector<m68ec020_row> rows;
    std::vector<m68ec020_cpu::opcode_handler> handlers;
    std::vector<m68ec020_family_info> families;
};

descriptor_list& list() {
    static descriptor_list l;  // lives until the process ends
    return l;
}

void add_family(const char* name, void (*contribute)(m68ec020_row_sink&), std::vector<m68ec020_row>& rows) {
    const std::size_t before = rows.size();
    m68ec020_row_sink sink(rows);
    contribute(sink);
    list().families.push_back({name, rows.size() - before});
}

// The core's own row: ILLEGAL, also the default of every unassigned opcode.
void core_rows(m68ec020_row_sink& rows) {
    rows.set_group(m68ec020_group::traps);
    rows.add(0x4AFC, 0xFFFF, 4, &m68ec020_cpu::op_illegal, "op_illegal");
}

}  // namespace

void m68ec020_cpu::build_opcode_tables() {
    descriptor_list& l = list();
    std::vector<m68ec020_row> rows;
    add_family("core", core_rows, rows);
#define M68EC020_FAMILY(name) add_family(#name, m68ec020_rows_##name, rows);
#include "m68ec020_family_list.inc"
#undef M68EC020_FAMILY

    // Field value 0x1F fits both the inc mode (field mask 0x38) and inc7 (0x3F); in otherwise
    // equal rows inc7 tests more bits, sorts later and wins the entry. Equal counts keep the order
    // in which rows were added.
    std::stable_sort(rows.begin(), rows.end(), [](const m68ec020_row& a, const m68ec020_row& b) {
        return std::popcount(a.mask) < std::popcount(b.mask);
    });
    std::size_t illegal = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].match == 0x4AFC && rows[i].mask == 0xFFFF) illegal = i;

    std::fill(std::begin(handler_index_tables), std::end(handler_index_tables), static_cast<u16>(illegal));
    std::fill(std::begin(insn_cycle_tables), std::end(insn_cycle_tables), static_cast<u8>(0));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const u32 mask = rows[i].mask;
        const u32 match = rows[i].match & mask;
        // Every combination of the bits outside the mask, from all zero on.
        u32 free_bits = 0;
        do {
            const u32 opcode = match | free_bits;
            handler_index_tables[opcode] = static_cast<u16>(i);
            insn_cycle_tables[opcode] = rows[i].cycles;
            // Setting the mask bits before adding 1 lets the carry run through them to the next
            // free bit. With mask 0xFFF8 the values go from 0 up to 7; then 0xFFFF + 1 leaves
            // nothing in the low 16 bits and the loop ends.
            free_bits = ~mask & ((free_bits | mask) + 1) & 0xFFFF;
        } while (free_bits != 0);
    }
    l.handlers.clear();
    for (const m68ec020_row& r : rows) l.handlers.push_back(r.handler);
    l.rows = std::move(rows);
    // Taken after the last push_back, since growth of the vector could move the handlers.
    opcode_handlers = l.handlers.data();
}

const std::vector<m68ec020_row>& m68ec020_descriptors() { return list().rows; }

// Needs the tables built first, as the row list is empty until then.
const m68ec020_row& m68ec020_row_of(std::uint16_t opcode) {
    return list().rows[m68ec020_cpu::handler_index_tables[opcode]];
}

const std::vector<m68ec020_family_info>& m68ec020_families() { return list().families; }
