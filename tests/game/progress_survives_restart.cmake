# Two processes on one data folder: what the first run writes, the second reads.
file(REMOVE_RECURSE ${WORK})
foreach(script progress_first_run progress_second_run)
  execute_process(COMMAND ${IRONHOLD} --scenario ${DIR}/${script}.scenario --data-dir ${WORK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${script} failed (${rc}): ${err}")
  endif()
endforeach()
