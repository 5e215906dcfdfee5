# The game adapter's tests build small ROM sets at test time with the project's
# ROM-set builder, into this folder of the build tree.
if(TARGET frontend_tests AND TARGET romset_builder_lib)
  target_link_libraries(frontend_tests PRIVATE romset_builder_lib)
  target_compile_definitions(frontend_tests PRIVATE
    FE_ADAPTER_SET_DIR="${CMAKE_CURRENT_BINARY_DIR}/adapter_sets")
endif()
