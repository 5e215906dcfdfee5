# Helpers shared by every folder's CMakeLists.

# vm_fuzz_coverage(TARGET): with VM_FUZZ, TARGET's sources carry the fuzzer's coverage
# (cmake/VmFuzz.cmake); without it, nothing.
function(vm_fuzz_coverage target)
  if(VM_FUZZ)
    target_compile_options(${target} PRIVATE ${VM_FUZZ_COVERAGE_FLAGS})
  endif()
endfunction()

# vm_fuzz_edges_only(SOURCES...): with VM_FUZZ, these sources of the current folder keep
# the fuzzer's edge coverage but make no callback at each comparison (cmake/VmFuzz.cmake
# says why); their code is the same either way.
function(vm_fuzz_edges_only)
  if(VM_FUZZ)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  endif()
endfunction()

# vm_library(NAME DIR DEPS...): one static library from every .cpp of a folder
# (an interface library while the folder has no sources yet).
function(vm_library name)
  cmake_parse_arguments(VL "" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    vm_fuzz_coverage(${name})
    target_link_libraries(${name} PUBLIC ${VL_DEPS} ${VL_PUBLIC_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${VL_DEPS} ${VL_PUBLIC_LIBS})
  endif()
endfunction()

# vm_test(NAME SOURCES... DEPS... LABELS... [SHARDS n] [TIMEOUT s] [COST c]): a GoogleTest
# binary registered with CTest as n shards (GoogleTest's GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX),
# each running its share of the binary's tests in one process: a process per test
# would spend most of the suite's time starting up, above all under the sanitizers.
# COST (seconds a shard takes, roughly) starts the long shards first where CTest has
# no times of its own yet (a fresh build folder), so the short ones fill in behind.
# Run one test with the binary itself: <binary> --gtest_filter=Suite.Name
set(VM_TEST_SHARDS 4 CACHE STRING "CTest shards of each test binary")
set(VM_TEST_CODE_FLAGS "" CACHE STRING "Extra compile flags of the test binaries' own sources")
option(VM_UNITY_TESTS "Compile each test binary's test files in a few combined sources" OFF)
set(VM_UNITY_TEST_FILES 8 CACHE STRING "Test files per combined source (with VM_UNITY_TESTS)")
set(VM_UNITY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/unity_source.cmake)

# vm_unity_sources(NAME OUT_VAR SOURCES...): with VM_UNITY_TESTS on, the *_test.cpp files
# among SOURCES are replaced by combined sources of up to VM_UNITY_TEST_FILES files each
# (cmake/unity_source.cmake), the rest kept as they are. A test file's own compile is
# mostly what every file repeats (the project's headers, the test framework's templates
# and their code), so a build of every test, as the test command makes, takes about half
# the time; a build that follows one edit recompiles its whole group, so it stays off
# by default. The groups are balanced by size, the largest file first.
function(vm_unity_sources name out_var)
  set(tests "")
  set(others "")
  foreach(src IN LISTS ARGN)
    get_filename_component(abs "${src}" ABSOLUTE)
    if(abs MATCHES "_test\\.cpp$")
      list(APPEND tests "${abs}")
    else()
      list(APPEND others "${abs}")
    endif()
  endforeach()
  list(LENGTH tests count)
  if(NOT VM_UNITY_TESTS OR count LESS 2)
    set(${out_var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  math(EXPR groups "(${count} + ${VM_UNITY_TEST_FILES} - 1) / ${VM_UNITY_TEST_FILES}")
  math(EXPR last "${groups} - 1")
  # Largest first, each into the group with the fewest bytes so far; sizes are padded
  # to a fixed width so that they sort as numbers.
  set(keyed "")
  foreach(t IN LISTS tests)
    file(SIZE "${t}" size)
    string(LENGTH "${size}" digits)
    math(EXPR pad "10 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    list(APPEND keyed "${zeros}${size}|${t}")
  endforeach()
  list(SORT keyed ORDER DESCENDING)
  foreach(g RANGE ${last})
    set(bytes_${g} 0)
    set(files_${g} "")
  endforeach()
  foreach(k IN LISTS keyed)
    string(REGEX REPLACE "^0*([0-9]+)\\|.*" "\\1" size "${k}")
    string(REGEX REPLACE "^[0-9]+\\|" "" t "${k}")
    set(best 0)
    foreach(g RANGE ${last})
      if(bytes_${g} LESS bytes_${best})
        set(best ${g})
      endif()
    endforeach()
    math(EXPR bytes_${best} "${bytes_${best}} + ${size}")
    list(APPEND files_${best} "${t}")
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity)
  set(result ${others})
  foreach(g RANGE ${last})
    list(SORT files_${g})
    string(REPLACE ";" "\n" listing "${files_${g}}")
    set(list_file ${dir}/part_${g}.txt)
    set(old "")
    if(EXISTS ${list_file})
      file(READ ${list_file} old)
    endif()
    if(NOT old STREQUAL "${listing}\n")
      file(WRITE ${list_file} "${listing}\n")
    endif()
    set(out ${dir}/part_${g}.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DOUT=${out} -P ${VM_UNITY_SCRIPT}
      DEPENDS ${files_${g}} ${list_file} ${VM_UNITY_SCRIPT}
      COMMENT "Combining ${name}'s test files, part ${g}" VERBATIM)
    list(APPEND result ${out})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# The flags of every test binary's own files (the libraries they test keep the
# build's). g++ 12 reports its false out-of-bounds copies inside the standard string
# once GoogleTest's header is precompiled (a system header, silent without it).
# VM_TEST_CODE_FLAGS: the test command compiles test files less optimised than the
# code under test, which cuts their compile time while that code stays as built.
function(vm_test_code_flags target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-restrict -Wno-stringop-overflow)
  endif()
  target_compile_options(${target} PRIVATE ${VM_TEST_CODE_FLAGS})
endfunction()

# GoogleTest's header is most of a small test file's compile time: it is precompiled
# once, in a target of its own with the test files' flags, and every test binary
# takes that copy (their definitions differ, but none reaches the header).
function(vm_test_header)
  if(TARGET vm_test_header)
    return()
  endif()
  find_package(GTest REQUIRED)
  set(source ${CMAKE_BINARY_DIR}/vm_test_header.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled GoogleTest header of every test binary.\n")
  add_library(vm_test_header OBJECT ${source})
  target_link_libraries(vm_test_header PRIVATE GTest::gtest)
  target_precompile_headers(vm_test_header PRIVATE <gtest/gtest.h>)
  vm_test_code_flags(vm_test_header)
endfunction()

function(vm_test name)
  cmake_parse_arguments(VT "" "TIMEOUT;SHARDS;COST" "SOURCES;DEPS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  vm_test_header()
  vm_unity_sources(${name} sources ${VT_SOURCES})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${VT_DEPS} GTest::gtest GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM vm_test_header)
  vm_test_code_flags(${name})
  if(NOT VT_TIMEOUT)
    set(VT_TIMEOUT 900)
  endif()
  if(NOT VT_SHARDS)
    set(VT_SHARDS ${VM_TEST_SHARDS})
  endif()
  math(EXPR last "${VT_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}_${i} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}_${i} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${VT_SHARDS};GTEST_SHARD_INDEX=${i}"
      TIMEOUT ${VT_TIMEOUT} LABELS "${VT_LABELS}")
    if(VT_COST)
      set_tests_properties(${name}_${i} PROPERTIES COST ${VT_COST})
    endif()
  endforeach()
endfunction()

# vm_benchmark(NAME SOURCES... DEPS...): a Google Benchmark binary, built but not run by
# ctest; the target "benchmarks" builds them all. Their own sources take the test
# files' extra flags: the optimised build of scripts/test.sh compiles them (unoptimised)
# only so that they keep building; scripts/bench_compare.sh builds them optimised.
if(VM_BENCH)
  add_custom_target(benchmarks)
endif()
function(vm_benchmark name)
  if(NOT VM_BENCH)
    return()
  endif()
  cmake_parse_arguments(VB "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${VB_SOURCES})
  target_link_libraries(${name} PRIVATE ${VB_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_options(${name} PRIVATE ${VM_TEST_CODE_FLAGS})
  add_dependencies(benchmarks ${name})
endfunction()

# VM_TEST_PROGRAMS_FROM: another build folder of this source tree, already built, whose
# test programs this build copies instead of making them again: the assembled and the
# cross-compiled 680x0 programs, and the expected outputs of the C programs' host
# builds. None of them depends on the host compiler or its flags. The test command
# makes them in its first build and copies them into the second; a build that copies
# is as current as the folder it copies from.
set(VM_TEST_PROGRAMS_FROM "" CACHE PATH "Build folder whose test programs this build copies")

# vm_copied_test_program(OUTPUT RESULT_VAR): with VM_TEST_PROGRAMS_FROM set, the rule
# that makes OUTPUT (a path in this build) by copying the file at the same place in
# that folder, and RESULT_VAR true; else RESULT_VAR false and no rule.
function(vm_copied_test_program out result_var)
  if(NOT VM_TEST_PROGRAMS_FROM)
    set(${result_var} FALSE PARENT_SCOPE)
    return()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${out})
  get_filename_component(dir ${out} DIRECTORY)
  set(from ${VM_TEST_PROGRAMS_FROM}/${rel})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${from} ${out}
    DEPENDS ${from}
    COMMENT "Copying ${rel}"
    VERBATIM)
  set(${result_var} TRUE PARENT_SCOPE)
endfunction()

# m68k_assemble(OUT_VAR SOURCE CPU): assembles a 680x0 source into a flat binary in the
# build folder with the cross binutils; OUT_VAR receives the binary's path.
# The program is linked at address 0 (sections .text then .data, no relocation); its
# entry is the reset vector, so the linker is told 0 and nothing about a start symbol.
find_program(M68K_AS m68k-linux-gnu-as)
find_program(M68K_LD m68k-linux-gnu-ld)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy)
function(m68k_assemble out_var source cpu)
  if(NOT M68K_AS OR NOT M68K_OBJCOPY OR NOT M68K_LD)
    message(FATAL_ERROR "binutils-m68k-linux-gnu is needed to assemble the test programs")
  endif()
  get_filename_component(base ${source} NAME_WE)
  get_filename_component(abs ${source} ABSOLUTE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/m68k)
  set(obj ${dir}/${base}.o)
  set(elf ${dir}/${base}.elf)
  set(bin ${dir}/${base}.bin)
  set(${out_var} ${bin} PARENT_SCOPE)
  vm_copied_test_program(${bin} copied)
  if(copied)
    return()
  endif()
  add_custom_command(OUTPUT ${bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${M68K_AS} -${cpu} -I ${CMAKE_CURRENT_SOURCE_DIR} -o ${obj} ${abs}
    COMMAND ${M68K_LD} -Ttext=0 -N -e 0 --no-warn-rwx-segments -o ${elf} ${obj}
    COMMAND ${M68K_OBJCOPY} -O binary ${elf} ${bin}
    DEPENDS ${abs}
    COMMENT "Assembling ${base}.s"
    VERBATIM)
endfunction()
