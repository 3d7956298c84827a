# Runs `rts validate` on the broken fixture and checks every expected line is printed.
execute_process(COMMAND ${RTS} validate ${DIR} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(rc EQUAL 0)
  message(FATAL_ERROR "rts validate passed a broken content folder")
endif()
set(expected
  "units/worker.json: /layer: expected a layer from 0 to 31, got 40"
  "units/worker.json: /components/0/type: unknown component type \"NoSuchComponent\""
  "units/worker.json: /children/0/template: expected the name of a template, got \"ghost\" (no such template)"
  "maps/bad_map.json: /: not valid JSON"
  # The economy's data
  "resources/types.json: /items/wood/StartingAmount: expected an amount of 0 or more, got -5"
  "resources/types.json: /items/stone/Name: expected the asset's own name \"stone\""
  "resources/bad_tree.json: /components/0/resourceType: expected the name of a ResourceTypeInfo asset, got \"crystal\" (no such asset)"
  "resources/bad_tree.json: /components/0/amount: expected an amount of 0 or more, got -3"
  "resources/bad_tree.json: /components/1/workerPositions: expected at least one worker position"
  "buildings/bad_hut.json: /components/0/resources/0/Name: expected the name of a ResourceTypeInfo asset, got \"iron\" (no such asset)"
  "buildings/bad_hut.json: /components/0/resources/1/Amount: expected a cost of 0 or more, got -1"
  "buildings/bad_hut.json: /components/0: expected a BoxCollider as the building's first collider"
  "buildings/bad_hut.json: /components/5/size: expected a territory radius above 0, got 0"
  "buildings/bad_hut.json: /components/6/maxCapacity: expected a capacity of 1 or more, got -2"
  "buildings/no_positions.json: /: object 'no_positions': a Building needs a WorkerManager on the same object")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from rts validate's output: ${line}\n--- output:\n${out}")
  endif()
endforeach()
