// Every built state against the single-instruction cases of an independent
// cycle-exact 68000 model (both files), with the space of every access checked, and every case again split at every access
// (with and without a save and a load into another device at each split), runaway
// runs included up to their cycle limit: the split runs must equal the unsplit one
// in bus traffic, timing, registers, memory and state block. Under the sanitizers
// the split sweeps take a subset that holds every shape and kind of run.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "access_spaces.h"
#include "known_differences.h"
#include "reference_cases.h"

using namespace m68k_bench;

namespace {

bool built(const bench& b, const reference_case& rc) {
    return m68000_device::state_built(b.cpu->decode_table[rc.opcode]);
}

}  // namespace

// Both shared files are there where a run requires them, so a run without them cannot
// pass for one with them.
TEST(ReferenceCases, TheSharedFilesAreThereWhereARunRequiresThem) {
    const std::string missing = missing_reference_files();
    if (!missing.empty() && !reference_cases_required())
        GTEST_SKIP() << "not required here; missing: " << missing;
    EXPECT_EQ(missing, "") << "the shared reference cases are required (M68000_REFERENCE_CASES_REQUIRED)";
}

// A compressed file cut short reads as far as the cut without a read error (zlib
// tells only at the close): it must show as unreadable, not as a smaller set of cases.
TEST(ReferenceCases, ATruncatedFileIsReportedUnreadable) {
    char folder_name[] = "/tmp/m68000_reference_cases_XXXXXX";
    ASSERT_NE(mkdtemp(folder_name), nullptr);
    const std::filesystem::path folder = folder_name;
    struct removed_at_end {
        std::filesystem::path p;
        ~removed_at_end() { std::filesystem::remove_all(p); }
    } const remove_folder{folder};
    const std::string whole = (folder / "whole.txt.gz").string(), cut = (folder / "cut.txt.gz").string();
    std::string text;
    for (uint32_t i = 0; i < 400; i++) {
        char line[160];
        std::snprintf(line, sizeof line, "case %04x NOP\nI %08x %08x 0 0\nC %u\n", 0x4E71u, i * 2654435761u,
                      i * 40503u ^ 0x5A5A5A5Au, 4 + i % 7);
        text += line;
    }
    gzFile out = gzopen(whole.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(gzwrite(out, text.data(), unsigned(text.size())), int(text.size()));
    EXPECT_EQ(gzclose(out), Z_OK);
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 64u);
    std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));

    EXPECT_EQ(missing_cases_in({whole}), "") << "the whole file gives its cases";
    EXPECT_EQ(missing_cases_in({whole, cut}), cut + " (unreadable)");
}

TEST(ReferenceCases, BuiltStatesAgreeWithTheReferenceModel) {
    M68000_NEED_REFERENCE_CASES();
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
        // Where a rule applies, its expectation and nothing else: the reference's own
        // result fails there like any other.
        const expectation x = expected_run(rc);
        comparison cmp = compare_with_reference(x.e, r);
        cmp.bus += check_spaces(rc, r);
        std::string rules;
        for (const known_difference* k : x.rules) rules += std::string(rules.empty() ? "" : " then ") + k->name;
        if (cmp.agrees() && !x.also) {
            if (!rules.empty()) explained[rules][rc.file]++;
            continue;
        }
        failed_per_file[rc.file]++;
        failed_states[m68000_device::state_stem(b.cpu->decode_table[rc.opcode])]++;
        if (++failed <= 40)
            ADD_FAILURE() << std::hex << rc.opcode << std::dec << " " << rc.shape << " ("
                          << m68000_device::state_stem(b.cpu->decode_table[rc.opcode]) << ")"
                          << (rules.empty() ? "" : ", expected by " + rules)
                          << (x.also ? std::string(", also matched by ") + x.also->name : "") << ":" << cmp.text();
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
    // Every rule must still apply somewhere: a rule that matches nothing is dead.
    for (const known_difference& k : known_differences()) {
        bool seen = false;
        for (const auto& [name, counts] : explained) seen |= name.find(k.name) != std::string::npos;
        EXPECT_TRUE(seen) << "no case for the rule " << k.name;
    }
    for (const auto& [file, n] : per_file) {
        const std::string p = reference_case_files[file & 1];
        std::printf("%s: %d cases run\n", p.substr(p.find_last_of('/') + 1).c_str(), n);
        for (const auto& [name, counts] : explained) {
            auto it = counts.find(file);
            if (it != counts.end()) std::printf("  expected by %s: %d cases\n", name.c_str(), it->second);
        }
    }
    EXPECT_EQ(failed, 0);
}

