#pragma once
// Opcode descriptor rows and how an instruction family contributes them.
//
// A family is one source file, m68ec020_ops_<name>.cpp, that defines
//     void m68ec020_rows_<name>(m68ec020_row_sink& rows);
// (the build lists every such file for the decode-table builder, in name
// order). The function adds one row per
// handler: the opcode pattern (match, mask), the base cycles on the 68EC020,
// the handler and its name. Handlers are free functions
//     void f(m68ec020_cpu&);
// that the dispatch calls directly; handler_of<f>() names one where a row is
// added, so the row and the handler are generated from the same table and
// cannot drift apart. The builder sorts all rows by the number of mask bits (fewest
// first, ties in registration order), so a more specific row wins.

#include "cpu/m68ec020/m68ec020.h"
#include "cpu/m68ec020/m68ec020_ea.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The instruction groups of the opcode space (the dispatch check counts each).
enum class m68ec020_group : std::uint8_t {
    traps,        // TRAP, TRAPV, TRAPcc, ILLEGAL and unassigned, BKPT, line 1010, line 1111
    arith,        // add, subtract, compare, negate, test, extend
    moves,        // MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, CLR, LEA, PEA, EXG, SWAP
    logical,      // AND, OR, EOR and their immediates (also to CCR and SR), NOT, TAS
    flow,         // Bcc, BRA, BSR, DBcc, JMP, JSR, RTS, RTR, RTD, LINK, UNLK, NOP
    shifts,       // shifts and rotates
    coprocessor,  // coprocessor, floating-point and memory-management encodings
    bit,          // BTST, BCHG, BCLR, BSET
    muldiv,       // multiply and divide
    bounds,       // CHK, CHK2, CMP2, CAS, CAS2
    scc,          // set on condition
    bcd,          // ABCD, SBCD, NBCD, PACK, UNPK
    sysctl,       // SR/CCR/USP moves, MOVEC, MOVES, RTE, STOP, RESET, CALLM, RTM
    bitfield,     // BFxxx
    count
};

struct m68ec020_row {
    std::uint16_t match;
    std::uint16_t mask;
    std::uint8_t cycles;
    m68ec020_group group;
    m68ec020_cpu::opcode_handler handler;
    std::string name;
};

template <void (*F)(m68ec020_cpu&)>
inline m68ec020_cpu::opcode_handler handler_of() {
    return F;
}

class m68ec020_row_sink {
public:
    explicit m68ec020_row_sink(std::vector<m68ec020_row>& rows) : rows_(rows) {}

    // Group of the rows added from here on.
    void set_group(m68ec020_group g) { group_ = g; }

    void add(std::uint16_t match, std::uint16_t mask, std::uint8_t cycles, m68ec020_cpu::opcode_handler h,
             std::string name) {
        rows_.push_back({static_cast<std::uint16_t>(match & mask), mask, cycles, group_, h, std::move(name)});
    }

private:
    std::vector<m68ec020_row>& rows_;
    m68ec020_group group_ = m68ec020_group::traps;
};

// Fills a name pattern: every '%' becomes the mode token ("op_move_w_%_sr").
inline std::string row_name(std::string_view pattern, std::string_view token) {
    std::string out;
    for (char ch : pattern) {
        if (ch == '%') out += token;
        else out += ch;
    }
    return out;
}

// One addressing mode of an instruction and its base cycles.
struct ea_cost {
    ea_mode mode;
    std::uint8_t cycles;
};

// Adds one row per entry of Costs for an instruction whose effective address is
// in bits 5-0 of base: the handler is H<mode>::run, the name the pattern with
// the mode token. Costs must be a constexpr array of ea_cost with static storage:
//     constexpr ea_cost scc_modes[] = {{ea_mode::d, 4}, {ea_mode::ind, 10}, ...};
//     template <ea_mode M> using seq = scc_handler<7, M>;
//     add_ea_rows<seq, scc_modes>(rows, 0x57C0, "op_seq_b_%");
// fixed is the mask of the opcode bits above the field that the rows test;
// leave a register field open with it (ADD <ea>,Dn: base 0xD000, fixed 0xF1C0).
template <template <ea_mode> class H, const auto& Costs>
void add_ea_rows(m68ec020_row_sink& rows, std::uint16_t base, std::string_view pattern,
                 std::uint16_t fixed = 0xFFC0) {
    constexpr std::size_t n = std::size(Costs);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (rows.add(static_cast<std::uint16_t>(base | ea_field(Costs[I].mode).match),
                  static_cast<std::uint16_t>((fixed & 0xFFC0) | ea_field(Costs[I].mode).mask), Costs[I].cycles,
                  handler_of<&H<Costs[I].mode>::run>(), row_name(pattern, ea_token(Costs[I].mode))),
         ...);
    }(std::make_index_sequence<n>{});
}

// Calls f(std::integral_constant<unsigned, I>{}) for I = 0 .. N-1: instantiates
// one handler per condition, register or size without writing each out.
template <unsigned N, class F>
void for_each_index(F&& f) {
    [&]<unsigned... I>(std::integer_sequence<unsigned, I...>) {
        (f(std::integral_constant<unsigned, I>{}), ...);
    }(std::make_integer_sequence<unsigned, N>{});
}

// Condition names in handler names, by condition number (opcode bits 11-8).
inline constexpr const char* condition_names[16] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                                    "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};

// ---- the descriptor list, for the dispatch check and diagnostics ---------------
// All rows in dispatch order (after the sort); valid once the tables are built.
const std::vector<m68ec020_row>& m68ec020_descriptors();
// The row that opcode dispatches to.
const m68ec020_row& m68ec020_row_of(std::uint16_t opcode);
// Number of rows each family contributes before sorting, for tests.
struct m68ec020_family_info {
    const char* name;
    std::size_t rows;
};
const std::vector<m68ec020_family_info>& m68ec020_families();
