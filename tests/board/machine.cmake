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

# The libFuzzer target on the machine-state loader: only with -DVM_FUZZ=ON and clang
# (e.g. -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVM_FUZZ=ON). The
# board's own libraries get the fuzzer's coverage; a bounded run is the "slow" test
# board_state_fuzz, seeded with real blobs that the target writes on first use.
if(VM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VM_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  foreach(lib board sound m68000)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -g)
  endforeach()
  add_executable(board_state_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/state_fuzz.cpp)
  target_compile_options(board_state_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -g)
  target_link_options(board_state_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(board_state_fuzz PRIVATE board romset_builder_lib)
  target_compile_definitions(board_state_fuzz PRIVATE ${board_test_defs})
  add_dependencies(board_state_fuzz board_programs)
  add_test(NAME board_state_fuzz
    COMMAND board_state_fuzz -max_total_time=60 -max_len=3000000 -timeout=60 -rss_limit_mb=8000
            -print_final_stats=1 ${CMAKE_CURRENT_BINARY_DIR}/state_corpus)
  set_tests_properties(board_state_fuzz PROPERTIES LABELS slow TIMEOUT 900)
endif()
