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
// The instruction words are decoded into `program` whenever they change (host
// instruction writes, reset, state load), so a pass runs from the decoded form: each
// record holds the register-file slots its step reads and writes, so a step neither
// decodes fields nor tells general registers from specials on its common paths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mv/state_stream.h"
#include "sound/es5510_tables.h"

// A pass keeps the 256 registers in one file of words as the program reads them:
// 0-191 the general registers, 192-254 the specials, with DIL in slot 244 (where
// special 244 reads it). Registers 192-233 and 255 all read 0 from slot 192, so slot
// 255 is free to take the results that go to no register.
inline constexpr uint8_t es5510_dil_slot = 244;
inline constexpr uint8_t es5510_zero_slot = 192;
inline constexpr uint8_t es5510_no_register_slot = 255;

// One instruction word, decoded. The first group of fields is what the pipeline
// stages keep (and the state block saves); the second is what a pass step reads,
// derived from the first by es5510_prepare. A zero record does nothing: destination
// 0 neither writes a register nor pushes.
struct es5510_decoded {
    uint8_t a = 0, b = 0, c = 0, d = 0;
    uint8_t operation = 0;
    uint8_t operands = 0;  // 2, 1 or 0 (END)
    uint8_t alu_source = 0, alu_destination = 0, mac_source = 0, mac_destination = 0;
    uint8_t conditional = 0, accumulate = 0;
    uint8_t memory_kind = 0, memory_io = 0, memory_space = 0;
    uint8_t update_ccr = 0;  // unconditional, or a CMP

    // ---- derived: what a pass step reads -----------------------------------------
    uint8_t c_slot = 0, d_slot = 0;  // register-file slots of the multiply's operands (C may be DIL)
    uint8_t a_slot = 0, b_slot = 0;  // ... of the ALU's operands (A, or the single operand, may be DIL)
    uint8_t mac_slot = es5510_no_register_slot, alu_slot = es5510_no_register_slot;  // ... of the results
    uint8_t alu_case = 0;            // operation x 2 + update-CCR: the ALU stage's case
    uint8_t rare = 0;                // es5510_rare bits
    uint8_t index = 0;               // the instruction's own index: the register its address starts from
    uint8_t base_slot = 0;           // the slot of the base its memory space adds (I/O: a zero)
    uint32_t memory_access = 0;      // es5510_memory_access of the memory kind and I/O flag
};
static_assert(sizeof(es5510_decoded) == 32, "a power of two, so indexing the program is a shift");

// Work of an instruction that few have, each tested once per step.
enum : uint8_t {
    es5510_rare_mac_serial = 1,    // the MAC result goes to serial register 234-241
    es5510_rare_alu_serial = 2,    // the ALU result goes to serial register 234-241
    es5510_rare_mac_special = 4,   // the MAC result goes to special 242-251
    es5510_rare_alu_special = 8,   // the ALU result goes to special 242-251
    es5510_rare_reads_mac = 16,    // an operand reads special 242 or 243
    es5510_rare_end = 32,          // END
};

es5510_decoded es5510_decode(uint64_t word);
// Fills the derived fields from the first group.
void es5510_prepare(es5510_decoded& d);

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

struct es5510_pass_memory;

class es5510_device {
public:
    static constexpr size_t register_count = 192;
    static constexpr size_t instruction_count = 160;
    static constexpr size_t delay_words = 1 << 20;
    static constexpr size_t state_block_size = 2099433;
    static constexpr uint64_t instruction_mask = 0xFFFFFFFFFFFF;

    // ---- machine state, in the order of the state block -------------------------
    int32_t countdown = 0;
    uint8_t stop_at_end = 0;
    uint8_t pc = 0;
    int32_t pass_state = 1;  // 1: the last pass has ended, 0: a pass is under way
    uint32_t gpr[register_count] = {};
    int16_t serial_registers[8] = {};  // specials 234-241
    int64_t mac_accumulator = 0;
    uint8_t mac_overflow = 0;
    int32_t dil = 0;
    uint32_t memory_low_mask = 0xFFFFFF;
    uint32_t memory_high_mask = 0;
    int32_t memory_step = 0x1000000;
    uint8_t memory_shift = 24;
    int32_t ring_length = 0;
    int32_t table_a_base = 0, table_b_base = 0, delay_base = 0;
    int32_t register_249 = 1;
    int32_t mac_shift = 1;
    uint8_t ccr = 0, cmr = 0;
    int32_t dol[2] = {};
    int32_t dol_count = 0;
    uint64_t instructions[instruction_count] = {};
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
        return number < register_count ? int32_t(gpr[number]) : read_special(number);
    }
    int32_t read_special(uint32_t number) const;
    // Cuts the value to 24 bits first; 192-233, 252-255 ignore writes.
    void write_register(uint32_t number, int32_t value) {
        if (number < register_count) gpr[number] = uint32_t(value) & 0xFFFFFF;
        else write_special(number, uint32_t(value) & 0xFFFFFF);
    }
    void write_special(uint32_t number, uint32_t value);

    // ---- serial ports: slot k is special 234 + (k xor 1); 0-5 inputs, 6 and 7 outputs ---
    void serial_in(int slot, int16_t value) {
        if (slot >= 0 && slot < 8) serial_registers[slot ^ 1] = value;
    }
    int16_t serial_out(int slot) const { return (slot >= 0 && slot < 8) ? serial_registers[slot ^ 1] : 0; }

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
    void decode(uint32_t index);
    template <bool ShiftOne>
    void run_loop(uint32_t limit, bool first_free_running, bool end_at_limit);
    void begin_pass(es5510_pass_memory& m) const;
    void finish_pass(const es5510_pass_memory& m, uint32_t steps);
    void write_alu_stage(mv::state_writer& w) const;
    void read_alu_stage(mv::state_reader& r);
    void write_mac_stage(mv::state_writer& w) const;
    void read_mac_stage(mv::state_reader& r);
    void end_pass();
};
