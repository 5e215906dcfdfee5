// The ES5510 signal processor of the sound board: 160 instructions of 48 bits, 192
// general registers of 24 bits, a 24 x 24-bit multiplier-accumulator, a 24-bit ALU
// with condition codes, a delay memory of 1,048,576 signed 16-bit words and eight
// serial registers through which it exchanges samples with the board.
//
// The sound CPU loads program and registers through the byte-wide host interface
// (host_read / host_write, registers 0-255). The processor does not run on the
// scheduler: the board's output path fills the serial inputs, runs one pass of the
// program per output sample (run_sample) unless the DUART holds it halted, and reads
// the serial outputs.
//
// The instruction words are decoded into `program` and compiled into `steps`
// whenever they change (host instruction writes, reset, state load): one step record
// per instruction, made from the instruction it fetches and the one before it, whose
// MAC and ALU work it carries out. A record picks one of the pass's handlers,
// specialised by the earlier instruction's ALU operation, its condition (and so its
// CCR update) and its pushes onto the DOL queue, and one for its memory work,
// specialised by how the access of two instructions back completes and how this one
// is addressed; the record names the register-file slots and masks the rest of the
// step reads. Rare work goes to one general handler. A written instruction recompiles
// its own step and the next two, and the next pass sets the pass's marks
// (es5510_compile.cpp) again, once for however many instructions were written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mv/state_stream.h"
#include "mv/write_marks.h"
#include "sound/es5510_registers.h"
#include "sound/es5510_tables.h"

// The processor keeps its 256 registers as the program reads them, in one file of
// words (es5510_device::regs): 0-191 the general registers (unsigned 24-bit), 234-241
// the serial registers (shifted into bits 8-23, signed), 242 and 243 the accumulator's
// halves (brought up to date wherever they are read), 244 DIL, 245-249 the ring
// length, the bases and register 249, 250 and 251 the CCR and CMR (sign-extended),
// 252-254 the constants. Registers 192-233 and 255 all read 0 from slot 192, so slot
// 255 is free to take the results that go to no register.
inline constexpr uint8_t es5510_dil_slot = 244;
inline constexpr uint8_t es5510_zero_slot = 192;
inline constexpr uint8_t es5510_no_register_slot = 255;

// One instruction word, decoded. The first group of fields is what the pipeline
// stages keep (and the state block saves); the second is derived from the first by
// es5510_prepare. A zero record does nothing: destination 0 neither writes a
// register nor pushes.
struct es5510_decoded {
    uint8_t a = 0, b = 0, c = 0, d = 0;
    uint8_t operation = 0;
    uint8_t operands = 0;  // 2, 1 or 0 (END)
    uint8_t alu_source = 0, alu_destination = 0, mac_source = 0, mac_destination = 0;
    uint8_t conditional = 0, accumulate = 0;
    uint8_t memory_kind = 0, memory_io = 0, memory_space = 0;
    uint8_t update_ccr = 0;  // unconditional, or a CMP

    // ---- derived -----------------------------------------------------------------
    uint8_t c_slot = 0, d_slot = 0;  // register-file slots of the multiply's operands (C may be DIL)
    uint8_t a_slot = 0, b_slot = 0;  // ... of the ALU's operands (A, or the single operand, may be DIL)
    uint8_t mac_slot = es5510_no_register_slot, alu_slot = es5510_no_register_slot;  // ... of the results
    uint8_t mac_serial = 0, alu_serial = 0;  // the result goes to a serial register
    uint8_t rare = 0;                // es5510_rare bits
    uint8_t index = 0;               // the instruction's own index: the register its address starts from
    uint8_t base_slot = 0;           // the slot of the base its memory space adds (I/O: a zero)
    uint8_t unused = 0;
    uint32_t memory_access = 0;      // es5510_memory_access of the memory kind and I/O flag
};
static_assert(sizeof(es5510_decoded) == 32, "a power of two, so indexing the program is a shift");

