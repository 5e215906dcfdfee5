# Board machine tests: small 68EC020 programs assembled at build time; the tests
# build ROM sets around them at test time with the project's ROM-set builder.
set(board_prog_bins)
foreach(prog vblank_count ports_copy sound_reset eeprom_write_read busy_loop ram_code)
  m68k_assemble(bin ${CMAKE_CURRENT_SOURCE_DIR}/progs/${prog}.s m68020)
  list(APPEND board_prog_bins ${bin})
endforeach()
add_custom_target(board_programs DEPENDS ${board_prog_bins})

set(board_test_defs
  BOARD_PROG_DIR="${CMAKE_CURRENT_BINARY_DIR}/m68k"
  BOARD_ROMSET_DIR="${CMAKE_CURRENT_BINARY_DIR}/machine_sets")

add_dependencies(board_tests board_programs)
target_link_libraries(board_tests PRIVATE romset_builder_lib)
target_compile_definitions(board_tests PRIVATE ${board_test_defs})

vm_benchmark(board_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/machine_bench.cpp DEPS board romset_builder_lib)
if(TARGET board_bench)
  add_dependencies(board_bench board_programs)
  target_compile_definitions(board_bench PRIVATE ${board_test_defs})
endif()
