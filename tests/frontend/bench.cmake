# Benchmarks of the frontend's game path: rewind snapshots against a game
# frame, and loading a full-size ROM set up to the first frame.
vm_benchmark(frontend_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/frontend_bench.cpp DEPS frontend romset_builder_lib)
if(TARGET frontend_bench)
  target_compile_definitions(frontend_bench PRIVATE FE_BENCH_SET_DIR="${CMAKE_CURRENT_BINARY_DIR}/bench_sets")
endif()
