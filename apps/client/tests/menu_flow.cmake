# The whole game in one process, played by script under a virtual display: main menu, setup of
# three named factions with their colours, difficulties and a population, the match, leaving it
# with Back, and a second match with the setup's two default factions. `--report json` prints
# one report a line for each match as it ends; both are checked.
#   cmake -DRTS=... -DCONTENT=... -DSCRIPT=... -DOUT=...png -P menu_flow.cmake
find_program(XVFB_RUN xvfb-run REQUIRED)
file(REMOVE "${OUT}")
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${RTS} play --content ${CONTENT}
          --script ${SCRIPT} --frames 450 --screenshot ${OUT} --report json
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE errors TIMEOUT 240)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rts play failed (${status}): ${errors}")
endif()
# Anything the game logged as wrong on the way is a failure too (the display line is info).
string(REGEX MATCHALL "\\[[A-Za-z ]+\\]: [^\n]*" logged "${errors}")
if(logged)
  message(FATAL_ERROR "the run logged problems:\n${errors}")
endif()

string(REGEX REPLACE "\n$" "" out "${out}")
string(REPLACE "\n" ";" reports "${out}")
list(LENGTH reports count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected two match reports, got ${count}:\n${out}")
endif()

# expect_factions(REPORT "name:npc level:max population" ...); "-" for the player's level.
function(expect_factions report)
  string(JSON map GET "${report}" map)
  if(NOT map STREQUAL "green_valley")
    message(FATAL_ERROR "the match was played on '${map}', not green_valley")
  endif()
  string(JSON n LENGTH "${report}" factions)
  list(LENGTH ARGN wanted)
  if(NOT n EQUAL wanted)
    message(FATAL_ERROR "the match has ${n} slots, expected ${wanted}: ${report}")
  endif()
  set(i 0)
  foreach(expected IN LISTS ARGN)
    string(REPLACE ":" ";" parts "${expected}")
    list(GET parts 0 name)
    list(GET parts 1 level)
    list(GET parts 2 population)
    string(JSON got_name GET "${report}" factions ${i} name)
    string(JSON got_population GET "${report}" factions ${i} max_population)
    string(JSON got_level ERROR_VARIABLE no_npc GET "${report}" factions ${i} npc level)
    if(no_npc)
      set(got_level "-")
    endif()
    if(NOT got_name STREQUAL name OR NOT got_level STREQUAL level OR NOT got_population EQUAL population)
      message(FATAL_ERROR "slot ${i} is ${got_name}:${got_level}:${got_population}, expected ${expected}")
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()

list(GET reports 0 first)
list(GET reports 1 second)
# The capital adds 10 to the starting population (5 by default, 12 as typed for Carol).
expect_factions("${first}" "Alice:-:15" "Bob:Normal:15" "Carol:Hard:22")
expect_factions("${second}" "Faction 0:-:15" "Faction 1:Easy:15")
if(NOT EXISTS "${OUT}")
  message(FATAL_ERROR "no screenshot at ${OUT}")
endif()
message(STATUS "ok: two matches set up from the menus, with the chosen slots")
