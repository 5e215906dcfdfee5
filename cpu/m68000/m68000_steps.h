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
// read carries the space tag; a byte read keeps the byte in bits 0-7 (read_byte_lane).
// An address with a page takes it instead of the bus functions.
template <uint8_t Tag>
M68000_ALWAYS_INLINE inline uint16_t m68k_bus_read_word(const m68000_device& c, const bus_space_of<Tag>& s,
                                                                  uint32_t address) {
    return space_read_word(c, s, address);
}
template <uint8_t Tag>
M68000_ALWAYS_INLINE inline uint16_t m68k_bus_read_byte(const m68000_device& c, const bus_space_of<Tag>& s,
                                                                  uint32_t address) {
    if constexpr (Tag == 0) {
        if (const uint16_t* w = page_word(c.read_pages, address & s.mask)) return read_byte_lane(*w, address);
    }
    const uint16_t lanes = (address & 1) ? 0x00FF : 0xFF00;
    const uint16_t w = c.callbacks.read(c.callbacks.user, ((address & s.mask) & ~1u) | (uint32_t(s.space) << 24), lanes);
    return read_byte_lane(w, address);
}
M68000_ALWAYS_INLINE inline void m68k_bus_write_word(const m68000_device& c, const bus_space& s,
                                                               uint32_t address, uint16_t data) {
    space_write_word(c, s, address, data);
}
// A byte write carries the byte in both halves of the data word.
M68000_ALWAYS_INLINE inline void m68k_bus_write_byte(const m68000_device& c, const bus_space& s,
                                                               uint32_t address, uint16_t data) {
    const uint16_t lanes = (address & 1) ? 0x00FF : 0xFF00;
    if (uint16_t* w = page_word(c.write_pages, address & s.mask)) return write_lanes(*w, data, lanes);
    c.callbacks.write(c.callbacks.user, (address & s.mask) & ~1u, data, lanes);
}

// The paged halves of the access steps, at c.bus_addr: true (and a read's value in
// c.bus_value) where the address has a page; false leaves the access to the bus
// functions (M68K_MISS_EXIT).
template <uint8_t Tag>
M68000_ALWAYS_INLINE inline bool m68k_paged_read_word(m68000_device& c, const bus_space_of<Tag>& s) {
    if constexpr (Tag == 0) {
        if (const uint16_t* w = page_word(c.read_pages, c.bus_addr & s.mask)) {
            c.bus_value = *w;
            return true;
        }
    }
    return false;
}
template <uint8_t Tag>
M68000_ALWAYS_INLINE inline bool m68k_paged_read_byte(m68000_device& c, const bus_space_of<Tag>& s) {
    if constexpr (Tag == 0) {
        if (const uint16_t* w = page_word(c.read_pages, c.bus_addr & s.mask)) {
            c.bus_value = read_byte_lane(*w, c.bus_addr);
            return true;
        }
    }
    return false;
}
M68000_ALWAYS_INLINE inline bool m68k_paged_write_word(m68000_device& c) {
    uint16_t* w = page_word(c.write_pages, c.bus_addr & bus_space::mask);
    if (w) *w = c.data_out;
    return w != nullptr;
}
M68000_ALWAYS_INLINE inline bool m68k_paged_write_byte(m68000_device& c) {
    uint16_t* w = page_word(c.write_pages, c.bus_addr & bus_space::mask);
    if (w) write_lanes(*w, c.data_out, (c.bus_addr & 1) ? 0x00FF : 0xFF00);
    return w != nullptr;
}
// The miss kind of a read through space s.
template <uint8_t Tag>
constexpr uint32_t m68k_read_miss(const bus_space_of<Tag>&, bool byte) {
    return bus_miss_pending | (byte ? bus_miss_byte : 0) | (Tag == 1 ? bus_miss_cpu_space : 0);
}

// ---- the frame of a body ------------------------------------------------------------------
#define M68K_BEGIN switch (Resume ? c.substate : 0) { case 0:
#define M68K_END                                                                                   \
    return true;                                                                                   \
    default:                                                                                       \
        return true;                                                                               \
    }

// An access's 4 cycles charged and the slice's end tested. True when the slice is used
// up. (With no call on the common path the compiler keeps the count, and the members
// around it, in registers; an asm read-modify-write of the member would make it reload
// them all.)
M68000_ALWAYS_INLINE inline bool charge_access(int32_t& cycles) {
    cycles -= 4;
    return cycles <= 0;
}

// The split point of an access with label L: stop when the slice is used up; the
// partial handler resumes right here (and from here on runs as the full one does).
#define M68K_SPLIT_IF(used_up, L)                                                                  \
    if (__builtin_expect((used_up), 0)) {                                                          \
        c.substate = (L);                                                                          \
        return false;                                                                              \
    }                                                                                              \
    [[fallthrough]];                                                                               \
    case (L):                                                                                      \
        if (Resume) c.substate = 0;
#define M68K_SPLIT(L) M68K_SPLIT_IF(c.cycles <= 0, L)
// The access's 4 cycles, then its split point.
#define M68K_CHARGE_SPLIT(L) M68K_SPLIT_IF(charge_access(c.cycles), L)

// An access left to the bus functions: the state stops with the access's kind and its
// split label (start_after_stop makes it and resumes the state behind it).
#define M68K_MISS_EXIT(kind, L)                                                                    \
    {                                                                                              \
        c.bus_miss = (kind);                                                                       \
        c.substate = (L);                                                                          \
        return false;                                                                              \
    }

// The odd-address test of a word access.
#define M68K_ODD_TEST                                                                              \
    if (__builtin_expect(c.bus_addr & 1, 0)) {                                                     \
        c.enter_address_error();                                                                   \
        return false;                                                                              \
    }

