// Each state table row (tables/*.tab) run on the core: status codes in order, the
// labels stored one cycle per slice, and the cycles.
#include <gtest/gtest.h>

#include "state_tables.h"

using namespace m68k_bench;

TEST(StateTables, EveryRowHoldsOnTheCore) {
    std::string error;
    const std::vector<table_row> rows = read_state_tables(error);
    EXPECT_EQ(error, "");
    ASSERT_FALSE(rows.empty());
    int failed = 0;
    for (const table_row& row : rows) {
        const std::string why = check_row(row);
        if (!why.empty() && ++failed <= 60) ADD_FAILURE() << row.file << ":" << row.line << " " << row.stem << ":" << why;
    }
    std::printf("state table rows: %zu, failed: %d\n", rows.size(), failed);
}
