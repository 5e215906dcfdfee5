// The two handler tables, built once per process from the exception states and
// every instruction family present; a state no family builds runs the
// illegal-instruction sequence.
#include "cpu/m68000/m68000.h"
#include "cpu/m68000/m68000_steps.h"

// Gathers the handlers that the registration functions pass to a sink into arrays indexed by state
// number, and hands out pointers to those arrays. The family list is expanded twice, here to
// declare each family's function and in the constructor to call it. The first call of the_tables()
// builds everything, and later calls return the same arrays.
void m68000_handlers_exceptions(m68000_handler_sink&);
#define M68000_FAMILY(name) void m68000_handlers_##name(m68000_handler_sink&);
#include "m68000_family_list.inc"
#undef M68000_FAMILY

namespace {

struct tables final : m68000_handler_sink {
    m68000_device::handler full[m68000_device::state_count] = {};
    m68000_device::handler partial[m68000_device::state_count] = {};
    m68000_device::handler step_by_step[m68000_device::state_count] = {};
    uint8_t highest_label[m68000_device::state_count] = {};
    bool built[m68000_device::state_count] = {};
    uint32_t built_count = 0;

    tables() {
        m68000_handlers_exceptions(*this);
#define M68000_FAMILY(name) m68000_handlers_##name(*this);
#include "m68000_family_list.inc"
#undef M68000_FAMILY
        // Must follow all registrations, as it fills only the gaps, and needs state_illegal
        // registered, or the copied handlers would be null. built stays false for a filled state,
        // so state_built still tells it apart.
        for (uint32_t s = 0; s < m68000_device::state_count; s++) {
            if (built[s]) continue;
            full[s] = full[state_illegal];
            partial[s] = partial[state_illegal];
            step_by_step[s] = step_by_step[state_illegal];
            highest_label[s] = highest_label[state_illegal];
        }
    }

    void add_handlers(uint16_t state, m68000_device::handler f, m68000_device::handler p,
                      m68000_device::handler steps, uint8_t label) override {
        // A state has one owner: a second registration traps instead of overwriting, so the order
        // of the families cannot change the tables.
        if (state >= m68000_device::state_count || built[state]) __builtin_trap();  // a family table is wrong
        full[state] = f;
        partial[state] = p;
        step_by_step[state] = steps;
        highest_label[state] = label;
        built[state] = true;
        built_count++;
    }
};

const tables& the_tables() {
    static const tables t;
    return t;
}

}  // namespace

const m68000_device::handler* m68000_device::full_handler_table() { return the_tables().full; }
const m68000_device::handler* m68000_device::partial_handler_table() { return the_tables().partial; }
const m68000_device::handler* m68000_device::step_by_step_handler_table() { return the_tables().step_by_step; }
const uint8_t* m68000_device::highest_label_table() { return the_tables().highest_label; }
// The range test comes first, so a number past the end gives false without indexing the array.
bool m68000_device::state_built(uint32_t state) { return state < state_count && the_tables().built[state]; }
uint32_t m68000_device::built_state_count() { return the_tables().built_count; }
