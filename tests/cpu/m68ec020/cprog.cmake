# Compiled C programs: each source is built for the 68020 with the cross compiler
# (flat binary loaded at address 0) and for the host; the host build's output is the
# expected output of the emulated run, at every level of CPROG_LEVELS. The programs at
# -O2 are also built for the 68000 (<name>_68000.bin), which the sound CPU's tests and benchmarks run; that
# build brings its own multiply and divide helpers, as the cross libgcc needs a 68020.
find_program(M68K_GCC m68k-linux-gnu-gcc)
if(NOT M68K_GCC)
  message(FATAL_ERROR "gcc-m68k-linux-gnu is needed to build the compiled test programs")
endif()

set(cprog_src ${CMAKE_CURRENT_SOURCE_DIR}/cprog)
set(cprog_out ${CMAKE_CURRENT_BINARY_DIR}/cprog)
file(MAKE_DIRECTORY ${cprog_out})
set(cprog_cflags -m68020 -msoft-float -ffreestanding -nostdlib -fno-builtin -Wall -Wextra -Werror
    -Wa,--noexecstack -Wl,--no-warn-rwx-segments -Wl,--build-id=none)
set(cprog_outputs)
set(cprog_68000_outputs)

# The host harness, built once for every host program (unless the programs and their
# expected outputs are copied from another build: VM_TEST_PROGRAMS_FROM).
if(NOT VM_TEST_PROGRAMS_FROM)
  add_library(cprog_host_main OBJECT ${cprog_src}/host_main.c)
  target_compile_definitions(cprog_host_main PRIVATE CPROG_HOST)
endif()
# The host builds only write the expected outputs (the optimised build runs them
# too): the sanitizer build leaves its instrumentation out of all 72 of them.
if((VM_SANITIZE OR VM_FUZZ) AND NOT VM_TEST_PROGRAMS_FROM)
  set(cprog_host_plain -fno-sanitize=all)
  if(CMAKE_C_COMPILER_ID STREQUAL "Clang")
    # The fuzzer's coverage list, left without a sanitizer to apply to.
    list(APPEND cprog_host_plain -Wno-unused-command-line-argument)
  endif()
  target_compile_options(cprog_host_main PRIVATE ${cprog_host_plain})
endif()

# cprog_build(NAME SOURCE OPT): one program at one optimisation level.
function(cprog_build name source opt)
  set(bin ${cprog_out}/${name}.bin)
  set(expected ${cprog_out}/${name}.expected)
  set(cprog_outputs ${cprog_outputs} ${bin} ${expected} PARENT_SCOPE)
  vm_copied_test_program(${bin} copied)
  if(copied)
    vm_copied_test_program(${expected} copied)
    return()
  endif()
  add_custom_command(OUTPUT ${bin}
    COMMAND ${M68K_GCC} ${cprog_cflags} ${opt} -static -no-pie -T ${cprog_src}/link.ld
            -o ${cprog_out}/${name}.elf ${cprog_src}/crt0.s ${cprog_src}/${source}.c
            ${cprog_src}/libc_min.c -lgcc
    COMMAND ${M68K_OBJCOPY} -O binary ${cprog_out}/${name}.elf ${bin}
    DEPENDS ${cprog_src}/${source}.c ${cprog_src}/crt0.s ${cprog_src}/link.ld
            ${cprog_src}/libc_min.c ${cprog_src}/out.h
    COMMENT "Compiling ${name} for the 68020"
    VERBATIM)
  add_executable(cprog_host_${name} ${cprog_src}/${source}.c $<TARGET_OBJECTS:cprog_host_main>)
  target_compile_definitions(cprog_host_${name} PRIVATE CPROG_HOST)
  target_compile_options(cprog_host_${name} PRIVATE ${opt} -ffp-contract=off -fno-builtin ${cprog_host_plain})
  target_link_options(cprog_host_${name} PRIVATE ${cprog_host_plain})
  add_custom_command(OUTPUT ${expected}
    COMMAND cprog_host_${name} > ${expected}
    DEPENDS cprog_host_${name}
    COMMENT "Expected output of ${name}"
    VERBATIM)
endfunction()

