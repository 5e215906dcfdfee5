# The sound board end to end: the game adapter's and the program's tests, and
# the rewind benchmark with a real sound state, build the sound set
# (tests/board/sound_set.h) around the programs assembled in tests/board.
if(TARGET frontend_tests)
  add_dependencies(frontend_tests sound_set_programs)
  target_compile_definitions(frontend_tests PRIVATE
    SOUND_SET_PROG_DIR="${SOUND_SET_PROG_DIR}"
    SOUND_SET_DIR="${CMAKE_CURRENT_BINARY_DIR}/sound_sets")
endif()
if(TARGET frontend_bench)
  add_dependencies(frontend_bench sound_set_programs)
  target_compile_definitions(frontend_bench PRIVATE SOUND_SET_PROG_DIR="${SOUND_SET_PROG_DIR}")
endif()