// Work of an instruction that few have: a step whose instruction, or the one before,
// has any of it runs in the pass's general handler.
enum : uint8_t {
    es5510_rare_mac_special = 4,   // the MAC result goes to special 242-251
    es5510_rare_alu_special = 8,   // the ALU result goes to special 242-251
    es5510_rare_reads_mac = 16,    // an operand reads special 242 or 243
    es5510_rare_end = 32,          // END
    es5510_rare_reads_ccr = 64,    // an operand reads the CCR (special 250)
};

es5510_decoded es5510_decode(uint64_t word);
// Fills the derived fields from the first group.
void es5510_prepare(es5510_decoded& d);

// One step of a pass, compiled. A step runs in two parts: its memory part completes
// the access of two instructions back (a write, then a read: an access is one or the
// other, or a read with a pop) and addresses this instruction's access; its arithmetic
// part tests this instruction's condition, carries out the earlier instruction's MAC
// and ALU work and loads this one's operands. Each part has handlers specialised by
// what the record's instructions fix.
struct es5510_step {
    // Where the pass's threaded code runs each part: the handlers' code addresses
    // (es5510_set_code), derived from `handler` and `memory_handler`.
    const void* arithmetic_code;
    const void* memory_code;
    // ---- arithmetic part -------------------------------------------------------------
    uint64_t prev_accumulate;  // all ones when the earlier multiply accumulates
    // A result is kept in the file as its value sign-extended from bit 23 and masked:
    // a general register keeps bits 0-23, a serial register bits 8-31.
    uint32_t prev_mac_keep, prev_alu_keep;
    uint16_t handler;      // es5510_handler_of, or es5510_general_handler
    // This instruction's operands' slots; a one-operand operation, which keeps A, has
    // slot 255 for it (the step puts A there first).
    uint8_t c_slot, d_slot, a_slot, b_slot;
    uint8_t prev_mac_slot, prev_alu_slot;    // the earlier instruction's result slots
    // ---- memory part -----------------------------------------------------------------
    uint32_t access;         // its memory access (es5510_memory_access)
    uint8_t memory_handler;  // es5510_memory_handler_of, or the pass's stop or wrap
    uint8_t index;           // this instruction's index: the register its address starts from
    uint8_t base_slot;       // the base its space adds
    uint8_t space;           // its memory space
    uint8_t back_2;          // the index of the instruction two back
    uint8_t completion;      // how its access completes (the memory handler may do without)
    uint8_t addressing;      // how this one's is addressed (likewise)
    // ---- what only the general handler reads -------------------------------------------
    uint8_t next;          // the instruction after it (past 159: 0)
    uint8_t conditional;
    uint8_t rare;          // this instruction's rare work
    uint8_t prev_operation, prev_conditional, prev_update_ccr;
    uint8_t prev_pushes;   // bit 0: the MAC result goes onto the DOL queue, bit 1: the ALU result
    uint8_t prev_rare;
    uint8_t prev_c, prev_a;  // the earlier instruction's destination registers
    uint8_t prev_ccr_unused;  // nothing reads the CCR the earlier instruction leaves (es5510_mark_pass)
    // The accumulator may have been written as a register since the last multiply
    // (es5510_mark_pass): the step takes the general handler.
    uint8_t after_accumulator_write;
    // The last step of a pass from instruction 0 whose MAC and ALU work surely runs: it
    // takes the general handler, which keeps the last product and ALU result for the
    // state (the specialised handlers of unconditional work leave them).
    uint8_t last_sure_work;
};
static_assert(sizeof(es5510_step) <= 64);

