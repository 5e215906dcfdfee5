// The sound CPU as the board sees it: bus spaces, input lines, reset, run and its
// 196-byte machine-state block. This core does not execute the sound program yet:
// it answers its lines, takes resets and consumes its slices as a halted 68000.
#pragma once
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

// One address space; a read puts `space` into bits 24-31 of the address.
struct bus_space {
    bus_callbacks* callbacks = nullptr;
    uint32_t mask = 0xFFFFFF;
    uint8_t space = 0;
};

// States the board needs to name; the rest of the 1,535 belong to the instruction set.
enum m68000_state : uint16_t {
    state_reset_exception = 0,
    state_bus_error = 1,
    state_address_error = 2,
    state_halted = 3,
    state_interrupt = 4,
    state_trace = 5,
    state_illegal = 6,
};

class m68000_device {
public:
    static constexpr uint32_t state_count = 1535;
    static constexpr size_t state_block_size = 196;

    m68000_device();
    m68000_device(const m68000_device&) = delete;
    m68000_device& operator=(const m68000_device&) = delete;

    mv::exec_iface* execute_record = nullptr;
    uint8_t lines_are_levels = 1;
    bus_callbacks callbacks;
    std::vector<uint16_t> decode_table;
    const void* full_handlers = nullptr;
    const void* partial_handlers = nullptr;
    bus_space data_space;
    bus_space program_space;
    bus_space cpu_space;

    uint32_t regs[17] = {};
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

    void start();
    void reset();
    int32_t run();
    void set_input_line(int line, int state);
    virtual uint32_t select_stack_pointer();
    void acknowledge_interrupt(int level);
    void build_decode_table();

    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    // After a load: false (with a reason) when a loaded value lies outside the set the
    // core can run from.
    bool check_loaded_state(char* error, size_t error_size) const;

private:
    void update_pending_interrupt();
    void clear_running_state();
};
