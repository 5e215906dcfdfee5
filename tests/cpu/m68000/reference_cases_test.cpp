// Every built state against the single-instruction cases of an independent
// cycle-exact 68000 model (both files), and every case again split at every access
// (with and without a save and a load into another device at each split), runaway
// runs included up to their cycle limit: the split runs must equal the unsplit one
// in bus traffic, timing, registers, memory and state block. Under the sanitizers
// the split sweeps take a subset that holds every shape and kind of run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "known_differences.h"
#include "reference_cases.h"

using namespace m68k_bench;

namespace {

bool built(const bench& b, const reference_case& rc) {
    return m68000_device::state_built(b.cpu->decode_table[rc.opcode]);
}

void skip_without_cases() {
    if (reference_cases().empty()) GTEST_SKIP() << "the shared reference cases are not there: " << M68000_REFERENCE_CASES;
}

}  // namespace

TEST(ReferenceCases, BuiltStatesAgreeWithTheReferenceModel) {
    skip_without_cases();
    bench b;
    // Per rule, the cases it explains in each file.
    std::map<std::string, std::map<int, int>> explained;
    std::map<int, int> per_file, failed_per_file;
    std::map<std::string, int> failed_states;
    int run = 0, failed = 0;
    for (const reference_case& rc : reference_cases()) {
        if (!built(b, rc)) continue;
        run++;
        per_file[rc.file]++;
        const case_run r = run_case(b, rc, {});
        const comparison cmp = compare_with_reference(rc, r);
        if (cmp.agrees()) continue;
        if (const known_difference* k = explain(rc, r)) {
            explained[k->name][rc.file]++;
            continue;
        }
        failed_per_file[rc.file]++;
        failed_states[m68000_device::state_stem(b.cpu->decode_table[rc.opcode])]++;
        if (++failed <= 40)
            ADD_FAILURE() << std::hex << rc.opcode << std::dec << " " << rc.shape << " ("
                          << m68000_device::state_stem(b.cpu->decode_table[rc.opcode]) << "):" << cmp.text();
    }
    std::printf("built states: %u of %u; reference cases run: %d of %zu; failed: %d\n",
                m68000_device::built_state_count(), m68000_device::state_count, run, reference_cases().size(), failed);
    if (failed) {
        std::printf("failed per file: %d, %d\n", failed_per_file[0], failed_per_file[1]);
        std::vector<std::pair<int, std::string>> worst;
        for (const auto& [stem, n] : failed_states) worst.push_back({-n, stem});
        std::sort(worst.begin(), worst.end());
        std::printf("failed states:");
        for (size_t i = 0; i < worst.size() && i < 12; i++) std::printf(" %s %d", worst[i].second.c_str(), -worst[i].first);
        std::printf("%s\n", worst.size() > 12 ? " ..." : "");
    }
    const std::string paths[2] = {M68000_REFERENCE_CASES, M68000_REFERENCE_CASES_MORE};
    for (const auto& [file, n] : per_file) {
        const std::string& p = paths[file & 1];
        std::printf("%s: %d cases run\n", p.substr(p.find_last_of('/') + 1).c_str(), n);
        for (const auto& [name, counts] : explained) {
            auto it = counts.find(file);
            if (it != counts.end()) std::printf("  known difference %s: %d cases\n", name.c_str(), it->second);
        }
    }
    EXPECT_EQ(failed, 0);
}

// Every swept case run again in slices of each budget `budgets` gives for it (with a
// save and a load into another device at every slice end when `save_load`), against
// its unsplit run. A runaway run stops at the same access whatever the slicing.
void sweep_splits(bool save_load, std::vector<int32_t> (*budgets)(const case_run& whole)) {
    bench b;
    int failed = 0, swept_cases = 0;
    std::set<std::string> seen;
    for (const reference_case& rc : reference_cases()) {
        if (!built(b, rc)) continue;
        const case_run whole = run_case(b, rc, {});
        if (!swept_case(rc, whole, seen)) continue;
        swept_cases++;
        for (int32_t budget : budgets(whole)) {
            bench::slicing how;
            how.budget = budget;
            how.save_load = save_load;
            const std::string why = compare_runs(whole, run_case(b, rc, how));
            if (!why.empty() && ++failed <= 20)
                ADD_FAILURE() << std::hex << rc.opcode << std::dec << " " << rc.shape << " in slices of " << budget
                              << (save_load ? ", saved and loaded" : "") << ":" << why;
        }
    }
    std::printf("cases swept: %d\n", swept_cases);
    EXPECT_EQ(failed, 0);
}

TEST(ReferenceCases, SplitAtEveryCycleGivesTheSameRun) {
    skip_without_cases();
    sweep_splits(false, [](const case_run& whole) {
        std::vector<int32_t> every;
        for (int32_t budget = 1; budget <= whole.outcome.cycles; budget++) every.push_back(budget);
        return every;
    });
}

TEST(ReferenceCases, SaveAndLoadAtEverySplitGivesTheSameRun) {
    skip_without_cases();
    // Slices of 1 split the run behind every access; 3 and 6 end slices between them too.
    sweep_splits(true, [](const case_run&) { return std::vector<int32_t>{1, 3, 6}; });
}
