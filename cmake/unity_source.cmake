# Writes one combined source of several test files (cmake -DLIST=... -DOUT=... -P):
# LIST names a file that holds the test files' absolute paths, one a line.
#
# Each test file keeps names of its own (helpers in anonymous namespaces, constants,
# fixtures), and many files reuse the same ones, so each is included inside a
# namespace of its own, an unnamed one within a named one: what a file declares keeps
# the internal linkage it had as a file of its own (its test classes derive from
# fixtures in unnamed namespaces). The headers the files include are included first, at file
# scope, so that a file's own includes, met again inside its namespace, find their
# include guards already set and add nothing there (a source file a test includes
# is left in its place). Every header the tests include
# has a guard; a quoted include is taken from the including file's folder when it
# lies there, as the compiler would.
file(STRINGS "${LIST}" files)
set(headers "")
set(bodies "")
set(n 0)
foreach(f IN LISTS files)
  get_filename_component(dir "${f}" DIRECTORY)
  file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    # A source file included into a namespace of the test's own (a second build
    # of a program file beside the real one) stays where the test put it: at file
    # scope it would define the program's own names and take the real ones' place.
    if(line MATCHES "\\.(cpp|cc|c)[\">]")
      continue()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      if(EXISTS "${dir}/${CMAKE_MATCH_1}")
        set(line "#include \"${dir}/${CMAKE_MATCH_1}\"")
      endif()
    endif()
    string(APPEND headers "${line}\n")
  endforeach()
  string(APPEND bodies "namespace unity_part_${n} {\nnamespace {\n#include \"${f}\"\n}  // namespace\n}  // namespace unity_part_${n}\n")
  math(EXPR n "${n} + 1")
endforeach()
set(text "// Generated from ${LIST}: do not edit.\n${headers}\n${bodies}")
# Written only when it changes, so a build after an unrelated edit recompiles nothing.
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
