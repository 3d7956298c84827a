# Runs `rts validate` on the broken fixture and checks every expected line is printed.
execute_process(COMMAND ${RTS} validate ${DIR} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(rc EQUAL 0)
  message(FATAL_ERROR "rts validate passed a broken content folder")
endif()
set(expected
  "units/worker.json: /layer: expected a whole number from 0 to 31, got 40"
  "units/worker.json: /components/0/type: unknown component type \"NoSuchComponent\""
  "units/worker.json: /children/0/template: expected the name of a template, got \"ghost\" (no such template)"
  "maps/bad_map.json: /: not valid JSON")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from rts validate's output: ${line}\n--- output:\n${out}")
  endif()
endforeach()
