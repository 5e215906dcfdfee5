// The sound board's 68000, cycle-exact, run as a state machine of 1,535 states.
//
// Every opcode decodes (through decode_table) to one state: ten special states
// (reset, bus and address error, halt, interrupt, trace, illegal, privilege
// violation, line A, line F) and one state per instruction form. A state is a
// fixed list of steps; each bus access in it is an access point with an even
// label. When an access uses up the slice the state stores that label in
// `substate` and returns; the next slice resumes it through its partial handler
// right behind that access. Everything a split state needs lives in the members
// below, so the state block of the machine state resumes a split state exactly.
//
// How a state's steps are written: cpu/m68000/m68000_steps.h.
#pragma once

// The full handlers are flattened, and the small steps they are made of forced inline,
// for speed. The sanitizer and fuzz builds leave both to the compiler: the same code,
// compiled in a fraction of the time (forced inline, every sanitizer check is copied
// into every handler, and the objects double).
#ifdef M68000_NO_FLATTEN
#define M68000_FLATTEN
#define M68000_ALWAYS_INLINE
#else
#define M68000_FLATTEN __attribute__((flatten))
#define M68000_ALWAYS_INLINE __attribute__((always_inline))
#endif
#include <cstddef>
#include <cstdint>
#include <vector>


#include "mv/exec_iface.h"
#include "mv/state_stream.h"

using bus_read_fn = uint16_t (*)(void* user, uint32_t address, uint16_t lane_mask);
using bus_write_fn = void (*)(void* user, uint32_t address, uint16_t data, uint16_t lane_mask);

// The bus functions behind all three address spaces.
struct bus_callbacks {
    bus_read_fn read = nullptr;
    bus_write_fn write = nullptr;
    void* user = nullptr;
};

// One address space; a read puts `space` into bits 24-31 of the address. The mask (the
// chip's 24 address lines) and the tags are fixed, so an access need not load them:
// tag 0 for the data and program spaces, 1 for the CPU space. Every space calls the
// device's one set of bus functions (`callbacks`), read from the device itself: one
// load fewer in front of every access than through a pointer of the space's own.
template <uint8_t Tag>
struct bus_space_of {
    static constexpr uint32_t mask = 0xFFFFFF;
    static constexpr uint8_t space = Tag;
};
using bus_space = bus_space_of<0>;
using cpu_bus_space = bus_space_of<1>;

enum m68000_state : uint16_t {
    state_reset_exception = 0,
    state_bus_error = 1,
    state_address_error = 2,
    state_halted = 3,
    state_interrupt = 4,
    state_trace = 5,
    state_illegal = 6,
    state_privilege_violation = 7,
    state_line_a = 8,
    state_line_f = 9,
#define M68000_STATE(number, stem, value, mask) state_##stem = number,
#include "cpu/m68000/m68000_state_list.inc"
#undef M68000_STATE
};

// Bus status codes: bits 0-1 the space (1 data, 2 program, 3 CPU space), 0x08 an
// access of an exception sequence, 0x10 a read, 0x20 the reset/bus/address error
// sequences.
enum : uint16_t {
    bus_status_data = 0x01,
    bus_status_program = 0x02,
    bus_status_cpu_space = 0x03,
    bus_status_exception = 0x08,
    bus_status_read = 0x10,
    bus_status_group0 = 0x20,
};

// The kinds of an access left to start_after_stop (bus_miss): bit 0 a write, bit 1 a
// byte, bit 2 the CPU space; bit 3 is always set (a word read of the data or program
// space is not 0).
inline constexpr uint32_t bus_miss_write = 0x01;
inline constexpr uint32_t bus_miss_byte = 0x02;
inline constexpr uint32_t bus_miss_cpu_space = 0x04;
inline constexpr uint32_t bus_miss_pending = 0x08;

