# The sound board's end-to-end set (sound_set.h): a main-CPU program and a
# sound-CPU program, assembled here; the board benchmark and the frontend's
# tests build the set around them at run time.
m68k_assemble(sound_start_bin ${CMAKE_CURRENT_SOURCE_DIR}/progs/sound_start.s m68020)
m68k_assemble(sound_tone_bin ${CMAKE_CURRENT_SOURCE_DIR}/progs/sound_tone.s m68000)
add_custom_target(sound_set_programs DEPENDS ${sound_start_bin} ${sound_tone_bin})
set(SOUND_SET_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/m68k CACHE INTERNAL "where the sound set's programs are assembled")
add_dependencies(board_tests sound_set_programs)
target_compile_definitions(board_tests PRIVATE SOUND_SET_PROG_DIR="${SOUND_SET_PROG_DIR}")
if(TARGET board_bench)
  add_dependencies(board_bench sound_set_programs)
  target_compile_definitions(board_bench PRIVATE SOUND_SET_PROG_DIR="${SOUND_SET_PROG_DIR}")
endif()