inline constexpr uint16_t es5510_general_handler = 15 * 24;  // behind the specialised ones
// How an arithmetic handler carries out the earlier instruction's ALU operation: an
// unconditional one updates the CCR, a conditional one tests its execute flags (and
// updates the CCR as a CMP only), and an unconditional one whose CCR nothing reads
// leaves it.
enum : uint8_t { es5510_prev_updates_ccr, es5510_prev_conditional, es5510_prev_ccr_unused };
// An arithmetic handler: by the earlier instruction's ALU operation (0-14: the general
// handler takes an END), how its work is carried out and its pushes, and this
// instruction's condition.
inline constexpr uint16_t es5510_handler_of(uint32_t operation, uint32_t prev_mode, uint32_t pushes,
                                            uint32_t conditional) {
    return uint16_t(operation * 24 + prev_mode * 8 + pushes * 2 + conditional);
}
// How an instruction's memory access completes, and how one is addressed; a step
// whose completion or address nothing uses does without (es5510_mark_pass).
enum : uint8_t {
    es5510_completes_load,       // read: DIL takes the word
    es5510_completes_zero,       // read from I/O: DIL takes 0
    es5510_completes_store,      // write: DOL[0] is stored, the queue pops
    es5510_completes_pop,        // write to I/O: the queue pops
    es5510_completes_load_pop,   // read and dump: DIL takes the word, the queue pops
    es5510_completes_nothing,
};
enum : uint8_t { es5510_addressed_delay, es5510_addressed_table, es5510_addressed_io, es5510_addressed_nothing };
// A memory handler: by how the access of two instructions back completes and how
// this one is addressed.
inline constexpr uint8_t es5510_memory_handler_of(uint32_t completes, uint32_t addressed) {
    return uint8_t(completes * 4 + addressed);
}
// The memory parts that end a run of compiled steps (set for a pass where it must
// stop) and that go on at instruction 0 (the record behind instruction 159).
inline constexpr uint8_t es5510_stop_handler = 24, es5510_wrap_handler = 25;
uint8_t es5510_completion_of(const es5510_decoded& d);
// The step of `ins` at `index`, after `prev`, which came after `before`.
es5510_step es5510_compile_step(const es5510_decoded& before, const es5510_decoded& prev, const es5510_decoded& ins,
                                uint32_t index);
// The handler of a compiled record from its fields.
uint16_t es5510_handler_of(const es5510_step& s);
// Sets the record's code addresses from its handlers (es5510_run.cpp, where the code is).
void es5510_set_code(es5510_step& s);
// Sets the marks of a pass from instruction 0 (up to the first END, or to 159) on the
// records, again after every change of the program (es5510_compile.cpp): the steps
// that may multiply while a write of the accumulator's halves pins the last MAC
// result and overflow flag, the last step whose work surely runs, the CCR updates
// nothing reads, and the read completions and addresses nothing uses.
void es5510_mark_pass(const es5510_decoded* program, es5510_step* steps);

// One instruction's delay-memory access; saved as a 12-byte record (kind as 32 bits).
struct es5510_memory_stage {
    uint32_t address = 0;
    uint8_t io = 0;
    uint8_t kind = 0;  // a loaded kind above 2 is kept as 0xFF, which the checks refuse
    uint16_t unused = 0;  // no padding: the stage moves as one 8-byte word
};

// A memory stage's access as a pass carries it: the kind (bits 0-7) and I/O flag
// (bits 8-15), with what they make the access's completions do (bits 16-19).
inline constexpr uint32_t es5510_completes_read = 1u << 16;  // read completion sets DIL,
inline constexpr uint32_t es5510_loads = 1u << 17;           // from the delay memory (else 0: I/O)
inline constexpr uint32_t es5510_pops = 1u << 18;            // write completion pops the DOL queue,
inline constexpr uint32_t es5510_stores = 1u << 19;          // storing DOL[0] in the delay memory first

inline uint32_t es5510_memory_access(uint8_t kind, uint8_t io) {
    const bool reads = kind != es5510_access_write, writes = kind == es5510_access_write;
    return uint32_t(kind) | uint32_t(io) << 8 | (reads ? es5510_completes_read : 0u) |
           (reads && !io ? es5510_loads : 0u) | (kind != es5510_access_read ? es5510_pops : 0u) |
           (writes && !io ? es5510_stores : 0u);
}

inline es5510_memory_stage es5510_stage_of(uint32_t address, uint32_t access) {
    return {address, uint8_t(access >> 8), uint8_t(access), 0};
}


