# Runs one scenario through the executable with a data folder emptied first, so every
# run starts from a fresh store.
file(REMOVE_RECURSE ${DATA})
execute_process(COMMAND ${IRONHOLD} --scenario ${SCRIPT} --data-dir ${DATA} --events ${EVENTS}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${err}")
endif()
