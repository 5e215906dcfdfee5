# Runs one libFuzzer target for SECONDS from a fresh corpus folder CORPUS (the
# target writes its seeds there first), prints the run's figures, removes the
# folder, and fails when the fuzzer found a crash, a leak, a hang or a timeout.
#   cmake -DFUZZER=path -DSECONDS=n -DCORPUS=dir [-DOPTIONS="a;b"] -P run_fuzz.cmake
file(REMOVE_RECURSE ${CORPUS})
file(MAKE_DIRECTORY ${CORPUS})
get_filename_component(name ${FUZZER} NAME)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=25 -rss_limit_mb=4096 -print_final_stats=1
          -artifact_prefix=${CORPUS}-crash- ${OPTIONS} ${CORPUS}
  WORKING_DIRECTORY ${CORPUS}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
file(REMOVE_RECURSE ${CORPUS})
string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" units "${out}")
string(REGEX MATCH "stat::average_exec_per_sec: *[0-9]+" rate "${out}")
# The last status line holds the coverage the run reached.
string(REGEX MATCHALL "cov: *[0-9]+ *ft: *[0-9]+ *corp: *[0-9]+/[^ ]+" covs "${out}")
list(POP_BACK covs cov)
if(NOT status EQUAL 0)
  message("${out}")
  message(FATAL_ERROR "${name}: the fuzzer failed (exit ${status}); its input is kept as ${CORPUS}-crash-*")
endif()
message("${name}: ${SECONDS} s, ${units}, ${rate}, ${cov}")
