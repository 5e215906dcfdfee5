// Where the core's rules place an instruction's first faulting word access (an odd
// operand, stack or target address), worked out from the case's opcode, registers
// and memory alone: the access itself, the registers the address-error sequence
// finds, and the internal cycles that come right before the access. The rules of the
// known differences build their expectation of an address error from it.
#pragma once
#include <cstdint>
#include <vector>

#include "reference_cases.h"

namespace m68k_bench {

struct instruction_fault {
    uint32_t address = 0;   // the faulting access's address as the core holds it (odd, 32 bits)
    uint16_t status = 0;    // its status code: 0x11, 0x12 or 0x01
    uint16_t data = 0;      // the word a faulting write carries
    uint32_t pc = 0;        // pc when the access faults, which the frame stacks
    uint16_t ir = 0;        // ir then (the frame of a fault inside the sequence stacks it as ird)
    int64_t internal = 0;   // internal cycles the state charges right before the access
    bool stack_read = false;  // an RTS or RTR read at an odd stack pointer
    // A register that the steps have already stepped when the access faults, where
    // the reference leaves it as it was (-1: none).
    int stepped_slot = -1;
    uint32_t stepped_value = 0;
    // The accesses the state makes before the faulting one where the reference takes
    // the fault before them (times from the instruction's start); empty where the
    // reference's record up to the fault holds them.
    std::vector<reference_access> lead;
};

// The first word access of the case's instruction that meets an odd address; false
// when it makes none (or its form is not one of those described here).
bool first_instruction_fault(const reference_case& rc, instruction_fault& f);

}  // namespace m68k_bench
