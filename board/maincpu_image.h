// The 1,840-byte machine-state image of the 68EC020 object, written and read field
// by field: padding, reserved bytes and the ranges that hold host pointers are
// written as zeros, and a load leaves those pointer ranges as the live object has
// them (its callbacks, hooks, instruction count and dispatch table pointers).
#pragma once
#include <cstddef>
#include <cstdint>

#include "cpu/m68ec020/m68ec020.h"

constexpr size_t maincpu_image_size = 1840;

void maincpu_image_save(const m68ec020_cpu& cpu, uint8_t (&image)[maincpu_image_size]);
void maincpu_image_load(m68ec020_cpu& cpu, const uint8_t (&image)[maincpu_image_size]);
// False, with a reason, when a value of the loaded object lies outside the set of
// values the core can hold (stack-bank flags, masks, run states), or a model
// constant (status-register mask, cycle adjustments) is not the 68EC020's.
bool maincpu_state_check(const m68ec020_cpu& cpu, char* error, size_t error_size);
