# Programs of the core tests and the CPU benchmark.
m68ec020_programs(core programs/core_loop.s)
vm_benchmark(m68ec020_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cpu_bench.cpp DEPS m68ec020)
if(TARGET m68ec020_bench)
  target_compile_definitions(m68ec020_bench PRIVATE M68EC020_PROGRAM_DIR="${CMAKE_CURRENT_BINARY_DIR}/m68k")
  add_dependencies(m68ec020_bench m68ec020_programs_core)
endif()
