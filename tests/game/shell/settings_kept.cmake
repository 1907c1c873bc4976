# Three processes on one data folder: the first changes settings on the screen, the
# second finds them kept, the third overrides two with --set, which wins for its run.
file(REMOVE_RECURSE ${WORK})
foreach(run "settings_first_run" "settings_second_run"
            "settings_command_line_run;--set;audio.music_volume=0.3;--set;controls.invert_look=false")
  list(POP_FRONT run script)
  set(extra ${run})
  execute_process(COMMAND ${IRONHOLD} --scenario ${DIR}/${script}.scenario --data-dir ${WORK} ${extra}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${script} failed (${rc}): ${err}")
  endif()
endforeach()