// How a pass addresses each memory space: ((address register + base) & mask) >> shift,
// the delay line's sum first reduced by the ring (the other spaces' "ring" is never
// reached: their sums stay below 2^25). A ring of 0 or less (no register write makes
// one) gives address 0, as a ring of 1 does. Set from the memory size and the ring
// length when a pass starts and when it writes either.
struct es5510_spaces {
    uint32_t mask[4], shift[4], ring[4];
    es5510_memory_size size;
    // A ring of a power of two (as a ring length of 2^n - 1 words at one word a step
    // makes) reduces the delay line's sum by a mask, merged here with the space's.
    uint32_t power_of_two_ring, ring_mask;
    int32_t ring_length;  // the ring length they were set from
    uint32_t set;         // 0 until they are set
};

class es5510_device {
public:
    static constexpr size_t register_count = 192;
    static constexpr size_t instruction_count = 160;
    static constexpr size_t delay_words = 1 << 20;
    static constexpr size_t state_block_size = 2099433;
    static constexpr uint64_t instruction_mask = 0xFFFFFFFFFFFF;

    // ---- machine state -------------------------------------------------------------
    // The state block holds these in its own order (es5510_state.cpp): the general,
    // serial and special registers it names one by one live in `regs`, the file a
    // pass works on in place.
    int32_t countdown = 0;
    uint8_t stop_at_end = 0;
    uint8_t pc = 0;
    int32_t pass_state = 1;  // 1: the last pass has ended, 0: a pass is under way
    int32_t regs[256] = {};  // the register file (see es5510_dil_slot)
    int64_t mac_accumulator = 0;
    uint8_t mac_overflow = 0;
    uint32_t memory_low_mask = 0xFFFFFF;
    uint32_t memory_high_mask = 0;
    int32_t memory_step = 0x1000000;
    uint8_t memory_shift = 24;
    int32_t mac_shift = 1;
    int32_t dol[2] = {};
    int32_t dol_count = 0;
    uint64_t instructions[instruction_count] = {};
    // Whatever writes it marks the words' blocks in delay_written.
    std::vector<int16_t> delay_memory = std::vector<int16_t>(delay_words);
    uint32_t host_dol = 0, host_dil = 0, host_dram_address = 0, host_register_latch = 0;
    uint64_t host_instruction_latch = 0;
    uint8_t dram_direction = 0, host_control = 0, host_register_24 = 0;
    // The ALU and MAC stages: the previous instruction's work, carried out in the next
    // step. Both stages' register numbers, operation, sources and destinations live in
    // `latched` (a, b, operation, ALU source and destination, update-CCR for the ALU
    // stage; c, d, MAC source and destination, accumulate for the MAC stage).
    es5510_decoded latched;
    int32_t alu_a_value = 0, alu_b_value = 0, alu_result = 0;
    uint8_t alu_execute = 0;
    int32_t mac_c_value = 0, mac_d_value = 0;
    int64_t mac_product = 0, mac_result = 0;
    uint8_t mac_execute = 0;
    es5510_memory_stage memory_stages[3];  // current, previous, one before the previous

    // ---- derived from `instructions`, not saved ------------------------------------
    es5510_decoded program[instruction_count];
    es5510_step steps[instruction_count + 1];  // and the record that wraps to instruction 0
    uint32_t stage_address[instruction_count];  // a pass's access addresses, by instruction
    es5510_spaces spaces{};
    // The record of a pass's first step, which carries out the latched stage's work,
    // kept while the program, the latched stage and the starting instruction stay.
    es5510_step first_step{};
    es5510_decoded first_step_latched;
    uint32_t first_step_index = 0xFFFFFFFF;
    uint64_t first_step_version = 0, program_version = 1;
    uint64_t marked_version = 0;  // the program the pass's marks were set for (es5510_mark_pass)
    // The delay memory's blocks written since a snapshot last took the marks (the
    // state's save hands them over with the memory): the step handlers' stores, the
    // host's, and the clears of reset and the host and a state load (all of it).
    mv::write_marks<delay_words, 256> delay_written;

    es5510_device();

