# The board-level test: a 68EC020 program assembled at build time draws a scene;
# the test builds a ROM set around it at test time with the project's builder.
m68k_assemble(video_scene_bin ${CMAKE_CURRENT_SOURCE_DIR}/progs/scene.s m68020)
add_custom_target(video_programs DEPENDS ${video_scene_bin})
find_package(PNG REQUIRED)
add_dependencies(video_tests video_programs)
target_link_libraries(video_tests PRIVATE board romset_builder_lib PNG::PNG)
target_compile_definitions(video_tests PRIVATE
  VIDEO_PROG_DIR="${CMAKE_CURRENT_BINARY_DIR}/m68k"
  VIDEO_ROMSET_DIR="${CMAKE_CURRENT_BINARY_DIR}/romsets"
  VIDEO_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
