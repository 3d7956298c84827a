# A scripted client run, recorded: the replay re-runs headless to the same state hash, and the
# same run closed mid-match and continued in a new process reaches the same hash as the whole.
#   cmake -DRTS=... -DCONTENT=... -DSCRIPT=... -DWORK=dir -P record_resume.cmake
find_program(XVFB_RUN xvfb-run REQUIRED)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/whole" "${WORK}/parts")
set(PLAY ${XVFB_RUN} -a -s "-screen 0 720x1280x24" ${RTS} play --content ${CONTENT}
         --map green_valley --width 720 --height 1280)

function(run_client data out_report)
  # SDL's preferences path follows XDG_DATA_HOME: each run keeps its save in its own folder.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${data} ${PLAY} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors TIMEOUT 240)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "rts play ${ARGN} failed (${status}): ${errors}")
  endif()
  set(${out_report} "${report}" PARENT_SCOPE)
endfunction()

# The whole run, recorded.
run_client(${WORK}/whole report --script ${SCRIPT} --frames 360 --record ${WORK}/run.replay
           --report json)
string(JSON whole GET "${report}" state_hash)
string(JSON frames GET "${report}" frames)
if(NOT frames EQUAL 360)
  message(FATAL_ERROR "the whole run played ${frames} frames, not 360")
endif()

# Its replay, headless: verified hash by hash, ending where the client ended.
execute_process(COMMAND ${RTS} replay --content ${CONTENT} ${WORK}/run.replay --verify --report json
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors TIMEOUT 240)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rts replay --verify failed (${status}): ${errors}")
endif()
string(JSON replayed GET "${report}" state_hash)
if(NOT replayed STREQUAL whole)
  message(FATAL_ERROR "the replay ends at ${replayed}, the client run at ${whole}")
endif()

# The same run closed at frame 150 (every scripted event has played by then) saves the match...
run_client(${WORK}/parts report --script ${SCRIPT} --frames 150)
set(save ${WORK}/parts/rts/rts/match.save)
if(NOT EXISTS ${save})
  message(FATAL_ERROR "closing the window mid-match left no save at ${save}")
endif()
# ...and a new process continues it to frame 360 at the same state.
run_client(${WORK}/parts report --resume --frames 360 --report json)
string(JSON resumed GET "${report}" state_hash)
string(JSON frames GET "${report}" frames)
if(NOT frames EQUAL 360 OR NOT resumed STREQUAL whole)
  message(FATAL_ERROR "resumed: frame ${frames}, hash ${resumed}; the whole run: frame 360, hash ${whole}")
endif()
message(STATUS "recorded, replayed and resumed to ${whole}")
