// The pages a bus owner offers the core (read_pages, write_pages) change nothing but
// the way to the memory. Every reference case of both shared files runs once through
// the bench's bus functions and once with pages over the 64 KB pages its memory lies
// in (the rest of the space stays with the bus functions), whole and in slices of one
// cycle that split it behind every access: both leave the same registers, memory,
// cycle count and state block.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "reference_cases.h"

namespace {

using namespace m68k_bench;

// The 64 KB pages (as words) that hold a memory's bytes; every other byte is 0.
// Copied, not filled: thousands of cases each make a few pages, and a fill of this
// unoptimised test code costs more than the runs it checks.
const std::vector<uint16_t> zero_page(0x8000);

std::map<uint32_t, std::vector<uint16_t>> pages_of(const std::map<uint32_t, uint8_t>& memory) {
    std::map<uint32_t, std::vector<uint16_t>> pages;
    for (const auto& [a, v] : memory) {
        std::vector<uint16_t>& p = pages[a >> 16];
        if (p.empty()) p = zero_page;
        uint16_t& w = p[(a & 0xFFFF) >> 1];
        w = (a & 1) ? uint16_t((w & 0xFF00) | v) : uint16_t((w & 0x00FF) | (v << 8));
    }
    return pages;
}

// Pages holding a case's memory, offered to the bench's core while it lives.
class case_pages {
public:
    case_pages(bench& b, const std::map<uint32_t, uint8_t>& memory) : b_(b), pages_(pages_of(memory)) {
        for (auto& [n, p] : pages_) read_[n] = write_[n] = p.data();
        b_.cpu->read_pages = read_;
        b_.cpu->write_pages = write_;
    }
    ~case_pages() {
        b_.cpu->read_pages = m68000_device::no_read_pages;
        b_.cpu->write_pages = m68000_device::no_write_pages;
    }
    case_pages(const case_pages&) = delete;
    case_pages& operator=(const case_pages&) = delete;

    // True when the memory after a run, the pages' and outside them the bench's, holds
    // what `expected` holds.
    bool holds(const std::map<uint32_t, uint8_t>& expected) const {
        const std::map<uint32_t, std::vector<uint16_t>> want = pages_of(expected);
        for (const auto& [n, p] : pages_) {
            const auto it = want.find(n);
            if (it == want.end() ? p != zero_page : it->second != p)
                return false;
        }
        return outside(b_.memory) == outside(expected);
    }

private:
    // The nonzero bytes of a memory that lie outside the pages.
    std::map<uint32_t, uint8_t> outside(const std::map<uint32_t, uint8_t>& memory) const {
        std::map<uint32_t, uint8_t> out;
        for (const auto& [a, v] : memory)
            if (v != 0 && !pages_.count(a >> 16)) out[a] = v;
        return out;
    }

    bench& b_;
    std::map<uint32_t, std::vector<uint16_t>> pages_;
    const uint16_t* read_[256] = {};
    uint16_t* write_[256] = {};
};

// What of a paged run differs from the run through the bus functions (empty: nothing).
std::string paged_run_differs(bench& b, const reference_case& rc, const case_run& called, int32_t budget) {
    bench::slicing how;
    how.budget = budget;
    b.reset();
    for (const auto& [a, v] : rc.memory) b.poke(a, v);
    case_pages pages(b, rc.memory);
    m68000_device& c = *b.cpu;
    for (int i = 0; i < 17; i++) c.regs[i] = rc.initial[i];
    c.sr = uint16_t(rc.initial[reg_sr]);
    c.alu_flags = c.sr & 0x1F;
    b.boundary_at(rc.initial[reg_pc]);
    how.limit = run_limit(rc);
    const case_run paged = capture_run(b, b.run_instruction(how));
    std::string why;
    if (paged.outcome.cycles != called.outcome.cycles)
        why += " cycles " + std::to_string(paged.outcome.cycles) + " against " + std::to_string(called.outcome.cycles);
    for (int i = 0; i < 19; i++)
        if (paged.final[i] != called.final[i]) why += " register " + std::to_string(i);
    if (paged.state_block != called.state_block) why += " state block";
    if (!pages.holds(called.memory)) why += " memory";
    return why;
}

TEST(ReadAndWritePages, LeaveWhatTheBusFunctionsLeaveOnTheReferenceCases) {
    M68000_NEED_REFERENCE_CASES();
    const std::vector<reference_case>& cases = reference_cases();
    bench b;
    int failed = 0, compared = 0;
    std::set<std::string> seen;
    for (const reference_case& rc : cases) {
        const case_run called = run_case(b, rc, bench::slicing{});
        if (!swept_case(rc, called, seen)) continue;
        // A run stopped at its cycle limit stops behind an access the bus functions
        // see; with pages there is none to stop at.
        if (called.outcome.runaway) continue;
        compared++;
        for (int32_t budget : {bench::slicing{}.budget, 1}) {
            const std::string why = paged_run_differs(b, rc, called, budget);
            if (!why.empty() && failed++ < 20)
                ADD_FAILURE() << std::hex << rc.opcode << std::dec << " " << rc.shape << " in slices of " << budget
                              << " differs through pages:" << why;
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_EQ(failed, 0);
}

}  // namespace
