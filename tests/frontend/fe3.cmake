# libFuzzer targets on the save-state container checks and on movie playback,
# built only with -DVM_FUZZ=ON and clang. The code under test is compiled into
# each target so the fuzzer sees its coverage. Run e.g.:
#   build-fuzz/tests/frontend/state_parse_fuzz -max_total_time=60
if(VM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VM_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(fe3_fuzz_root ${CMAKE_SOURCE_DIR}/frontend)
  set(state_parse_fuzz_srcs ${fe3_fuzz_root}/state_container.cpp)
  set(movie_play_fuzz_srcs ${fe3_fuzz_root}/state_container.cpp ${fe3_fuzz_root}/movie.cpp
      ${fe3_fuzz_root}/notice.cpp)
  foreach(name state_parse movie_play)
    add_executable(${name}_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp ${${name}_fuzz_srcs})
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -g)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name}_fuzz PRIVATE frontend)
  endforeach()
endif()
