# Runs the client under a virtual display for a few frames, then judges its screenshot: a real
# picture (many colours, none covering most of it) showing both faction colours.
# FRAMES (10 unless given) is the run's last frame; a run the game ends sooner keeps its last.
#   cmake -DCLIENT=... -DCHECK=... -DOUT=... [-DARGS="..."] [-DFRAMES=N] [-DEXPECT="r,g,b r,g,b"]
#         [-DCHECK_ARGS="..."] -P client_smoke.cmake
find_program(XVFB_RUN xvfb-run REQUIRED)
file(REMOVE "${OUT}")
if(NOT FRAMES)
  set(FRAMES 10)
endif()
separate_arguments(client_args UNIX_COMMAND "${ARGS}")
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${CLIENT} ${client_args} --frames ${FRAMES} --screenshot ${OUT}
  RESULT_VARIABLE run_status
  ERROR_VARIABLE run_errors
  TIMEOUT 240)
if(run_errors)
  message("${run_errors}")
endif()
if(NOT run_status EQUAL 0)
  message(FATAL_ERROR "the client failed under xvfb-run: ${run_status}")
endif()
# Under Xvfb only X11 is there to try; a Wayland probe would complain about XDG_RUNTIME_DIR.
if(run_errors MATCHES "XDG_RUNTIME_DIR")
  message(FATAL_ERROR "the client's stderr has the XDG_RUNTIME_DIR warning of a Wayland probe")
endif()
if(NOT EXISTS "${OUT}")
  message(FATAL_ERROR "the client wrote no screenshot at ${OUT}")
endif()
set(expect_args)
separate_arguments(colours UNIX_COMMAND "${EXPECT}")
foreach(colour IN LISTS colours)
  list(APPEND expect_args --expect ${colour})
endforeach()
separate_arguments(check_args UNIX_COMMAND "${CHECK_ARGS}")
execute_process(COMMAND ${CHECK} ${OUT} ${expect_args} ${check_args} RESULT_VARIABLE check_status)
if(NOT check_status EQUAL 0)
  message(FATAL_ERROR "the screenshot ${OUT} does not look right (see above)")
endif()
