#include "known_differences.h"

#include <algorithm>

namespace m68k_bench {

std::vector<known_difference>& registry() {
    static std::vector<known_difference> rules;
    return rules;
}

known_difference_registrar::known_difference_registrar(const known_difference& k) { registry().push_back(k); }

namespace {

// The group-0 frame: the core writes its seven words at SSP -2, -6, -4, -8, -10, -14,
// -12, after 4 internal cycles, and spends 2 more between the handler's two prefetches
// (50 cycles in all, 8 more for the faulting access itself). The reference writes the
// same words from -2 down to -14 and places its internal cycles elsewhere, taking 2
// cycles less when the faulting access was a prefetch after a vector fetch. The core
// keeps its own order and timing; the words, the final registers and memory must agree.
}  // namespace

std::vector<bus_access> frames_descending(const case_run& run, size_t& first_frame) {
    std::vector<bus_access> ours = reference_view(run);
    first_frame = ours.size();
    for (size_t i = 0; i < ours.size();) {
        if (ours[i].status != 0x29) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < ours.size() && ours[j].status == 0x29) j++;
        first_frame = std::min(first_frame, i);
        std::stable_sort(ours.begin() + long(i), ours.begin() + long(j),
                         [](const bus_access& a, const bus_access& b) { return (a.address & 0xFFFFFF) > (b.address & 0xFFFFFF); });
        i = j;
    }
    return ours;
}

namespace {

bool group0_frame(const reference_case& rc, const case_run& run) {
    if (!run.address_error || run.outcome.runaway) return false;
    const comparison c = compare_with_reference(rc, run);
    if (!c.registers.empty() || !c.memory.empty()) return false;
    const int64_t extra = run.outcome.cycles - rc.cycles;
    if (extra != 0 && extra != 2) return false;
    size_t first_frame = 0;
    const std::vector<bus_access> ours = frames_descending(run, first_frame);
    return compare_bus(rc, ours, first_frame).empty();
}

// A second address error while the first one's handler is fetched (its vector holds an
// odd address): the reference halts after the vector fetch, while here the address
// error is taken again, and again, until a reset. Up to the halt the runs must agree.
bool double_fault(const reference_case& rc, const case_run& run) {
    if (!run.address_error || rc.bus.size() < 2) return false;
    const reference_access& hi = rc.bus[rc.bus.size() - 2];
    const reference_access& lo = rc.bus.back();
    if (hi.write || lo.write || hi.address != 0x00000C || lo.address != 0x00000E || !(lo.data & 1)) return false;
    size_t first_frame = 0;
    std::vector<bus_access> ours = frames_descending(run, first_frame);
    if (ours.size() < rc.bus.size()) return false;
    ours.resize(rc.bus.size());
    return compare_bus(rc, ours, first_frame).empty();
}

}  // namespace

const std::vector<known_difference>& known_differences() {
    static const std::vector<known_difference> rules = [] {
        std::vector<known_difference> r = {
        {"group-0 frame order and timing",
         "the address-error sequence writes its frame in the order -2, -6, -4, -8, -10, -14, -12 with 4 internal "
         "cycles before the first write and 2 between the prefetches; the reference writes from -2 downwards with "
         "its own internal cycles",
         group0_frame},
        {"double fault",
         "a fault while the address-error handler is fetched takes the address error again (there is no halt on a "
         "double fault); the reference halts there",
         double_fault},
        };
        r.insert(r.end(), registry().begin(), registry().end());
        return r;
    }();
    return rules;
}

const known_difference* explain(const reference_case& rc, const case_run& run) {
    for (const known_difference& k : known_differences())
        if (k.explains(rc, run)) return &k;
    return nullptr;
}

}  // namespace m68k_bench