    // ---- the registers the file holds, as the state block names them ----------------
    uint32_t gpr(uint32_t n) const { return n < register_count ? uint32_t(regs[n]) : 0; }
    int16_t serial_register(uint32_t k) const { return k < 8 ? int16_t(uint16_t(uint32_t(regs[234 + k]) >> 8)) : 0; }
    int32_t dil() const { return regs[244]; }
    int32_t ring_length() const { return regs[245]; }
    int32_t table_a_base() const { return regs[246]; }
    int32_t table_b_base() const { return regs[247]; }
    int32_t delay_base() const { return regs[248]; }
    int32_t register_249() const { return regs[249]; }
    uint8_t ccr() const { return uint8_t(regs[250]); }
    uint8_t cmr() const { return uint8_t(regs[251]); }

    // ---- life ------------------------------------------------------------------------
    // Registers, instructions and delay memory zero.
    void init();
    // Board reset: program, registers and delay memory cleared, a pass under way at
    // instruction 0, host latches cleared; the pipeline latches keep their values.
    void reset();

    // ---- host interface (byte registers 0-255, the sound CPU's low byte lane) ---------
    uint8_t host_read(uint32_t reg);
    void host_write(uint32_t reg, uint8_t data);

    // ---- registers ---------------------------------------------------------------------
    // Register 0-255 as the program's operands see it: a 32-bit word whose low 24
    // bits carry the value (general registers unsigned, specials partly sign-extended).
    int32_t read_register(uint32_t number) const {
        return number < register_count ? regs[number] : read_special(number);
    }
    int32_t read_special(uint32_t number) const;
    // Cuts the value to 24 bits first; 192-233, 252-255 ignore writes.
    void write_register(uint32_t number, int32_t value) {
        if (number < register_count) regs[number] = int32_t(uint32_t(value) & 0xFFFFFF);
        else write_special(number, uint32_t(value) & 0xFFFFFF);
    }
    void write_special(uint32_t number, uint32_t value);

    // ---- serial ports: slot k is special 234 + (k xor 1); 0-5 inputs, 6 and 7 outputs ---
    void serial_in(int slot, int16_t value) {
        if (slot >= 0 && slot < 8) regs[234 + (slot ^ 1)] = int32_t(value) * 256;
    }
    int16_t serial_out(int slot) const { return (slot >= 0 && slot < 8) ? serial_register(uint32_t(slot ^ 1)) : 0; }

    // ---- running -----------------------------------------------------------------------
    // Steps while the countdown is above zero.
    void execute();
    // One pass: from instruction 0 up to END, at most 160 instructions.
    void run_sample();
    // The ALU: result of an operation on two operand words; `cc` is the CCR in and out.
    static int32_t alu_op(uint8_t operation, int32_t a, int32_t b, uint8_t& cc);
    void push_dol(int32_t value) {
        if (dol_count < 2) {
            dol[dol_count++] = value;
        } else {
            dol[0] = dol[1];
            dol[1] = value;
        }
    }

    // ---- machine state ---------------------------------------------------------------
    void save_state(mv::state_writer& w) const;
    // Reads the block in place and rebuilds the decoded program; check_loaded_state
    // then says whether the values can be run.
    void load_state(mv::state_reader& r);
    bool check_loaded_state(char* error, size_t error_size) const;

private:
    void step();
    // Runs up to `limit` instructions of a pass under way from the program counter,
    // until an END ends the pass; the first one with stop-at-END clear when
    // `first_free_running` (its END starts the program over). The pass ends at the
    // limit too when `end_at_limit`.
    void run_instructions(uint32_t limit, bool first_free_running, bool end_at_limit);
    void decode_all();
    // Decodes instruction `index` and compiles its step and the next two; the next
    // pass sets the pass's marks again.
    void decode(uint32_t index);
    void compile(uint32_t index);
    // The file's registers that never change: 192-233 and the constants.
    void set_fixed_registers();
    void write_alu_stage(mv::state_writer& w) const;
    void read_alu_stage(mv::state_reader& r);
    void write_mac_stage(mv::state_writer& w) const;
    void read_mac_stage(mv::state_reader& r);
    void end_pass();
};