// Condition-code bits of alu_flags and of sr bits 0-4.
enum : uint16_t {
    flag_c = 0x01,
    flag_v = 0x02,
    flag_z = 0x04,
    flag_n = 0x08,
    flag_x = 0x10,
};

// A 32-bit member or register that a step makes from its own bits and a new part
// (a byte or word result, one half of an address), stored as one 32-bit write, and a
// 16-bit member made from one of its bytes as one 16-bit write: the compiler would
// store only the part that changes, and a narrow store into a value that a later
// step loads whole cannot be forwarded to that load (it waits until the store has
// left the buffer). The empty asm hides that the other bits are unchanged.
M68000_ALWAYS_INLINE inline void store_whole(uint32_t& m, uint32_t v) {
    asm("" : "+r"(v));
    m = v;
}
M68000_ALWAYS_INLINE inline void store_whole(uint16_t& m, uint32_t v) {
    asm("" : "+r"(v));
    m = uint16_t(v);
}

class m68000_device;
// Called before every instruction state when installed; nothing installs one.
extern void (*m68000_instruction_hook)(m68000_device&);
// The states whose run has a shorter form that leaves the same members, accesses and
// cycles (the divide's quotient steps and the multiply loop from closed forms, MOVEM's
// register loop kept in locals between its accesses) take it unless this is set; set,
// they run every step one by one, as their split-capable form does. Only the tests
// set it, to compare both forms.
extern bool m68000_step_by_step;

// Nothing derives from the core (its one virtual function has no override), so a
// core is deleted through its own type.
class m68000_device final {
public:
    static constexpr uint32_t state_count = 1535;
    static constexpr size_t state_block_size = 196;

    // A state's full or partial handler: one instantiation of its body (see run_state).
    using handler = void (*)(m68000_device&);

    struct decode_entry {
        uint16_t value;
        uint16_t mask;
        uint16_t state;
    };
    // One row per state 10-1534 in ascending order, then line A and line F, then
    // an all-zero terminator.
    static const decode_entry decode_list[];

    m68000_device();
    m68000_device(const m68000_device&) = delete;
    m68000_device& operator=(const m68000_device&) = delete;

    // ---- members, in this order -------------------------------------------------
    mv::exec_iface* execute_record = nullptr;
    uint8_t lines_are_levels = 1;
    bus_callbacks callbacks;
    // Accesses of the data and program spaces to memory without a bus call: 256 pages
    // of 64 KB of the 24-bit space, each the page's words in host order (a read takes
    // the whole word, whatever the lanes; a write changes the lanes it writes), or null
    // where the bus functions answer. A bus owner offers pages only for memory whose
    // accesses do nothing else (RAM; ROM for reads), and keeps the tables and the
    // memory in place while run() runs. CPU-space reads (the interrupt acknowledge)
    // always go to the bus. Not machine state.
    const uint16_t* const* read_pages = no_read_pages;
    uint16_t* const* write_pages = no_write_pages;
    static const uint16_t* const no_read_pages[256];
    static uint16_t* const no_write_pages[256];
    std::vector<uint16_t> decode_table;
    const handler* full_handlers = nullptr;
    const handler* partial_handlers = nullptr;
    // The lowest stack position at which a handler still starts the next instruction
    // itself (see start_next_instruction); the top of the range while run() is not
    // running, so that a handler called on its own runs its one state.
    uintptr_t chain_floor = UINTPTR_MAX;
    // An access step whose address has no page leaves the state here, with the kind of
    // access (bus_miss_*) and its label in substate; start_after_stop makes it through
    // the bus functions and resumes the state behind it. So the common path of a state
    // calls no function that the compiler must assume changes the device. Always 0
    // between handlers; not machine state.
    uint32_t bus_miss = 0;
    bus_space data_space;
    bus_space program_space;
    cpu_bus_space cpu_space;

