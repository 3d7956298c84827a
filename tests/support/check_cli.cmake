# Every user error of the command line is one line on stderr and exit code 2.
# Each case: arguments (';'-separated words, '|' between cases) and the line it must print.
set(cases
  "sim|--seconds|0" "rts sim: --seconds must be greater than 0"
  "sim|--seconds|-3" "rts sim: --seconds must be greater than 0"
  "sim|--seconds|nan" "rts sim: --seconds must be a finite number, got 'nan'"
  "sim|--seconds|ten" "rts sim: --seconds: 'ten' is not a number"
  "sim|--seed|-5" "rts sim: --seed must be a whole number from 0 to 18446744073709551615, got -5"
  "sim|--seed|18446744073709551616" "rts sim: --seed must be a whole number from 0 to 18446744073709551615, got 18446744073709551616"
  "sim|--runs|0" "rts sim: --runs must be a whole number from 1 to 1000000, got 0"
  "sim|--map|atlantis" "rts sim: there is no map named 'atlantis' (maps: "
  "sim|--frobnicate" "rts sim: The following argument was not expected: --frobnicate (see ./rts sim --help)"
  "play|--map|atlantis" "rts play: there is no map named 'atlantis' (maps: "
  "play|--frames|-1" "rts play: --frames must be a whole number from 1 to 100000000, got -1"
  "play|--screenshot|x.png" "rts play: --screenshot needs --frames (the frame to save)"
  "play|--script|/no/such/script.json" "rts play: cannot read the script '/no/such/script.json'"
  "play|--script|${CMAKE_CURRENT_LIST_DIR}/../fixtures/scripts/bad_event.json" "rts play: ${CMAKE_CURRENT_LIST_DIR}/../fixtures/scripts/bad_event.json: event 2 ({\"tap\":{\"px\":[10,10]}}): \"at\" must be game seconds of 0 or more"
  "play|--entities|--report|text" "rts play: --entities lists them in the JSON report: use --report json"
  "sim|--entities|--report|text" "rts sim: --entities lists them in the JSON report: use --report json"
  "sim|--runs|2|--record|x.replay" "rts sim: --record and --resume take one match: leave out --runs"
  "tournament|normal|normal|--types|settlers|elves" "rts tournament: expected the name of a faction type, got 'elves'"
  "replay" "rts replay: file is required (see ./rts replay --help)"
  "replay|x.replay|--entities|--report|text" "rts replay: --entities lists them in the JSON report: use --report json")
list(LENGTH cases n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET cases ${i} argsText)
  list(GET cases ${j} expected)
  string(REPLACE "|" ";" args "${argsText}")
  execute_process(COMMAND ${RTS} ${args} --content ${CONTENT}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(STRIP "${err}" err)
  if(NOT rc EQUAL 2)
    message(SEND_ERROR "rts ${argsText}: exit ${rc}, expected 2\n${err}")
  endif()
  string(FIND "${err}" "${expected}" at)
  if(NOT at EQUAL 0 OR err MATCHES "\n")
    message(SEND_ERROR "rts ${argsText}: expected one line starting\n  ${expected}\ngot\n  ${err}")
  endif()
endforeach()

# --entities alone asks for the JSON report.
execute_process(COMMAND ${RTS} sim --map sandbox --seconds 1 --quiet --entities --content ${CONTENT}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^{.*\"entities\": *\\[")
  message(SEND_ERROR "rts sim --entities: exit ${rc}, expected a JSON report with entities\n${out}${err}")
endif()
