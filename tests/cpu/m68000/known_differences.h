// Where the reference model and this core's rules disagree, the core's rules hold.
// Each known difference is a rule that recognises the affected cases from the case
// alone (never from the run), with its reason, and builds what the core's rules make
// of them: where a rule applies the run must equal its expectation, so a run that
// falls back to the reference's behaviour fails as surely as any other mismatch;
// where none applies the run must equal the reference.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "instruction_faults.h"
#include "reference_cases.h"

namespace m68k_bench {

struct known_difference {
    const char* name;
    const char* reason;
    // True when the rule applies to `rc`, with `e` set to its expectation.
    bool (*expect)(const reference_case& rc, reference_case& e);
    // The rules that may apply after this one, to the part of its expectation it did
    // not build (each composed pair is shown on a case of its own by the tests).
    std::vector<const char*> then = {};
    // The rule whose builder this one calls on its corrected copy of the case (its
    // expectation is that rule's, from what this rule corrected), or null.
    const char* builds_on = nullptr;
};

// Every rule: those of this file and those that instruction families register.
const std::vector<known_difference>& known_differences();

// A family's file (known_differences_<family>.cpp, part of the test binary) adds its
// rules with a static registrar:
//     static const known_difference_registrar r{{"name", "reason", expect_fn}};
struct known_difference_registrar {
    explicit known_difference_registrar(const known_difference& k);
};

// ---- building an expectation --------------------------------------------------------
// A rule turns the reference's record into what the core's rules make of the case
// (every register, memory byte, bus access with its time, and the total) and then
// requires the run to equal it. Where an exception sequence begins, a rule drops the
// reference's record from there on and lets `sequence` generate the rest, step by
// step as the core's sequences make them, up to the run's cycle limit.

// The registers of an exception sequence that the frames and the final record show.
struct sequence_registers {
    uint32_t pc = 0, ssp = 0;
    uint16_t sr = 0, ird = 0, ir = 0;
};

class sequence {
public:
    // Appends to `e` from core cycle `start` (bus entries and writes), reading memory as
    // the case's memory with the expectation's earlier writes on top.
    sequence(reference_case& e, int64_t start);
    enum result { done, fault, stop };
    // One word access (or a byte one) at `address` (as the core holds it, unmasked):
    // made at the even address below, 4 cycles, 8 for an odd word address (fault); stop
    // when the run's cycle limit ends it behind this access.
    result access(bool write, uint16_t status, uint32_t address, uint16_t data = 0, bool byte = false);
    void idle(int64_t n) { t += n; }
    uint16_t last_read() const { return read_value; }
    uint16_t word(uint32_t address) const;  // memory now
    bool stopped() const { return halted; }
    int64_t now() const { return t; }
    // The address-error sequence (vector address 12; 8 for the bus error) and every
    // fault it meets in turn, each an address error; `fault` is the faulting access's
    // address, `status_word` the first frame's status word. Ends with the registers
    // written into the expectation's final record.
    void address_error(sequence_registers& r, uint32_t fault, uint16_t status_word, uint32_t vector = 12);
    // The sequence of the trace, illegal, privilege, line A and line F states: the
    // short frame (pc - 2 stacked) at SSP - 6 with status codes 0x09/0x19/0x1A, vector
    // `vector`; a fault (odd stack pointer or handler) goes on as the address error.
    void exception(sequence_registers& r, uint32_t vector);
    // The interrupt sequence of `level`: its acknowledge reads the word at the CPU-space
    // address 0xFFFFF0 + 2 * level, whose low byte is the vector number, whatever it is.
    void interrupt(sequence_registers& r, uint32_t level);
    // The reset sequence: SSP and pc from the long words at 0 and 4, mask 7.
    void reset(sequence_registers& r);
    // The final record: registers as `r` holds them, cycles (and endless when stopped).
    void finish(const sequence_registers& r);

private:
    // The short frame's first write (pc's low word at SSP - 2), and the rest (the old
    // SR at SSP - 6, pc's high word at SSP - 4); false when the run ends there (at its
    // limit, or in the endless address error of an odd stack pointer).
    bool frame_start(sequence_registers& r, uint32_t ssp);
    bool frame_end(sequence_registers& r, uint32_t ssp, uint16_t old_sr);
    // From the vector reads at `vector` (status `read`) to the handler's two prefetches
    // (`fetch`); an odd handler address goes on as the address error.
    void handler(sequence_registers& r, uint32_t vector, uint16_t read, uint16_t fetch);
    reference_case& e;
    int64_t t;
    bool halted = false;
    uint16_t read_value = 0;
};

// The word at `a` in the case's memory (0 where it lists no byte).
uint16_t case_word(const reference_case& rc, uint32_t a);

// A reference frame of the address-error sequence: seven words from SSP - 2 down to
// SSP - 14, then the vector's two words at 12 and 14.
struct reference_frame {
    size_t first = 0;  // index of its first write in the case's bus record
    uint32_t ssp = 0;
    sequence_registers regs;  // pc, sr and ird as the frame stacks them
    uint32_t fault = 0;       // the fault address
    uint16_t status_word = 0;
};
bool find_reference_frame(const reference_case& rc, reference_frame& f);
// The case's record followed by the trace exception, which the core takes right after
// the instruction (the reference stops before it).
void trace_expectation(const reference_case& rc, reference_case& e);
// The fault that a reference frame describes, as the state's steps make it (false
// when they make another one); `prefix` is the number of the record's accesses before
// the faulting access.
bool frame_fault(const reference_case& rc, const reference_frame& f, instruction_fault& d, size_t& prefix);
// The fault of a case that the reference ends at it without a frame (its record ends
// at the fault).
bool halted_fault(const reference_case& rc, instruction_fault& d, size_t& prefix);
// The address-error expectation: the case's record up to `prefix` (its writes stand),
// the faulting access `d` at the cycle the state's steps give it (right behind the
// last of those accesses, after `d.internal` cycles), then the core's sequence with
// the registers `r` (and `status_word` in the first frame).
void address_error_expectation(const reference_case& rc, size_t prefix, const instruction_fault& d,
                               sequence_registers r, uint16_t status_word, reference_case& e);

// Helpers of the rules.
// The stem of the state the case's opcode decodes to, and tests on it.
const char* stem_of(const reference_case& rc);
bool stem_starts(const reference_case& rc, const char* prefix);
bool stem_is(const reference_case& rc, std::initializer_list<const char*> stems);
// The register slot of address register n (0-7) as the case starts (A7: its stack pointer).
int address_register_slot(const reference_case& rc, uint32_t n);
// Exchanges the address and data of two accesses of a case, keeping their times.
void swap_accesses(reference_case& rc, size_t i, size_t j);
// The group-0 rule's builder: the address-error expectation of a case whose record
// holds the frame the state's steps give (false when it holds none or another).
bool group0_expectation(const reference_case& rc, reference_case& e);
// The reference records a word access at an odd address: its frame, or a fault the
// state's steps place where the record ends.
bool reference_faults(const reference_case& rc);

// What the core's rules make of a case: the reference's record, or the expectation of
// the first rule that applies, then of the rules it names in `then` in turn, each
// refused when it would change an access an earlier rule built.
struct expectation {
    reference_case e;
    std::vector<const known_difference*> rules;  // in the order they applied; empty: the reference holds
    const known_difference* also = nullptr;      // another rule applies to the case as well: ambiguous
};
expectation expected_run(const reference_case& rc);
const known_difference* find_rule(const char* name);

}  // namespace m68k_bench
