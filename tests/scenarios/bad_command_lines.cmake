# Bad numbers on the command line and files that are no scenario: each run ends at once
# with one line on stderr and the given exit code (2: the command line, 1: the script).
set(fifo ${WORK}/a-fifo)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a-folder)
execute_process(COMMAND mkfifo ${fifo})
# Each case: the exit code, then the arguments.
set(cases
  "2 --frames -1" "2 --frames -5" "2 --frames 1e30" "2 --frames abc" "2 --frames 12x"
  "2 --seed abc" "2 --seed -3" "2 --seed 99999999999999999999" "2 --frame-time nan" "2 --frame-time 0.5s"
  "2 --frame-time 0"
  "1 --scenario ${WORK}/a-folder" "1 --scenario /dev/zero" "1 --scenario ${fifo}")
foreach(c ${cases})
  separate_arguments(parts UNIX_COMMAND "${c}")
  list(GET parts 0 expected)
  list(REMOVE_AT parts 0)
  execute_process(COMMAND ${IRONHOLD} --headless --data-dir ${WORK}/data ${parts}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  string(STRIP "${err}" err)
  string(FIND "${err}" "\n" newline)
  if(NOT rc STREQUAL expected OR err STREQUAL "" OR NOT newline EQUAL -1)
    message(FATAL_ERROR "'${parts}': exit ${rc} (wanted ${expected}), stderr:\n${err}")
  endif()
  message("${parts}: ${err}")
endforeach()
