# Passes per second of the signal processor running a full 160-instruction program.
vm_benchmark(es5510_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/es5510_bench.cpp DEPS sound)