// Each pair of rules that compose (one applying after the other, or one building on
// the other's builder), on the first case where the pair makes the expectation: the
// run equals the composed expectation and neither the reference's record nor the
// first rule's expectation alone.
TEST(ReferenceCases, EachComposedPairOfRulesShowsOnACaseOfItsOwn) {
    M68000_NEED_REFERENCE_CASES();
    struct pair {
        const known_difference *first, *second;
        bool shown = false;
    };
    std::vector<pair> pairs;
    for (const known_difference& k : known_differences()) {
        for (const char* n : k.then) pairs.push_back({&k, find_rule(n)});
        if (k.builds_on) pairs.push_back({&k, find_rule(k.builds_on)});
    }
    ASSERT_FALSE(pairs.empty());
    bench b;
    size_t left = pairs.size();
    for (const reference_case& rc : reference_cases()) {
        if (!left) break;
        if (!built(b, rc)) continue;
        const expectation x = expected_run(rc);
        if (x.rules.empty()) continue;
        for (pair& p : pairs) {
            if (p.shown || x.rules[0] != p.first) continue;
            const bool chained = x.rules.size() > 1 && x.rules[1] == p.second;
            if (!chained && (!p.first->builds_on || std::strcmp(p.first->builds_on, p.second->name) != 0)) continue;
            const case_run r = run_case(b, rc, {});
            SCOPED_TRACE(std::string(p.first->name) + " with " + p.second->name);
            EXPECT_TRUE(compare_with_reference(x.e, r).agrees()) << compare_with_reference(x.e, r).text();
            EXPECT_FALSE(compare_with_reference(rc, r).agrees());
            reference_case alone;
            ASSERT_TRUE(p.first->expect(rc, alone));
            if (chained) {
                EXPECT_FALSE(compare_with_reference(alone, r).agrees());
            }
            p.shown = true;
            left--;
        }
    }
    for (const pair& p : pairs)
        EXPECT_TRUE(p.shown) << "no case shows " << p.first->name << " with " << (p.second ? p.second->name : "?");
}

// Every swept case run again in slices of each budget `budgets` gives for it (with a
// save and a load into another device at every slice end when `save_load`), against
// its unsplit run. A runaway run stops at the same access whatever the slicing.
// The sweep is cut into `parts` tests that take every part-th swept case (each
// chooses the swept cases alike), so the shards of a parallel run share it.
void sweep_splits(bool save_load, std::vector<int32_t> (*budgets)(const case_run& whole), int part, int parts) {
    bench b;
    int failed = 0, swept_cases = 0, taken = 0;
    std::set<std::string> seen;
    for (const reference_case& rc : reference_cases()) {
        if (!built(b, rc)) continue;
        const case_run whole = run_case(b, rc, {});
        if (!swept_case(rc, whole, seen)) continue;
        if (swept_cases++ % parts != part) continue;
        taken++;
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
    std::printf("cases swept: %d of %d\n", taken, swept_cases);
    EXPECT_GT(taken, 0);
    EXPECT_EQ(failed, 0);
}

constexpr int sweep_parts = 4;
class ReferenceCaseSweep : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceCaseSweep, SplitAtEveryCycleGivesTheSameRun) {
    M68000_NEED_REFERENCE_CASES();
    sweep_splits(
        false,
        [](const case_run& whole) {
            std::vector<int32_t> every;
            for (int32_t budget = 1; budget <= whole.outcome.cycles; budget++) every.push_back(budget);
            return every;
        },
        GetParam(), sweep_parts);
}

TEST_P(ReferenceCaseSweep, SaveAndLoadAtEverySplitGivesTheSameRun) {
    M68000_NEED_REFERENCE_CASES();
    // Slices of 1 split the run behind every access; 3 and 6 end slices between them too.
    sweep_splits(true, [](const case_run&) { return std::vector<int32_t>{1, 3, 6}; }, GetParam(), sweep_parts);
}

INSTANTIATE_TEST_SUITE_P(Part, ReferenceCaseSweep, ::testing::Range(0, sweep_parts));
