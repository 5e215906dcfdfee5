# The DUART's counter/timer at its fastest preset: host time of an emulated second.
vm_benchmark(sound_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/duart_bench.cpp DEPS board sound)
