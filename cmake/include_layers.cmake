# Which source folder may include which: the dependencies of the project run
# one way, and this script fails when an #include "..." runs against them.
#
#   cmake -DROOT=<project> -P include_layers.cmake                 checks the project
#   cmake -DWORK=<folder> -DSELF_TEST=ON -P include_layers.cmake
#                    checks that the check catches what it should, in a tree of
#                    small files it writes into WORK and removes with WORK
#
# Subsystems: each folder may include itself and the folders listed after it.
# The board stands on everything below it; nothing below the board includes it.
set(subsystem_rules
  "mv:"
  "cpu/m68ec020:"
  "cpu/m68000:mv"
  "sound:mv"
  "video:mv"
  "board:mv cpu/m68ec020 cpu/m68000 sound video"
  "tools/romset_builder:board"
  "tools/font_atlas:")

# The frontend's folders, bottom first. Each may include itself and the folders
# before it, never one after it:
#   platform  operating-system services, files, paths, log, text, notices
#   game      the game descriptor: all the frontend knows of a game
#   config    settings.ini store, settings, binding records, profiles, JSON
#   input     default bindings, controllers, the input word, binding capture
#   state     save-state container and slots, rewind ring, input movies, NVRAM files
#   ui        drawing, font, text fitting, menu framework, toasts, dialogs
#   media     audio output, picture output, screenshots and PNG, window size,
#             the present measurement
#   session   the state record and what the pages and the program do with it:
#             game start, end and frame, ROM loading, window, settings file
#   pages     every menu page
#   app       command line, start-up, main loop, pacing, frame composition,
#             the menu's hooks and confirmations, shutdown
#   vashmere  the Vashmere descriptor, the adapter over the board and the
#             program entry: the only frontend folder that includes board/
set(frontend_layers platform game config input state ui media session pages app vashmere)
set(frontend_vashmere_extra board)

# Top folders whose includes are checked (tests may include anything).
set(checked_tops mv cpu sound video board frontend tools)

# allowed_<folder> for every folder of the rules, and the list of them.
set(rule_folders "")
foreach(rule ${subsystem_rules})
  string(FIND "${rule}" ":" colon)
  string(SUBSTRING "${rule}" 0 ${colon} folder)
  math(EXPR from "${colon} + 1")
  string(SUBSTRING "${rule}" ${from} -1 others)
  separate_arguments(others UNIX_COMMAND "${others}")
  list(APPEND rule_folders ${folder})
  set(allowed_${folder} ${folder} ${others})
endforeach()
set(below "")
foreach(layer ${frontend_layers})
  list(APPEND below frontend/${layer})
  list(APPEND rule_folders frontend/${layer})
  set(allowed_frontend/${layer} ${below})
endforeach()
list(APPEND allowed_frontend/vashmere ${frontend_vashmere_extra})

# The folder of the rules a path lies in ("" for none): the longest that prefixes it.
function(rule_folder_of path out)
  set(best "")
  set(best_length 0)
  foreach(folder ${rule_folders})
    string(LENGTH "${folder}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${folder}/" AND n GREATER best_length)
      set(best ${folder})
      set(best_length ${n})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The include rules broken under root, one text per include, in `out`.
function(include_layer_violations root out)
  set(patterns "")
  foreach(top ${checked_tops})
    foreach(ext h cpp inc)
      list(APPEND patterns ${root}/${top}/*.${ext})
    endforeach()
  endforeach()
  file(GLOB_RECURSE files RELATIVE ${root} ${patterns})
  list(SORT files)
  set(found "")
  foreach(file ${files})
    rule_folder_of("${file}" folder)
    if(folder STREQUAL "")
      list(APPEND found "${file}: its folder has no include rule (add it to cmake/include_layers.cmake)")
      continue()
    endif()
    file(STRINGS ${root}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/[^\"]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
      string(REGEX REPLACE "/.*" "" target_top "${target}")
      list(FIND checked_tops ${target_top} project_folder)
      if(project_folder LESS 0)
        continue()  # not one of the project's folders
      endif()
      rule_folder_of("${target}" target_folder)
      if(target_folder STREQUAL "")
        list(APPEND found "${file} includes ${target}: no folder of the rules holds it")
        continue()
      endif()
      list(FIND allowed_${folder} ${target_folder} allowed)
      if(allowed LESS 0)
        list(JOIN allowed_${folder} ", " may)
        list(APPEND found "${file} includes ${target}: ${folder}/ may include only ${may}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(SELF_TEST)
  # A small tree with every kind of include the rules allow or refuse.
  set(t ${WORK})
  file(REMOVE_RECURSE ${t})
  file(WRITE ${t}/frontend/platform/low.h "#include <cstdio>\n#include \"frontend/platform/other.h\"\n#include \"frontend/app/app.h\"\n")
  file(WRITE ${t}/frontend/ui/draws.cpp "  #  include \"frontend/game/game_descriptor.h\"\n#include \"board/w5_machine.h\"\n")
  file(WRITE ${t}/frontend/vashmere/adapter.cpp "#include \"board/w5_machine.h\"\n#include \"frontend/pages/pages.h\"\n")
  file(WRITE ${t}/frontend/pages/page.cpp "#include \"frontend/widgets/list.h\"\n#include \"SDL2/SDL.h\"\n")
  file(WRITE ${t}/frontend/loose.h "#include \"frontend/platform/low.h\"\n")
  file(WRITE ${t}/video/video.h "#include \"mv/bitmap.h\"\n#include \"board/rom_regions.h\"\n")
  file(WRITE ${t}/cpu/m68000/ops.cpp "#include \"family_list.inc\"\n#include \"mv/scheduler.h\"\n")
  file(WRITE ${t}/board/machine.cpp "#include \"video/w5_video.h\"\n#include \"frontend/app/app.h\"\n")
  include_layer_violations(${t} found)
  set(expected
    "board/machine.cpp includes frontend/app/app.h: board/ may include only board, mv, cpu/m68ec020, cpu/m68000, sound, video"
    "frontend/loose.h: its folder has no include rule (add it to cmake/include_layers.cmake)"
    "frontend/pages/page.cpp includes frontend/widgets/list.h: no folder of the rules holds it"
    "frontend/platform/low.h includes frontend/app/app.h: frontend/platform/ may include only frontend/platform"
    "frontend/ui/draws.cpp includes board/w5_machine.h: frontend/ui/ may include only frontend/platform, frontend/game, frontend/config, frontend/input, frontend/state, frontend/ui"
    "video/video.h includes board/rom_regions.h: video/ may include only video, mv")
  file(REMOVE_RECURSE ${t})
  if(NOT found STREQUAL expected)
    list(JOIN found "\n  " got)
    list(JOIN expected "\n  " want)
    message(FATAL_ERROR "the include check found:\n  ${got}\nexpected:\n  ${want}")
  endif()
  message(STATUS "the include check reports every broken rule of the test tree and nothing else")
else()
  include_layer_violations(${ROOT} found)
  if(found)
    list(LENGTH found n)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "${n} include(s) against the folder rules of cmake/include_layers.cmake:\n  ${text}")
  endif()
  message(STATUS "every include follows the folder rules of cmake/include_layers.cmake")
endif()
