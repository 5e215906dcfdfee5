# libFuzzer targets on the board's loaders (only with -DVM_FUZZ=ON and clang; see
# cmake/VmFuzz.cmake): the machine state, and the ROM archive's check and assembly.
# Each writes its seeds into an empty corpus folder with the project's own tools.
if(VM_FUZZ)
  set(board_fuzz_defs BOARD_PROG_DIR="${CMAKE_CURRENT_BINARY_DIR}/m68k"
                      BOARD_ROMSET_DIR="${CMAKE_CURRENT_BINARY_DIR}/fuzz_sets")
  vm_fuzz_target(board_state_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/state_fuzz.cpp
    DEPS board romset_builder_lib DEFS ${board_fuzz_defs} OPTIONS -max_len=262144)
  add_dependencies(board_state_fuzz board_programs)
  vm_fuzz_target(rom_set_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/rom_set_fuzz.cpp
    DEPS board romset_builder_lib DEFS ${board_fuzz_defs} OPTIONS -max_len=400000)
  add_dependencies(rom_set_fuzz board_programs)
endif()