# cprog_build_68000(NAME): the -O2 program NAME for the 68000, checked against the same
# expected output as its 68020 build.
set(cprog_68000_cflags ${cprog_cflags})
list(REMOVE_ITEM cprog_68000_cflags -m68020)
function(cprog_build_68000 name)
  set(bin ${cprog_out}/${name}_68000.bin)
  set(cprog_68000_outputs ${cprog_68000_outputs} ${bin} ${cprog_out}/${name}.expected PARENT_SCOPE)
  vm_copied_test_program(${bin} copied)
  if(copied)
    return()
  endif()
  add_custom_command(OUTPUT ${bin}
    COMMAND ${M68K_GCC} -m68000 ${cprog_68000_cflags} -O2 -static -no-pie -T ${cprog_src}/link.ld
            -o ${cprog_out}/${name}_68000.elf ${cprog_src}/crt0.s ${cprog_src}/${name}.c
            ${cprog_src}/libc_min.c ${cprog_src}/muldiv_helpers.c
    COMMAND ${M68K_OBJCOPY} -O binary ${cprog_out}/${name}_68000.elf ${bin}
    DEPENDS ${cprog_src}/${name}.c ${cprog_src}/crt0.s ${cprog_src}/link.ld
            ${cprog_src}/libc_min.c ${cprog_src}/muldiv_helpers.c ${cprog_src}/out.h
    COMMENT "Compiling ${name} for the 68000"
    VERBATIM)
endfunction()

set(CPROG_68000_NAMES arith bitfield switch recurse structs strings crc sort format softfloat mix)
# Every program at every level that brings addressing forms of its own: -O0 keeps
# locals in the frame (negative word and long base displacements of the full index
# format), -O1 indexes a switch table by a negative word register, -O3 indexes with
# word registers in the brief format, -Os and -Og take negative word base
# displacements, and -Og reaches tables PC-relative through the full format (index
# suppressed, long base displacement) and with long index registers. Each level
# also runs a few dozen handlers that no other level reaches. The -O2 build keeps
# the plain name (the 68000 builds share its expected output); the others are
# <name>_<level>.
set(CPROG_PROGRAMS ${CPROG_68000_NAMES} frames)
set(CPROG_LEVELS O2 O0 O1 O3 Os Og)
set(CPROG_NAMES)
foreach(p ${CPROG_PROGRAMS})
  foreach(level ${CPROG_LEVELS})
    if(level STREQUAL O2)
      set(n ${p})
    else()
      set(n ${p}_${level})
    endif()
    cprog_build(${n} ${p} -${level})
    list(APPEND CPROG_NAMES ${n})
  endforeach()
endforeach()
foreach(p ${CPROG_68000_NAMES})
  cprog_build_68000(${p})
endforeach()
add_custom_target(cprog_programs DEPENDS ${cprog_outputs})
# The sound CPU's tests and benchmarks (tests/cpu/m68000) depend on this target and
# find the programs in the folder the property names.
add_custom_target(cprog_68000_programs DEPENDS ${cprog_68000_outputs})
set_property(GLOBAL PROPERTY CPROG_68000_DIR ${cprog_out})
string(REPLACE ";" "," cprog_name_list "${CPROG_NAMES}")
if(TARGET m68ec020_tests)
  add_dependencies(m68ec020_tests cprog_programs)
  target_compile_definitions(m68ec020_tests PRIVATE CPROG_DIR="${cprog_out}" CPROG_NAMES="${cprog_name_list}")
endif()
# The benchmark keeps the programs it has always measured, so its figures compare
# across versions.
set(CPROG_BENCH_NAMES arith bitfield switch recurse structs strings crc sort format softfloat mix mix_O0 mix_Os
    recurse_O0)
vm_benchmark(m68ec020_cprog_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cprog_bench.cpp DEPS m68ec020)
if(TARGET m68ec020_cprog_bench)
  add_dependencies(m68ec020_cprog_bench cprog_programs)
  string(REPLACE ";" "," cprog_bench_list "${CPROG_BENCH_NAMES}")
  target_compile_definitions(m68ec020_cprog_bench PRIVATE CPROG_DIR="${cprog_out}" CPROG_NAMES="${cprog_bench_list}")
endif()
