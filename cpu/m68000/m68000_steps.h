// How a state's steps are written.
//
// A state body is a struct with one function template:
//
//     struct nop_state {
//         template <bool Resume>
//         static bool run(m68000_device& c) {
//             M68K_BEGIN
//             M68K_PREFETCH(2)          // the ending's prefetch, split label 2
//             c.end_instruction();
//             M68K_END
//         }
//     };
//
// run<false> is the full handler (it starts at the first step), run<true> the
// partial handler (it jumps to the step right behind the access whose label
// `substate` holds). Both come from the same lines, so they cannot drift apart.
// The body is a switch on the resume label: every access macro ends in the
// `case` of its label, so resuming is one jump. Rules that follow from this:
//   - keep every value that must survive a split in a device member, never in a
//     local variable (a local would not exist after the jump);
//   - no access macro inside an `if constexpr` (a case label may not jump into
//     one); choose between modes with ordinary `if`s on template constants, or by
//     composing phases (below);
//   - labels are even compile-time constants, unique within the state.
//
// A state may be composed of phases, each a struct like the above with its own
// M68K_BEGIN/M68K_END, run one after the other:
//
//     return Source::template run<Resume>(c) && Destination::template run<Resume>(c);
//
// A phase returns false when the state stops (a split, an address error, another
// state chosen) and true when the next phase should run. A phase whose labels do
// not hold the resume point is skipped as a whole (the M68K_END default); the
// phase that holds it clears `substate` at that label, so the phases after it run
// from their first step.
#pragma once
#include "cpu/m68000/m68000.h"

// ---- the bus --------------------------------------------------------------------------
// The access step's bus calls: the address is masked to the space and made even; a
// read carries the space tag; a byte read keeps the byte in bits 0-7 (even address:
// the word shifted right by 8; odd address: the word as it came, high half kept).
__attribute__((always_inline)) inline uint16_t m68k_bus_read_word(const bus_space& s, uint32_t address) { return space_read_word(s, address); }
__attribute__((always_inline)) inline uint16_t m68k_bus_read_byte(const bus_space& s, uint32_t address) {
    const uint16_t lanes = (address & 1) ? 0x00FF : 0xFF00;
    const uint16_t w =
        s.callbacks->read(s.callbacks->user, ((address & s.mask) & ~1u) | (uint32_t(s.space) << 24), lanes);
    return (address & 1) ? w : uint16_t(w >> 8);
}
__attribute__((always_inline)) inline void m68k_bus_write_word(const bus_space& s, uint32_t address, uint16_t data) { space_write_word(s, address, data); }
// A byte write carries the byte in both halves of the data word.
__attribute__((always_inline)) inline void m68k_bus_write_byte(const bus_space& s, uint32_t address, uint16_t data) {
    s.callbacks->write(s.callbacks->user, (address & s.mask) & ~1u, data, (address & 1) ? 0x00FF : 0xFF00);
}

// ---- the frame of a body ------------------------------------------------------------------
#define M68K_BEGIN switch (Resume ? c.substate : 0) { case 0:
#define M68K_END                                                                                   \
    return true;                                                                                   \
    default:                                                                                       \
        return true;                                                                               \
    }

// The split point of an access with label L: stop when the slice is used up; the
// partial handler resumes right here (and from here on runs as the full one does).
#define M68K_SPLIT(L)                                                                              \
    if (__builtin_expect(c.cycles <= 0, 0)) {                                                      \
        c.substate = (L);                                                                          \
        return false;                                                                              \
    }                                                                                              \
    [[fallthrough]];                                                                               \
    case (L):                                                                                      \
        if (Resume) c.substate = 0;

// The odd-address test of a word access.
#define M68K_ODD_TEST                                                                              \
    if (__builtin_expect(c.bus_addr & 1, 0)) {                                                     \
        c.enter_address_error();                                                                   \
        return false;                                                                              \
    }

// ---- the access step ----------------------------------------------------------------------
// The step before sets c.bus_addr (and c.data_out for a write); the access stores
// its status code, calls the bus, charges 4 cycles, may split at label L, and a word
// access then takes the odd-address test. A read leaves its value in c.bus_value.
#define M68K_READ_WORD(space, status, L)                                                           \
    c.bus_status = (status);                                                                       \
    c.bus_value = m68k_bus_read_word(c.space, c.bus_addr);                                         \
    c.cycles -= 4;                                                                                 \
    M68K_SPLIT(L)                                                                                  \
    M68K_ODD_TEST

#define M68K_READ_BYTE(space, status, L)                                                           \
    c.bus_status = (status);                                                                       \
    c.bus_value = m68k_bus_read_byte(c.space, c.bus_addr);                                         \
    c.cycles -= 4;                                                                                 \
    M68K_SPLIT(L)

#define M68K_WRITE_WORD(status, L)                                                                 \
    c.bus_status = (status);                                                                       \
    m68k_bus_write_word(c.data_space, c.bus_addr, c.data_out);                                     \
    c.cycles -= 4;                                                                                 \
    M68K_SPLIT(L)                                                                                  \
    M68K_ODD_TEST

// c.data_out must hold the byte in both halves.
#define M68K_WRITE_BYTE(status, L)                                                                 \
    c.bus_status = (status);                                                                       \
    m68k_bus_write_byte(c.data_space, c.bus_addr, c.data_out);                                     \
    c.cycles -= 4;                                                                                 \
    M68K_SPLIT(L)

// The common access kinds of instruction states.
#define M68K_PROGRAM_READ(L) M68K_READ_WORD(program_space, 0x12, L)
#define M68K_DATA_READ_WORD(L) M68K_READ_WORD(data_space, 0x11, L)
#define M68K_DATA_READ_BYTE(L) M68K_READ_BYTE(data_space, 0x11, L)
#define M68K_DATA_WRITE_WORD(L) M68K_WRITE_WORD(0x01, L)
#define M68K_DATA_WRITE_BYTE(L) M68K_WRITE_BYTE(0x01, L)

// Steps 1-4 of the instruction ending: the queue moves on, the next-state sample,
// the prefetch of the word behind the next opcode (label L). end_instruction()
// follows, after any step the state's own list puts in between.
#define M68K_PREFETCH(L)                                                                           \
    c.bus_addr = c.prefetch_addr;                                                                  \
    c.ir = c.irc;                                                                                  \
    c.pc = c.prefetch_addr;                                                                        \
    c.prefetch_addr += 2;                                                                          \
    c.ird = c.irc;                                                                                 \
    c.sample_interrupt();                                                                          \
    M68K_PROGRAM_READ(L)                                                                           \
    c.irc = c.data_in = c.bus_value;

// The registers an instruction state registers its bodies with.
class m68000_handler_sink {
public:
    virtual ~m68000_handler_sink() = default;
    // A state whose full and partial handlers are Body::run<false/true>, with the
    // highest split label it can store (0 when it has no access point).
    template <class Body>
    void add(uint16_t state, uint8_t highest_label) {
        add_handlers(state, &m68000_device::run_state<Body, false>, &m68000_device::run_state<Body, true>,
                     highest_label);
    }
    virtual void add_handlers(uint16_t state, m68000_device::handler full, m68000_device::handler partial,
                              uint8_t highest_label) = 0;
};

// Every instruction family is one file, m68000_ops_<name>.cpp, that defines
// void m68000_handlers_<name>(m68000_handler_sink&); the build lists the files.
