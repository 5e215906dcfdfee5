# ROM set and EEPROM tests: they build their ROM sets at test time, with the
# project's builder, into this folder of the build tree.
target_link_libraries(board_tests PRIVATE romset_builder_lib)
target_compile_definitions(board_tests PRIVATE
  ROMSET_TEST_DIR="${CMAKE_CURRENT_BINARY_DIR}/romsets")
add_dependencies(board_tests romset_builder)
target_compile_definitions(board_tests PRIVATE
  ROMSET_BUILDER_EXE="$<TARGET_FILE:romset_builder>")