    uint32_t regs[17] = {};  // D0-D7, A0-A6, USP, SSP
    uint32_t insn_start = 0;
    uint32_t pc = 0;
    uint32_t prefetch_addr = 0;
    uint32_t addr_temp = 0;
    uint32_t bus_addr = 0;
    uint32_t data_temp = 0;
    uint32_t vector_addr = 0;
    uint32_t sp_index = 0;
    int32_t cycles = 0;
    uint32_t reserved_word = 0;
    int32_t cycles_owed = 0;
    uint32_t micro_cond = 0;
    uint32_t reg_index = 0;
    uint16_t alu_flags = 0;
    uint16_t sr = 0;
    uint16_t sr_latch = 0;
    uint16_t data_in = 0;
    uint16_t data_out = 0;
    uint16_t bus_value = 0;
    uint16_t irc = 0;
    uint16_t ir = 0;
    uint16_t ird = 0;
    uint16_t opcode_constant = 0;
    uint16_t alu_result = 0;
    uint16_t alu_temp = 0;
    uint16_t alu_source = 0;
    uint16_t alu_aux = 0;
    uint16_t opcode = 0;
    uint16_t bus_status = 0;
    uint16_t fault_status = 0;
    uint8_t byte_latch = 0;
    uint32_t input_lines = 0;
    uint32_t level7_latch = 0;
    uint32_t irq_level = 0;
    uint32_t pending_interrupt = 0;
    uint8_t level7_from_line10 = 0;
    uint8_t reserved_bytes[8] = {};
    uint16_t state = 0;
    uint16_t substate = 0;
    uint32_t next_state = 0;
    uint32_t slice_end_request = 0;
    int32_t slice_end_cycles = 0;

    // ---- what the board calls ------------------------------------------------------
    // Builds the decode table and zeroes the running state: the reset exception runs first.
    void start();
    // Back to the reset exception; registers, sr, next_state and input lines are kept.
    void reset();
    // Runs the slice whose budget the scheduler stored in `cycles`; returns the overrun.
    int32_t run();
    // State 1 asserts the line, any other value clears it.
    void set_input_line(int line, int state);
    virtual uint32_t select_stack_pointer();
    void build_decode_table();

    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    // After a load: false (with a reason) when a loaded value lies outside the set the
    // core can run from.
    bool check_loaded_state(char* error, size_t error_size) const;

    // ---- helpers of the states -------------------------------------------------------
    uint32_t in_supervisor_mode() const { return (sr >> 13) & 1; }
    uint32_t function_code() const { return ((uint32_t(sr) >> 11 & 4) | bus_status) & 7; }
    int32_t request_at_slice_end(int request);
    int32_t serve_slice_end_request();
    void update_pending_interrupt();
    // The constant the next state takes from its opcode (ird), by the opcode's line:
    // 0x80 for line 4; the quick value (0 meaning 8) for lines 5 and E; the
    // sign-extended displacement or data for lines 6 and 7; 15 for lines 8 and C.
    // Every ending needs it and the opcode's state, so both come from one lookup.
    static constexpr uint16_t opcode_constant_of(uint16_t op) {
        switch (op >> 12) {
        case 0x4: return 0x80;
        case 0x5:
        case 0xE: return uint16_t(((op >> 9) & 7) ? (op >> 9) & 7 : 8);
        case 0x6:
        case 0x7: return uint16_t(int16_t(int8_t(uint8_t(op))));
        case 0x8:
        case 0xC: return 15;
        default: return 0;
        }
    }
    // Every opcode's state (bits 0-15, as decode_table has it) and constant (bits
    // 16-31), built once per process by the first start.
    static uint32_t dispatch_entries[65536];
    M68000_ALWAYS_INLINE void derive_opcode_constant() {
        opcode_constant = uint16_t(dispatch_entries[ird] >> 16);
    }
    void acknowledge_interrupt();
    uint32_t take_interrupt_vector();

