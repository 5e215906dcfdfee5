# Benchmarks of the video: start-up decoding of a full-size set and a busy frame.
vm_benchmark(video_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/video_bench.cpp DEPS video)
