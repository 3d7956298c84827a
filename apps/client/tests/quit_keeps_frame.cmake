# A scripted run that the game ends before its last frame (Escape on the main menu quits) still
# writes its screenshot: the last frame it drew.
#   cmake -DRTS=... -DCONTENT=... -DSCRIPT=... -DOUT=...png -P quit_keeps_frame.cmake
find_program(XVFB_RUN xvfb-run REQUIRED)
file(REMOVE "${OUT}")
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${RTS} play --content ${CONTENT}
          --script ${SCRIPT} --frames 900 --screenshot ${OUT}
  RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rts play failed (${status}): ${errors}")
endif()
if(NOT EXISTS "${OUT}")
  message(FATAL_ERROR "the game quit at the script's Escape and left no screenshot: ${errors}")
endif()
file(SIZE "${OUT}" bytes)
if(bytes LESS 1000)
  message(FATAL_ERROR "the screenshot is ${bytes} bytes")
endif()
