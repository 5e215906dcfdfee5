#include "access_spaces.h"

#include <cstdio>

#include "instruction_faults.h"
#include "known_differences.h"

namespace m68k_bench {

namespace {

// The instructions that write the S bit themselves (MOVE to SR, ANDI, EORI and ORI to
// SR, RTE, STOP): their later accesses follow the new sr.
bool writes_s_bit(uint16_t op) {
    return (op & 0xFFC0) == 0x46C0 || op == 0x027C || op == 0x0A7C || op == 0x007C || op == 0x4E73 || op == 0x4E72;
}

// A PC-relative source operand, which program space serves.
bool pc_relative(uint16_t op) { return (op & 0x3F) == 0x3A || (op & 0x3F) == 0x3B; }

// Branches, DBcc, jumps and returns: every read is the program read of an extension
// word or of the target, but the returns' reads of the stack.
bool returns(uint16_t op);
bool flow(uint16_t op) {
    return (op & 0xF000) == 0x6000 || (op & 0xF0F8) == 0x50C8 || (op & 0xFF80) == 0x4E80 || returns(op);
}
bool returns(uint16_t op) { return op == 0x4E73 || op == 0x4E75 || op == 0x4E77; }

}  // namespace

std::string check_spaces(const reference_case& rc, const case_run& run) {
    // The next instruction the run reached (none when it runs away).
    const uint32_t start = rc.initial[reg_pc] & 0xFFFFFF;
    const uint32_t next = run.outcome.runaway ? start : run.final[reg_pc] & 0xFFFFFF;
    // The instruction's own words after the opcode: up to the next opcode and the
    // word after it, which the ending reads, where the reference completes it; up to
    // the word pc names at the fault where the steps fault; else at most four.
    uint32_t words = 10;
    reference_frame f;
    instruction_fault d;
    const bool faults = first_instruction_fault(rc, d);
    if (faults) words = ((d.pc - start) & 0xFFFFFF) + 4;
    else if (!find_reference_frame(rc, f)) words = (rc.final[reg_pc] - start) & 0xFFFFFF;
    if (words < 4 || words > 16) words = 10;  // the reference stopped elsewhere
    auto in_stream = [&](uint32_t a) {
        const uint32_t k = (a - start - 2) & 0xFFFFFF;
        const uint32_t ends = rc.final[reg_pc] & 0xFFFFFF;  // where the reference ends it
        return (k < words - 2 && !(k & 1)) || a == next || a == ((next + 2) & 0xFFFFFF) || a == ends ||
               a == ((ends + 2) & 0xFFFFFF);
    };
    const bool user = !(rc.initial[reg_sr] & 0x2000);
    const uint32_t sp = rc.initial[user ? reg_usp : reg_ssp];
    auto on_stack = [&](uint32_t a) { return ((a - sp) & 0xFFFFFF) < 6 || ((sp - a) & 0xFFFFFF) <= 4; };
    // The handler's first two words, after a trap's two vector reads (whatever the
    // handler address, an odd one included).
    uint32_t handler = 0x1000000;
    auto program_read = [&](uint32_t a) {
        if (a == handler || a == ((handler + 2) & 0xFFFFFF)) return true;
        return flow(rc.opcode) ? !(returns(rc.opcode) && on_stack(a)) : in_stream(a);
    };
    const uint32_t frame_top = (rc.initial[reg_ssp] - 2) & 0xFFFFFE;
    // TRAPV's trap path enters supervisor mode before its first read.
    bool supervisor_now = !user || (rc.opcode == 0x4E76 && (rc.initial[reg_sr] & 2));
    char why[160];
    for (size_t i = 0; i < run.log.size(); i++) {
        const bus_access& a = run.log[i];
        const uint32_t address = a.address & 0xFFFFFF;
        const unsigned space = a.status & 3;
        const bool exception = a.status & 0x28;
        // The exception sequences, and the frames the traps write at SSP - 2, run in
        // supervisor mode from their first access on.
        if (exception || (a.write && address == frame_top)) supervisor_now = true;
        if (i >= 2 && !run.log[i - 2].write && !run.log[i - 1].write && (run.log[i - 2].address & 0xFFFFFF) < 0x400 &&
            (run.log[i - 1].address & 0xFFFFFF) == (run.log[i - 2].address & 0xFFFFFF) + 2 && handler == 0x1000000)
            handler = (uint32_t(run.log[i - 2].data) << 16 | run.log[i - 1].data) & 0xFFFFFE;
        // The instruction's faulting access is in the space its steps give it.
        const bool fault_access = a.faulting && faults && address == (d.address & 0xFFFFFE) && !exception;
        const char* wrong = nullptr;
        if (a.address >> 24) wrong = "a space tag outside an acknowledge";
        else if (fault_access && space != (d.status & 3u)) wrong = "a faulting access outside its space";
        else if (a.write && space != 1) wrong = "a write outside data space";
        else if (!a.write && space == 3) wrong = "a CPU-space read";
        // The exception sequences' own codes name their spaces (the expectations of
        // the rules that build them give those codes); the instruction's reads follow
        // the address.
        else if (!exception && !fault_access && !a.write && program_read(address) && space != 2)
            wrong = "an instruction word read outside program space";
        else if (!exception && !fault_access && !a.write && !program_read(address) && space != 1 &&
                 !pc_relative(rc.opcode))
            wrong = "an operand, stack or vector read outside data space";
        else if ((a.fc & 3) != space) wrong = "a function code that is not the status code's space";
        else if (exception && !(a.fc & 4)) wrong = "an exception sequence's access in user mode";
        else if (!exception && !writes_s_bit(rc.opcode) && bool(a.fc & 4) != supervisor_now)
            wrong = supervisor_now ? "a user access in supervisor mode" : "a supervisor access in user mode";
        if (!wrong) continue;
        std::snprintf(why, sizeof why, " access %zu (%s at %06x, status %02x, fc %u): %s;", i, a.write ? "write" : "read",
                      address, a.status, a.fc, wrong);
        return why;
    }
    return {};
}

}  // namespace m68k_bench