    // Register n of an opcode's address-register field (7 is the active stack pointer).
    uint32_t& areg(uint32_t n) { return regs[(n & 7) == 7 ? sp_index : 8 + (n & 7)]; }
    // Register 0-15 of an index field or a register list (15 is the active stack pointer).
    uint32_t& reg16(uint32_t n) { return regs[(n & 15) == 15 ? sp_index : (n & 15)]; }

    // The status-register update: sr, then the stack pointer and the pending interrupt.
    void set_sr(uint16_t value) {
        sr = value;
        select_stack_pointer();
        update_pending_interrupt();
    }
    // Exception entry: T cleared, S set.
    void enter_supervisor() { set_sr(uint16_t((sr & 0x5FFF) | 0x2000)); }
    // The next-state sample of an instruction ending (a pending trace stays).
    void sample_interrupt() { next_state = next_state == 5 ? 5 : pending_interrupt; }
    // The pass step of a word: alu_result and the move flags (X from sr, V and C clear).
    void pass_word(uint16_t w) {
        alu_result = w;
        alu_flags = uint16_t((sr & flag_x) | (w == 0 ? flag_z : 0) | (w & 0x8000 ? flag_n : 0));
    }
    void pass_byte(uint16_t w) {
        alu_result = w;
        alu_flags = uint16_t((sr & flag_x) | ((w & 0xFF) == 0 ? flag_z : 0) | (w & 0x80 ? flag_n : 0));
    }
    // Ending steps 5-7: opcode constant, the choice of the next state, the trace check.
    M68000_ALWAYS_INLINE void end_instruction() {
        const uint32_t entry = dispatch_entries[ird];
        opcode_constant = uint16_t(entry >> 16);
        if (__builtin_expect(next_state == 0, 1)) {
            const uint16_t s = uint16_t(entry);
            // The table holds instruction states and the illegal and line A/F ones, never
            // one of the states 0-5 that the run loop takes over: said here, the chain to
            // the next instruction tests no state on its common path.
            if (s <= state_trace) __builtin_unreachable();
            state = s;
        } else {
            state = uint16_t(next_state);
        }
        if (__builtin_expect(sr & 0x8000, 0)) next_state = 5;
    }
    // The address-error exit of a faulting word access (the access has been made at
    // the even address below; it costs 4 more cycles).
    void enter_address_error() {
        cycles -= 4;
        state = state_address_error;
        substate = 0;
    }
    // The privilege check: false (and the privilege-violation state chosen) in user mode.
    bool privileged() {
        if (sr & 0x2000) return true;
        state = state_privilege_violation;
        return false;
    }

    // Word ALU steps shared by the long immediates and the divides (defined in
    // m68000_word_steps.h, so that every user inlines them).
    inline void alu_and_word(uint16_t a, uint16_t b);
    inline void alu_sub_word(uint16_t source, uint16_t destination);
    inline void alu_add_word_carry(uint16_t a, uint16_t b);
    inline void alu_sub_word_borrow(uint16_t source, uint16_t destination);
    inline void alu_shift_pair_in0(uint16_t input);
    inline void alu_shift_pair_in1(uint16_t input);

