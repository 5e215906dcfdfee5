# Programs of the multiply/divide, bounds-check/compare-and-swap and bit-field tests.
m68ec020_programs(muldiv programs/muldiv_cases.s programs/muldiv_modes.s
                  programs/bounds_cases.s programs/bounds_modes.s
                  programs/bitfield_cases.s programs/bitfield_modes.s)
