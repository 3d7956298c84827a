# `rts play` on a machine without a display: it says so, plays the match headless with the
# player's slot on autoplay, prints the report and saves a real picture of the last frame drawn
# offscreen; with --no-fallback it fails with the plain message instead.
#   cmake -DRTS=... -DCONTENT=... -DCHECK=... -DOUT=...png -P play_headless.cmake
file(REMOVE "${OUT}")
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER)
execute_process(
  COMMAND ${no_display} ${RTS} play --content ${CONTENT} --frames 300 --screenshot ${OUT}
  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors TIMEOUT 240)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rts play without a display failed (${status}): ${errors}")
endif()
if(NOT errors MATCHES "^rts play: no display found \\(neither DISPLAY nor WAYLAND_DISPLAY is set\\): playing green_valley headless")
  message(FATAL_ERROR "the first line does not say that no display was found:\n${errors}")
endif()
if(NOT errors MATCHES "rts play: the last frame is saved in ${OUT}\n")
  message(FATAL_ERROR "the screenshot's file is not named:\n${errors}")
endif()
if(NOT report MATCHES "map: green_valley\n" OR NOT report MATCHES "game_seconds: 10.00\n"
   OR NOT report MATCHES "faction Player: in play" OR NOT report MATCHES "state_hash: ")
  message(FATAL_ERROR "not the report of 10 s on green_valley:\n${report}")
endif()
# The player's slot was played: its NPC line is there.
if(NOT report MATCHES "faction Player: [^\n]*\n  npc ")
  message(FATAL_ERROR "the player's slot was not on autoplay:\n${report}")
endif()
execute_process(COMMAND ${CHECK} ${OUT} --expect 32,96,255 RESULT_VARIABLE check_status)
if(NOT check_status EQUAL 0)
  message(FATAL_ERROR "the offscreen screenshot ${OUT} does not look right (see above)")
endif()

execute_process(
  COMMAND ${no_display} ${RTS} play --content ${CONTENT} --no-fallback --frames 1
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE errors TIMEOUT 60)
if(status EQUAL 0 OR NOT errors MATCHES "^rts play: no display available \\(neither DISPLAY nor WAYLAND_DISPLAY is set\\)")
  message(FATAL_ERROR "--no-fallback without a display (exit ${status}) printed:\n${errors}")
endif()
message(STATUS "ok: headless fallback and --no-fallback")
