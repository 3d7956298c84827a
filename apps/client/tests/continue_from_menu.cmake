# A match set up from the menus, closed mid-match, continued from the main menu of a new process:
# it reaches the same state hash as the uninterrupted run at the same frame. The menu offers
# Continue only with a save, and a save it cannot read stays where it is.
#   cmake -DRTS=... -DCONTENT=... -DSETUP=script -DCONTINUE=script -DWORK=dir -P continue_from_menu.cmake
find_program(XVFB_RUN xvfb-run REQUIRED)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/whole" "${WORK}/parts" "${WORK}/none")
set(PLAY ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${RTS} play --content ${CONTENT} --report json)

# run_client(DATA STATUS OUT ERR args...): SDL's preferences path follows XDG_DATA_HOME.
function(run_client data out_status out_report out_errors)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${data} ${PLAY} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors TIMEOUT 240)
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_report} "${report}" PARENT_SCOPE)
  set(${out_errors} "${errors}" PARENT_SCOPE)
endfunction()
function(expect_ok status errors what)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}): ${errors}")
  endif()
endfunction()

# The whole run: menus, then the match until the run's last frame.
run_client(${WORK}/whole status report errors --script ${SETUP} --frames 520)
expect_ok("${status}" "${errors}" "the whole run")
string(JSON whole GET "${report}" state_hash)
string(JSON frames GET "${report}" frames)
string(JSON slots LENGTH "${report}" factions)
string(JSON player GET "${report}" factions 0 name)
if(NOT slots EQUAL 3 OR NOT player STREQUAL "Alice")
  message(FATAL_ERROR "the match set up in the menus is not the one chosen: ${report}")
endif()

# Without a save the main menu has no Continue to tap.
run_client(${WORK}/none status report errors --script ${CONTINUE} --frames 60)
if(status EQUAL 0 OR NOT errors MATCHES "no visible widget or button matches \"Continue\"")
  message(FATAL_ERROR "the menu without a save offered Continue (${status}): ${errors}")
endif()

# The same run closed mid-match, past its first kept hash, saves it...
run_client(${WORK}/parts status report errors --script ${SETUP} --frames 420)
expect_ok("${status}" "${errors}" "the run closed mid-match")
set(save ${WORK}/parts/rts/rts/match.save)
if(NOT EXISTS ${save})
  message(FATAL_ERROR "closing the window mid-match left no save at ${save}")
endif()
file(READ ${save} kept)

# ...a save that cannot be read is refused, said so and left in place...
file(WRITE ${save} "{\"format\": \"rts-replay\"")
run_client(${WORK}/parts status report errors --script ${CONTINUE} --frames 60)
expect_ok("${status}" "${errors}" "tapping Continue on a broken save")
file(READ ${save} broken)
if(NOT errors MATCHES "match.save: not a replay" OR NOT broken STREQUAL "{\"format\": \"rts-replay\"")
  message(FATAL_ERROR "the broken save was not refused and kept: ${errors}")
endif()
if(report MATCHES "state_hash")
  message(FATAL_ERROR "a refused save started a match: ${report}")
endif()

# ...and the good one, continued from the main menu, reaches the whole run's frame and state.
file(WRITE ${save} "${kept}")
run_client(${WORK}/parts status report errors --script ${CONTINUE} --frames ${frames})
expect_ok("${status}" "${errors}" "continuing from the main menu")
string(JSON resumed GET "${report}" state_hash)
string(JSON resumed_frames GET "${report}" frames)
if(NOT resumed_frames EQUAL frames OR NOT resumed STREQUAL whole)
  message(FATAL_ERROR "continued: frame ${resumed_frames}, hash ${resumed}; "
                      "the whole run: frame ${frames}, hash ${whole}")
endif()
message(STATUS "set up in the menus, saved and continued from the menu to ${whole} at frame ${frames}")
