// The ES5510 signal processor as the board sees it: init, reset, the host registers,
// the serial ports the sound output path feeds and reads, one pass of its program and
// its 2,099,433-byte machine-state block. The program does not run yet: host
// registers read 0, host writes are ignored and a pass changes nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mv/state_stream.h"

struct es5510_alu_stage {
    uint8_t a_reg = 0, b_reg = 0;
    uint32_t source = 0, destination = 0;
    uint8_t operation = 0;
    int32_t a_value = 0, b_value = 0, result = 0;
    uint8_t update_ccr = 0, execute = 0;
};

struct es5510_mac_stage {
    uint8_t c_reg = 0, d_reg = 0;
    uint32_t source = 0, destination = 0;
    uint8_t accumulate = 0;
    int32_t c_value = 0, d_value = 0;
    int64_t product = 0, result = 0;
    uint8_t execute = 0;
};

struct es5510_memory_stage {
    uint32_t address = 0;
    uint8_t io = 0;
    uint32_t kind = 0;
};

class es5510_device {
public:
    static constexpr size_t register_count = 192;
    static constexpr size_t instruction_count = 160;
    static constexpr size_t delay_words = 1 << 20;
    static constexpr size_t state_block_size = 2099433;

    int32_t countdown = 0;
    uint8_t stop_at_end = 0;
    uint8_t pc = 0;
    int32_t pass_state = 1;
    std::vector<uint32_t> gpr;
    int16_t serial_registers[8] = {};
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
    std::vector<uint64_t> instructions;
    std::vector<int16_t> delay_memory;
    uint32_t host_dol = 0, host_dil = 0, host_dram_address = 0, host_register_latch = 0;
    uint64_t host_instruction_latch = 0;
    uint8_t dram_direction = 0, host_control = 0, host_register_24 = 0;
    es5510_alu_stage alu;
    es5510_mac_stage mac;
    es5510_memory_stage memory_stages[3];

    void init();
    void reset();
    uint8_t host_read(uint32_t reg);
    void host_write(uint32_t reg, uint8_t data);
    // Serial ports 0-5 are inputs from the ES5505, 6 and 7 the outputs to the mix.
    void serial_in(int port, int16_t value);
    int16_t serial_out(int port) const;
    void run_sample();

    void save_state(mv::state_writer& w) const;
    void load_state(mv::state_reader& r);
    bool check_loaded_state(char* error, size_t error_size) const;
};
