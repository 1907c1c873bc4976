# Runs one scenario twice with the same seed and fresh data folders; the event logs
# must be the same byte for byte.
foreach(run 1 2)
  file(REMOVE_RECURSE ${WORK}/data-${run})
  execute_process(COMMAND ${IRONHOLD} --scenario ${SCRIPT} --seed 42 --data-dir ${WORK}/data-${run}
                          --events ${WORK}/events-${run}.jsonl
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} of ${SCRIPT} failed (${rc})")
  endif()
endforeach()
file(READ ${WORK}/events-1.jsonl a)
file(READ ${WORK}/events-2.jsonl b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "the event logs of two runs differ: ${WORK}/events-1.jsonl ${WORK}/events-2.jsonl")
endif()
string(LENGTH "${a}" n)
message(STATUS "same event log twice (${n} bytes)")
