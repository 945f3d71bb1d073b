# cmake -DFUZZER=BIN -DWORK=DIR -DSEEDS=DIR [-DSECONDS=N] -P run_fuzzer.cmake
# Runs a fuzz target from its seeds for SECONDS (default 5), with a fresh
# working corpus in WORK (libFuzzer adds what it finds to the first corpus
# directory, so the seeds are never written). A finding is written to WORK as
# crash-*, leak-*, timeout-* or oom-* and fails the run.
if(NOT SECONDS)
  set(SECONDS 5)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -seed=1 -timeout=10 -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${result}); the input is in ${WORK}")
endif()