// ---- the access step ----------------------------------------------------------------------
// The step before sets c.bus_addr (and c.data_out for a write); the access stores
// its status code, makes the access (through its page, or it leaves the state for the
// bus functions), charges 4 cycles, may split at label L, and a word access then takes
// the odd-address test. A read leaves its value in c.bus_value.
#define M68K_READ_WORD(space, status, L)                                                           \
    c.bus_status = (status);                                                                       \
    if (__builtin_expect(!m68k_paged_read_word(c, c.space), 0))                                    \
        M68K_MISS_EXIT(m68k_read_miss(c.space, false), L)                                          \
    M68K_CHARGE_SPLIT(L)                                                                           \
    M68K_ODD_TEST

#define M68K_READ_BYTE(space, status, L)                                                           \
    c.bus_status = (status);                                                                       \
    if (__builtin_expect(!m68k_paged_read_byte(c, c.space), 0))                                    \
        M68K_MISS_EXIT(m68k_read_miss(c.space, true), L)                                           \
    M68K_CHARGE_SPLIT(L)

#define M68K_WRITE_WORD(status, L)                                                                 \
    c.bus_status = (status);                                                                       \
    if (__builtin_expect(!m68k_paged_write_word(c), 0)) M68K_MISS_EXIT(bus_miss_pending | bus_miss_write, L) \
    M68K_CHARGE_SPLIT(L)                                                                           \
    M68K_ODD_TEST

// c.data_out must hold the byte in both halves.
#define M68K_WRITE_BYTE(status, L)                                                                 \
    c.bus_status = (status);                                                                       \
    if (__builtin_expect(!m68k_paged_write_byte(c), 0))                                            \
        M68K_MISS_EXIT(bus_miss_pending | bus_miss_write | bus_miss_byte, L)                       \
    M68K_CHARGE_SPLIT(L)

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

// ---- shorter forms ---------------------------------------------------------------------
// A body (or a phase of one) may also have a shorter form, `static bool fast(c)`, that
// runs the whole body from its first step and leaves the same members, accesses and
// cycles, split points included, as run<false> does; the state's full handler then
// takes it (run<false> stays the step-by-step form, run<true> the partial handler).
template <class P>
concept has_shorter_form = requires(m68000_device& c) { P::fast(c); };
// A phase run in its shorter form where it has one, else step by step.
template <class P>
M68000_ALWAYS_INLINE inline bool run_shorter(m68000_device& c) {
    if constexpr (has_shorter_form<P>) return P::fast(c);
    else return P::template run<false>(c);
}

// The program read of a shorter form, made ahead of the steps that come before it in
// the state's list where those steps only move registers and ALU values: the bus
// functions see bus_status, bus_addr and cycles (and may change cycles and the
// interrupt lines), and `before` touches none of them (bus_addr it sets to the same
// address, if at all) nor reads bus_value (which the read replaces), so the read is
// made with the status, address and cycle count of the step-by-step form. Where the
// state goes on, `whole` does what `before` and the steps behind the read do, with no call between them that the compiler must
// assume reads or changes the device. Otherwise only `before` runs: at a split the
// state stops as the step-by-step form stops behind its access of label L; at an odd
// address the step-by-step form (Phase::run<true>, the phase that holds label L)
// takes over right behind the access. Where the address has no page, `before` runs and
// the state leaves the read to the bus functions (M68K_MISS_EXIT), to be resumed right
// behind it. `whole` may hand over the same way, with the members as `before` leaves
// them (resume_steps).
template <class Phase, int L, class Before, class Whole>
M68000_ALWAYS_INLINE inline bool program_read_first(m68000_device& c, uint32_t address, Before before,
                                                              Whole whole) {
    c.bus_status = 0x12;
    c.bus_addr = address;
    if (__builtin_expect(!m68k_paged_read_word(c, c.program_space), 0)) {
        before(c);
        M68K_MISS_EXIT(m68k_read_miss(c.program_space, false), L)
    }
    if (__builtin_expect(charge_access(c.cycles) || (c.bus_addr & 1), 0)) {
        before(c);
        c.substate = L;
        return c.cycles > 0 && Phase::template run<true>(c);
    }
    return whole(c);
}
// The step-by-step form from right behind the access of label L on.
template <class Phase, int L>
inline bool resume_steps(m68000_device& c) {
    c.substate = L;
    return Phase::template run<true>(c);
}

// The registers an instruction state registers its bodies with.
class m68000_handler_sink {
public:
    virtual ~m68000_handler_sink() = default;
    // A state whose full and partial handlers are Body::run<false/true> (the full one
    // Body::fast where the body has a shorter form), with the highest split label it
    // can store (0 when it has no access point).
    template <class Body>
    void add(uint16_t state, uint8_t highest_label) {
        m68000_device::handler full = &m68000_device::run_full_state<Body>;
        if constexpr (has_shorter_form<Body>) full = &m68000_device::run_shorter_state<Body>;
        add_handlers(state, full, &m68000_device::run_state<Body, true>, &m68000_device::run_state<Body, false>,
                     highest_label);
    }
    // `step_by_step` is the full handler that runs every step one by one (the same as
    // `full` for a state without a shorter form).
    virtual void add_handlers(uint16_t state, m68000_device::handler full, m68000_device::handler partial,
                              m68000_device::handler step_by_step, uint8_t highest_label) = 0;
};

// Every instruction family is one file, m68000_ops_<name>.cpp, that defines
// void m68000_handlers_<name>(m68000_handler_sink&); the build lists the files.
