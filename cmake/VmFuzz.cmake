# libFuzzer targets (configure with clang and -DVM_FUZZ=ON). Included before the
# source folders, so every target of the build gets the sanitizers. The fuzzer's
# coverage goes where a fuzz target can reach: the project's libraries (vm_library
# and vm_fuzz_coverage) and the fuzz targets' own sources. The test binaries, their
# benches and the tools are left without it: a fuzzer never runs them, and its
# callbacks would only slow the suite that shares this build.
#
# The emulation itself (the CPUs' instruction bodies, the sound chips' and the
# video's inner loops, marked with vm_fuzz_edges_only) keeps the edge counters,
# which still lead a state fuzzer into code a loaded state steers, but not the
# callback at every comparison: there it is a call per emulated step, which cost
# the sanitized tests of the sound CPU half their time and buys the loaders'
# fuzzers nothing (their checks are in the loaders, which keep it).
#
# Each target registers two CTest tests that start from an empty corpus folder,
# which the target fills with its own seeds (built with the project's tools):
#   <name>_brief  about 20 seconds, label "fuzz" (CI runs these),
#   <name>_long   VM_FUZZ_LONG_SECONDS, labels "fuzz_long" and "slow".
# A target given COVERS functions registers a third test, <name>_covers (label
# "fuzz"), that runs it once over its seeds and fails unless their coverage
# reaches each of those functions.
# The custom target fuzz_targets builds every target and nothing else.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VM_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()
set(VM_FUZZ_BRIEF_SECONDS 20 CACHE STRING "Length of each brief fuzz run (label fuzz)")
set(VM_FUZZ_LONG_SECONDS 1800 CACHE STRING "Length of each long fuzz run (label slow)")

add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
set(VM_FUZZ_COVERAGE_FLAGS -fsanitize=fuzzer-no-link
    -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzz_coverage_ignore.txt)
add_custom_target(fuzz_targets)
# The coverage check names functions: the sanitizers' symbolizer must be found.
find_program(VM_LLVM_SYMBOLIZER NAMES llvm-symbolizer llvm-symbolizer-16 llvm-symbolizer-15 llvm-symbolizer-14)

# vm_fuzz_target(NAME SOURCES... DEPS... DEFS... OPTIONS... COVERS...): a libFuzzer
# binary; OPTIONS are extra libFuzzer flags of both runs (e.g. -max_len=N); COVERS
# names functions its seeds must reach.
function(vm_fuzz_target name)
  cmake_parse_arguments(VF "" "" "SOURCES;DEPS;DEFS;OPTIONS;COVERS" ${ARGN})
  add_executable(${name} ${VF_SOURCES})
  vm_fuzz_coverage(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${VF_DEPS})
  target_compile_definitions(${name} PRIVATE ${VF_DEFS})
  add_dependencies(fuzz_targets ${name})
  foreach(run brief long)
    if(run STREQUAL brief)
      set(seconds ${VM_FUZZ_BRIEF_SECONDS})
      set(labels fuzz)
    else()
      set(seconds ${VM_FUZZ_LONG_SECONDS})
      set(labels "fuzz_long;slow")
    endif()
    add_test(NAME ${name}_${run}
      COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DSECONDS=${seconds}
              -DCORPUS=${CMAKE_CURRENT_BINARY_DIR}/${name}_${run}_corpus "-DOPTIONS=${VF_OPTIONS}"
              -P ${PROJECT_SOURCE_DIR}/cmake/run_fuzz.cmake)
    math(EXPR limit "${seconds} * 2 + 120")
    set_tests_properties(${name}_${run} PROPERTIES LABELS "${labels}" TIMEOUT ${limit})
  endforeach()
  if(VF_COVERS)
    add_test(NAME ${name}_covers
      COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DCORPUS=${CMAKE_CURRENT_BINARY_DIR}/${name}_covers_corpus
              "-DFUNCTIONS=${VF_COVERS}" -DSYMBOLIZER=${VM_LLVM_SYMBOLIZER}
              -P ${PROJECT_SOURCE_DIR}/cmake/fuzz_covers.cmake)
    set_tests_properties(${name}_covers PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()
