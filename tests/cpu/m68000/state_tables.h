// The states' tables as test data: for each state, an instruction (its words and a
// few register or memory settings) with the status codes of its bus accesses in
// order, the labels it stores when run one cycle per slice, and its cycles.
//
// A table file, tests/cpu/m68000/tables/<family>.tab, holds one row per line:
//
//     stem | words | setup | codes | labels | cycles
//     nop  | 4E71  | -     | 12    | 2      | 4
//
// words: hex words placed at pc, the first the opcode; setup: "-" or assignments
// "d0=5 a1=2001 usp=4000 ssp=5000 sr=2004 mem:3000=1234" (hex; mem: stores a word);
// codes: hex status codes; labels: decimal, "-" for none; cycles: decimal.
// Defaults: D0-D7 0, A0-A6 0x3000 + 0x100 n, USP 0x4000, SSP 0x5000, sr 0x2700,
// pc 0x1000, memory 0 (so every vector points at 0).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bench_bus.h"

namespace m68k_bench {

struct table_row {
    std::string file;
    int line = 0;
    std::string stem;
    std::vector<uint16_t> words;
    std::string setup;
    std::vector<uint16_t> codes;
    std::vector<uint16_t> labels;
    int64_t cycles = 0;
};

// Every row of every table file; `error` collects rows that do not parse.
std::vector<table_row> read_state_tables(std::string& error);

// Prepares a bench as the row says (words at pc, setup applied, boundary set).
// False with a reason when a setting does not parse.
bool prepare_row(const table_row& row, bench& b, std::string& error);

// Runs the row and says how it differs from what the row gives; empty when it agrees.
std::string check_row(const table_row& row);

// The state number of a stem, or -1.
int state_of_stem(const std::string& stem);

}  // namespace m68k_bench
