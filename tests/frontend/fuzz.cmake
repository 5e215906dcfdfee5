# libFuzzer targets on the frontend's loaders (only with -DVM_FUZZ=ON and clang; see
# cmake/VmFuzz.cmake): the save-state container, movie playback, settings.ini, the
# game profile, the whole --state chain down to the machine, and the command line.
# Each writes its seeds into an empty corpus folder.
if(VM_FUZZ)
  foreach(name state_parse movie_play settings_ini profile command_line)
    vm_fuzz_target(${name}_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp DEPS frontend)
  endforeach()
  vm_fuzz_target(state_chain_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/state_chain_fuzz.cpp
    DEPS frontend romset_builder_lib OPTIONS -max_len=262144
    DEFS FUZZ_PROGRAM="${CMAKE_BINARY_DIR}/tests/board/m68k/ports_copy.bin"
         FUZZ_SET_DIR="${CMAKE_CURRENT_BINARY_DIR}/fuzz_sets")
  add_dependencies(state_chain_fuzz board_programs)
endif()
