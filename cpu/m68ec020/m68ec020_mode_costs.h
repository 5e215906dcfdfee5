#pragma once
// Base cycles by addressing mode that several instruction groups share: byte
// sources, read-modify-write memory destinations, and Dn-or-memory destinations.
#include "cpu/m68ec020/m68ec020_rows.h"

namespace mode_costs {

// Byte sources of the <ea>,Dn forms (ADD, SUB, CMP, AND, OR): no An for bytes.
inline constexpr ea_cost source_b[] = {
    {ea_mode::d, 2},    {ea_mode::ind, 6},  {ea_mode::inc, 6},    {ea_mode::inc7, 6},   {ea_mode::dec, 7},
    {ea_mode::dec7, 7}, {ea_mode::disp, 7}, {ea_mode::idx, 9},    {ea_mode::absw, 6},   {ea_mode::absl, 6},
    {ea_mode::pcdisp, 7}, {ea_mode::pcidx, 9}, {ea_mode::imm, 4},
};

// Memory destinations of the read-modify-write forms (every size costs the same).
inline constexpr ea_cost memory_b[] = {
    {ea_mode::ind, 8},  {ea_mode::inc, 8}, {ea_mode::inc7, 8}, {ea_mode::dec, 9},  {ea_mode::dec7, 9},
    {ea_mode::disp, 9}, {ea_mode::idx, 11}, {ea_mode::absw, 8}, {ea_mode::absl, 8},
};
inline constexpr ea_cost memory_wl[] = {
    {ea_mode::ind, 8}, {ea_mode::inc, 8}, {ea_mode::dec, 9}, {ea_mode::disp, 9},
    {ea_mode::idx, 11}, {ea_mode::absw, 8}, {ea_mode::absl, 8},
};

// Dn or memory (the immediates, NEG, NEGX, NOT, EOR, ADDQ/SUBQ bytes).
inline constexpr ea_cost data_alterable_b[] = {
    {ea_mode::d, 2},   {ea_mode::ind, 8},  {ea_mode::inc, 8},  {ea_mode::inc7, 8}, {ea_mode::dec, 9},
    {ea_mode::dec7, 9}, {ea_mode::disp, 9}, {ea_mode::idx, 11}, {ea_mode::absw, 8}, {ea_mode::absl, 8},
};
inline constexpr ea_cost data_alterable_wl[] = {
    {ea_mode::d, 2},    {ea_mode::ind, 8}, {ea_mode::inc, 8},  {ea_mode::dec, 9},
    {ea_mode::disp, 9}, {ea_mode::idx, 11}, {ea_mode::absw, 8}, {ea_mode::absl, 8},
};

}  // namespace mode_costs
