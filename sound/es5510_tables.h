// The ES5510's instruction fields: what the memory-operation, ALU-operation and
// operand-routing fields of an instruction word select.
#pragma once
#include <cstdint>

// Delay-memory access kinds.
enum : uint8_t {
    es5510_access_read = 0,
    es5510_access_write = 1,
    es5510_access_read_dump = 2,  // read, and the DOL queue is popped as after a write
};

// Address spaces of a memory operation.
enum : uint8_t {
    es5510_space_delay = 0,
    es5510_space_table_a = 1,
    es5510_space_table_b = 2,
    es5510_space_io = 3,
};

struct es5510_mem_op {
    uint8_t kind;
    uint8_t space;
    const char* text;
};

// Indexed by instruction bits 3-5.
inline constexpr es5510_mem_op es5510_mem_ops[8] = {
    {es5510_access_read, es5510_space_delay, "Read Delay+%06x"},
    {es5510_access_write, es5510_space_delay, "Write Delay+%06x"},
    {es5510_access_read, es5510_space_table_a, "Read Table A+%06x"},
    {es5510_access_write, es5510_space_table_a, "Write Table A+%06x"},
    {es5510_access_read, es5510_space_table_b, "Read Table B+%06x"},
    {es5510_access_read_dump, es5510_space_delay, "Read Delay+%06x and Dump FIFO"},
    {es5510_access_read, es5510_space_io, "Read from I/O at %06x"},
    {es5510_access_write, es5510_space_io, "Write to I/O at %06x"},
};

enum : uint8_t {
    es5510_add = 0,
    es5510_sub = 1,
    es5510_addu = 2,
    es5510_subu = 3,
    es5510_cmp = 4,
    es5510_and = 5,
    es5510_or = 6,
    es5510_xor = 7,
    es5510_abs = 8,
    es5510_mov = 9,
    es5510_asl2 = 10,
    es5510_asl8 = 11,
    es5510_ls15 = 12,
    es5510_diff = 13,
    es5510_asr = 14,
    es5510_end = 15,
};

struct es5510_alu_op_info {
    uint8_t operands;  // 2: A and B; 1: the single operand takes B's place; 0: END
    const char* name;
};

// Indexed by instruction bits 12-15.
inline constexpr es5510_alu_op_info es5510_alu_ops[16] = {
    {2, "ADD"}, {2, "SUB"}, {2, "ADDU"}, {2, "SUBU"}, {2, "CMP"},  {2, "AND"},  {2, "OR"},   {2, "XOR"},
    {1, "ABS"}, {1, "MOV"}, {1, "ASL2"}, {1, "ASL8"}, {1, "LS15"}, {1, "DIFF"}, {1, "ASR"}, {0, "END"},
};

// Operand sources: 1 the instruction's register, 2 DIL (in place of A, the single
// operand, or C). Destination bits: 1 the register (A or C), 2 a push onto the DOL queue.
enum : uint8_t {
    es5510_from_register = 1,
    es5510_from_dil = 2,
    es5510_to_register = 1,
    es5510_to_dol = 2,
};

struct es5510_mux_row {
    uint8_t alu_source, alu_destination, mac_source, mac_destination;
};

// Indexed by instruction bits 8-11.
inline constexpr es5510_mux_row es5510_mux_table[16] = {
    {1, 1, 1, 1}, {1, 1, 1, 2}, {1, 1, 1, 3}, {1, 1, 2, 1}, {1, 1, 2, 3}, {1, 2, 1, 1}, {1, 2, 2, 1}, {1, 3, 1, 1},
    {1, 3, 2, 1}, {2, 1, 1, 1}, {2, 1, 1, 2}, {2, 1, 1, 3}, {2, 1, 2, 1}, {2, 1, 2, 3}, {2, 3, 1, 1}, {2, 3, 2, 1},
};

// Condition-code bits of the CCR (bits 0-2 are never changed by the ALU).
enum : uint8_t {
    es5510_cc_negative = 0x80,
    es5510_cc_carry = 0x40,
    es5510_cc_overflow = 0x20,
    es5510_cc_less_than = 0x10,
    es5510_cc_zero = 0x08,
};
