# The PNG tests decode the writer's files with libpng.
find_package(PNG REQUIRED)
if(TARGET frontend_tests)
  target_link_libraries(frontend_tests PRIVATE PNG::PNG)
endif()
