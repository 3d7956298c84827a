# Runs `rts play` with DISPLAY naming an X display that does not exist and checks the answer: a
# non-zero exit and exactly one line on stderr that names the display.
#   cmake -DRTS=... -DCONTENT=... -DDISPLAY_NAME=:9999 -P display_error.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
          DISPLAY=${DISPLAY_NAME} ${RTS} play --content ${CONTENT} --map proving_ground --frames 1
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 60)
set(expected "rts play: cannot open the display '${DISPLAY_NAME}' named by DISPLAY (is an X server running there?)\n")
if(status EQUAL 0)
  message(FATAL_ERROR "rts play with DISPLAY=${DISPLAY_NAME} exited 0")
endif()
if(NOT err STREQUAL expected)
  message(FATAL_ERROR "rts play with DISPLAY=${DISPLAY_NAME} (exit ${status}) printed on stderr:\n${err}\nexpected:\n${expected}")
endif()
