# The program's tests run the built executable headless and build their ROM
# sets at test time into this folder of the build tree.
if(TARGET frontend_tests AND TARGET vashmere)
  add_dependencies(frontend_tests vashmere)
  target_compile_definitions(frontend_tests PRIVATE
    FE4_PROGRAM="$<TARGET_FILE:vashmere>"
    FE4_SET_DIR="${CMAKE_CURRENT_BINARY_DIR}/fe4_sets"
    FE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
