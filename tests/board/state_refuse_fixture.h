// The fixture of the tests that feed a started machine crafted state blobs: a good
// blob with a queued line event, and the checks that a blob is refused for exactly its
// reason (the machine then as it was) or taken whole.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "machine_state_layout.h"

namespace board_test {

// One edit of a blob (the good one unless `from` names another) and what loading the
// result must give: a refusal for `reason`, or, with no reason, the blob taken whole.
struct edge_case {
    std::string what;
    std::string reason;
    std::function<void(std::vector<uint8_t>&)> edit;
    const std::vector<uint8_t>* from = nullptr;
};

class state_refuse_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        m = started_machine("vblank_count");
        run_frames(*m, 2);
        // A queued main-CPU line event gives the blob an anonymous timer entry.
        m->maincpu_exec.set_input_line(5, mv::line_assert);
        good = saved(*m);
        lay = layout_of(good);
    }

    // Loads the blob, expects a refusal for exactly `reason` (the whole text: a word of
    // it could come from a later check that refuses the blob for another cause; empty
    // for a cut, which any check may be the first to see), and expects the machine to
    // be as it was.
    void expect_refused(const std::vector<uint8_t>& blob, const std::string& reason, const std::string& what) {
        char err[200] = {};
        const bool loaded = m->load_state(blob.data(), blob.size(), err, sizeof(err));
        EXPECT_FALSE(loaded) << what;
        if (loaded) {
            // Taken after all: running on from a blob the loader should refuse proves
            // nothing more (it may not even run: a quantum of 0 never ends a slice).
            ASSERT_TRUE(m->load_state(good.data(), good.size())) << what;
            return;
        }
        if (reason.empty()) EXPECT_NE(err[0], '\0') << what << ": refused without a reason";
        else EXPECT_EQ(std::string(err), reason) << what;
        const bool unchanged = saved(*m) == good;
        EXPECT_TRUE(unchanged) << what << ": the machine changed";
        // A refusal that left the good state byte for byte leaves nothing new to run
        // on from: that state is run on once per test.
        if (!unchanged || !good_runs_on) expect_own_saves_load(what);
        good_runs_on = good_runs_on || unchanged;
    }

    // Its own saves a few frames on load again; then the good blob goes back.
    void expect_own_saves_load(const std::string& what) {
        EXPECT_EQ(own_save_refused(*m, 8), "") << what << ": a later save of the machine is refused";
        ASSERT_TRUE(m->load_state(good.data(), good.size())) << what;
    }

    // Loads the blob, expects it taken whole (it saves back to itself), then puts the
    // good blob back.
    void expect_loaded(const std::vector<uint8_t>& blob, const std::string& what) {
        char err[200] = {};
        EXPECT_TRUE(m->load_state(blob.data(), blob.size(), err, sizeof(err)))
            << what << ": refused, \"" << err << "\"";
        EXPECT_EQ(saved(*m), blob) << what << ": saved again to other bytes";
        ASSERT_TRUE(m->load_state(good.data(), good.size())) << what;
    }

    // Runs each case. A row whose edit leaves its blob as it was tests nothing (the
    // value it names is the blob's already, or the edit missed its field): it fails,
    // by its name, and is mended to start from a blob that holds another value.
    void run_edges(const std::vector<edge_case>& cases) {
        for (const edge_case& c : cases) {
            const std::vector<uint8_t>& from = c.from ? *c.from : good;
            std::vector<uint8_t> blob = from;
            c.edit(blob);
            if (blob == from) {
                ADD_FAILURE() << c.what << ": the edit changes nothing in the blob it starts from";
                continue;
            }
            if (c.reason.empty()) expect_loaded(blob, c.what);
            else expect_refused(blob, c.reason, c.what);
        }
    }

    bool good_runs_on = false;
    std::unique_ptr<w5_machine> m;
    std::vector<uint8_t> good;
    state_layout lay;
};

// Rebuilds the active list of the good blob from a chosen list of entries.
inline std::vector<uint8_t> with_active(const std::vector<uint8_t>& good, const state_layout& lay,
                                        const std::vector<state_layout::entry>& keep) {
    std::vector<uint8_t> b(good.begin(), good.begin() + ptrdiff_t(state_layout::active_count));
    b.resize(b.size() + 4);
    put_le<uint32_t>(b, state_layout::active_count, uint32_t(keep.size()));
    for (const auto& e : keep) {
        const size_t n = e.index < 0 ? 49 : 4;
        b.insert(b.end(), good.begin() + ptrdiff_t(e.offset), good.begin() + ptrdiff_t(e.offset + n));
    }
    b.insert(b.end(), good.begin() + ptrdiff_t(lay.cpu_image), good.end());
    return b;
}

}  // namespace board_test
