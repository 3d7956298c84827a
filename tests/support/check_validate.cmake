cmake_minimum_required(VERSION 3.25)
# Runs `rts validate` the ways a user does and checks its output and exit code:
# 0 valid, 1 problems found in content, 2 the folder cannot be validated at all.
#   -DRTS=<rts program> -DFIXTURES=<tests/fixtures> -DCONTENT=<shipped content> -DWORK=<scratch dir>

# validate(<name> <expected exit code> <folder> [expected lines...])
# Every expected line must appear in stdout + stderr; stdout must hold no line twice.
function(validate name code dir)
  execute_process(COMMAND ${RTS} validate ${dir}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(all "${out}${err}")
  if(NOT rc EQUAL code)
    message(SEND_ERROR "${name}: exit code ${rc}, expected ${code}\n--- output:\n${all}")
  endif()
  foreach(line IN LISTS ARGN)
    string(FIND "${all}" "${line}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${name}: missing from the output: ${line}\n--- output:\n${all}")
    endif()
  endforeach()
  string(REPLACE "\n" ";" lines "${out}")
  set(seen "")
  foreach(line IN LISTS lines)
    if(line IN_LIST seen)
      message(SEND_ERROR "${name}: reported twice: ${line}")
    endif()
    list(APPEND seen "${line}")
  endforeach()
  set(last_output "${all}" PARENT_SCOPE)
endfunction()

set(broken ${FIXTURES}/broken_content)
validate("broken tree" 1 ${broken}
  "units/worker.json: /layer: expected a whole number from 0 to 31, got 40"
  "units/worker.json: /components/0/type: unknown component type \"NoSuchComponent\""
  "units/worker.json: /children/0/template: expected the name of a template, got \"ghost\" (no such template)"
  "maps/bad_map.json: /: not valid JSON"
  # The economy's data
  "resources/types.json: /items/wood/StartingAmount: expected a whole number from 0 to 1000000, got -5"
  "resources/types.json: /items/stone/Name: expected the asset's own name \"stone\""
  "resources/bad_tree.json: /components/0/resourceType: expected the name of a ResourceTypeInfo asset, got \"crystal\" (no such asset)"
  "resources/bad_tree.json: /components/0/amount: expected a whole number from 0 to 1000000, got -3"
  "resources/bad_tree.json: /components/1/workerPositions: expected at least one worker position"
  "buildings/bad_hut.json: /components/0/resources/0/Name: expected the name of a ResourceTypeInfo asset, got \"iron\" (no such asset)"
  "buildings/bad_hut.json: /components/0/resources/1/Amount: expected a whole number from 0 to 1000000, got -1"
  "buildings/bad_hut.json: /components/0: expected a BoxCollider as the building's first collider"
  "buildings/bad_hut.json: /components/5/size: expected a number greater than 0 and at most 1000, got 0"
  "buildings/bad_hut.json: /components/6/maxCapacity: expected a whole number from 1 to 1000000, got -2"
  "buildings/no_positions.json: /components/0: object 'no_positions': a Building needs a WorkerManager on the same object"
  "rts validate: 17 problems in")

# A folder inside a tree is checked against the whole tree, and only its own files are shown.
validate("folder of a broken tree" 1 ${broken}/units
  "units/worker.json: /layer: expected a whole number from 0 to 31, got 40"
  "rts validate: 14 more problems in files of")
string(FIND "${last_output}" "bad_map.json:" at)
if(NOT at EQUAL -1)
  message(SEND_ERROR "folder of a broken tree: showed a problem of a file outside the folder")
endif()
# units/ uses templates of templates/ and buildings/: they resolve (the count of files is whatever
# the folder holds).
validate("folder of the shipped tree" 0 ${CONTENT}/units "files, checked against")

validate("missing folder" 2 ${WORK}/no_such_folder "rts validate: ${WORK}/no_such_folder does not exist")
file(MAKE_DIRECTORY ${WORK}/empty_tree/maps)
validate("tree without content" 2 ${WORK}/empty_tree "holds no content (no .json files)")

# A folder that cannot be read. Permissions do not bind root, so run as nobody there.
file(REMOVE_RECURSE ${WORK}/locked)
file(MAKE_DIRECTORY ${WORK}/locked)
file(CHMOD ${WORK}/locked PERMISSIONS OWNER_WRITE)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as_user "")
if(uid STREQUAL "0")
  find_program(SETPRIV setpriv REQUIRED)
  set(as_user ${SETPRIV} --reuid=65534 --regid=65534 --clear-groups)
  file(CHMOD ${WORK} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
execute_process(COMMAND ${as_user} ${RTS} validate ${WORK}/locked
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(CHMOD ${WORK}/locked PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(NOT rc EQUAL 2 OR NOT err MATCHES "rts validate: cannot read ${WORK}/locked: Permission denied")
  message(SEND_ERROR "unreadable folder: exit code ${rc}\n--- output:\n${out}${err}")
endif()
