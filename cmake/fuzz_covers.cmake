# Runs one libFuzzer target once over the seeds it writes into a fresh corpus
# folder CORPUS, without fuzzing (-runs=0), and fails unless its coverage reaches
# every function named in FUNCTIONS: the seeds must lead the fuzzer into the
# code the target is for. SYMBOLIZER names llvm-symbolizer when it is not on PATH.
#   cmake -DFUZZER=path -DCORPUS=dir -DFUNCTIONS="a;b" [-DSYMBOLIZER=path] -P fuzz_covers.cmake
file(REMOVE_RECURSE ${CORPUS})
file(MAKE_DIRECTORY ${CORPUS})
if(SYMBOLIZER)
  set(ENV{ASAN_SYMBOLIZER_PATH} ${SYMBOLIZER})
endif()
execute_process(
  COMMAND ${FUZZER} -runs=0 -print_coverage=1 ${CORPUS}
  WORKING_DIRECTORY ${CORPUS}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
file(REMOVE_RECURSE ${CORPUS})
get_filename_component(name ${FUZZER} NAME)
if(NOT status EQUAL 0)
  message("${out}")
  message(FATAL_ERROR "${name}: the run over the seeds failed (exit ${status})")
endif()
# A line of its own: "UNCOVERED_FUNC: ..." lines end in the same words.
string(REGEX MATCHALL "(^|\n)COVERED_FUNC: [^\n]*" covered "${out}")
foreach(f ${FUNCTIONS})
  set(found "")
  foreach(line ${covered})
    if(line MATCHES "[ :]${f}[( ]")
      set(found "${line}")
    endif()
  endforeach()
  if(NOT found)
    message("${out}")
    message(FATAL_ERROR "${name}: the seeds reach no code of ${f}")
  endif()
  string(STRIP "${found}" found)
  message("${name}: ${found}")
endforeach()