    // Every handler is a state body instantiated here: `Resume` false is the full
    // handler, true the partial handler (Body::run<Resume>(device)).
    template <class Body, bool Resume>
    static void run_state(m68000_device& c) {
        if (!Body::template run<Resume>(c)) return c.start_after_stop();
        c.start_next_instruction();
    }
    // The full handler that run() and the chain take: the body with every step it calls
    // inlined (its phases would otherwise be calls of their own, each reloading what
    // the one before stored).
    // A body that ran to its ending returns true; one that stopped (a split, another
    // state chosen, an access left to the bus functions) goes on through
    // start_after_stop, out of line, so that the common path keeps what the ending left
    // in registers.
    template <class Body>
    M68000_FLATTEN static void run_full_state(m68000_device& c) {
        if (__builtin_expect(!Body::template run<false>(c), 0)) return c.start_after_stop();
        c.start_next_instruction();
    }
    // The full handler of a state whose body has a shorter form (m68000_steps.h).
    template <class Body>
    static void run_shorter_state(m68000_device& c) {
        if (__builtin_expect(!Body::fast(c), 0)) return c.start_after_stop();
        c.start_next_instruction();
    }
    __attribute__((noinline)) void start_after_stop();
    // Inside run(), a handler that ends its state with cycles left starts the next
    // instruction state itself, exactly as the run loop would (insn_start and opcode
    // first), by a tail call: no return to the loop, one lookup. The loop takes over
    // for what it alone does: a special state, an installed hook, the end of the
    // slice. Where the compiler does not turn the call into a jump (an unoptimised
    // build), the floor below run()'s frame bounds how deep the calls can nest.
    M68000_ALWAYS_INLINE void start_next_instruction() {
        if (__builtin_expect(cycles > 0 && state > state_trace && !m68000_instruction_hook &&
                                 stack_position() > chain_floor,
                             1)) {
            insn_start = pc - 2;
            opcode = ird;
            return full_handlers[state](*this);
        }
    }
    __attribute__((always_inline)) static uintptr_t stack_position() {
#if defined(__x86_64__)
        uintptr_t sp;
        asm("mov %%rsp, %0" : "=r"(sp));  // a frame address would cost a frame pointer
        return sp;
#else
        return uintptr_t(__builtin_frame_address(0));
#endif
    }

    // The handler tables, built once per process from the instruction families; the
    // step-by-step table holds the full handlers that run every state one step at a
    // time (run() takes it while m68000_step_by_step is set).
    static const handler* full_handler_table();
    static const handler* partial_handler_table();
    static const handler* step_by_step_handler_table();
    // Highest split label of each state (0 for a state without access points).
    static const uint8_t* highest_label_table();
    // Which states have handlers of their own (the rest run the illegal-instruction
    // sequence), and the stem of each state for messages and tests.
    static bool state_built(uint32_t state);
    static uint32_t built_state_count();
    static const char* state_stem(uint32_t state);

private:
    void clear_running_state();
};

// The word of memory behind a 24-bit address in its page, or null where it has none.
template <class Word>
M68000_ALWAYS_INLINE inline Word* page_word(Word* const* pages, uint32_t address) {
    Word* page = pages[address >> 16];
    return page ? page + ((address & 0xFFFF) >> 1) : nullptr;
}
// A write's lanes of `data` into a word of memory.
M68000_ALWAYS_INLINE inline void write_lanes(uint16_t& w, uint16_t data, uint16_t lanes) {
    w = uint16_t((data & lanes) | (w & ~lanes));
}
// The byte a byte read takes from a word: bits 0-7 (even address: the word shifted right
// by 8; odd address: the word as it came, high half kept).
M68000_ALWAYS_INLINE inline uint16_t read_byte_lane(uint16_t w, uint32_t address) {
    return (address & 1) ? w : uint16_t(w >> 8);
}

// The word accesses some states make without the access step's bookkeeping: no
// status, no cycles. A read carries the space's tag in bits 24-31.
template <uint8_t Tag>
M68000_ALWAYS_INLINE inline uint16_t space_read_word(const m68000_device& c, const bus_space_of<Tag>& s,
                                                               uint32_t address) {
    if constexpr (Tag == 0) {
        if (const uint16_t* w = page_word(c.read_pages, address & s.mask)) return *w;
    }
    return c.callbacks.read(c.callbacks.user, ((address & s.mask) & ~1u) | (uint32_t(s.space) << 24), 0xFFFF);
}
template <uint8_t Tag>
M68000_ALWAYS_INLINE inline void space_write_word(const m68000_device& c, const bus_space_of<Tag>& s,
                                                            uint32_t address, uint16_t data) {
    if (uint16_t* w = page_word(c.write_pages, address & s.mask)) {
        *w = data;
        return;
    }
    c.callbacks.write(c.callbacks.user, (address & s.mask) & ~1u, data, 0xFFFF);
}
