# `./rts bench NAME` with a name that is no benchmark: exit 2 and one line listing the valid
# names (platform and each bench/ folder with a CMakeLists.txt), before anything is built.
#   cmake -DRTS_SCRIPT=.../rts -P unknown_name.cmake
get_filename_component(root ${RTS_SCRIPT} DIRECTORY)
file(GLOB lists RELATIVE ${root}/bench ${root}/bench/*/CMakeLists.txt)
set(names platform)
foreach(l IN LISTS lists)
  get_filename_component(dir ${l} DIRECTORY)
  list(APPEND names ${dir})
endforeach()
list(JOIN names ", " valid)
execute_process(COMMAND ${RTS_SCRIPT} bench no_such_bench
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
set(expected "rts bench: unknown benchmark 'no_such_bench'; valid names: ${valid}\n")
if(NOT status EQUAL 2 OR NOT err STREQUAL expected OR NOT out STREQUAL "")
  message(FATAL_ERROR "exit ${status}, stdout:\n${out}\nstderr:\n${err}\nexpected exit 2 and stderr:\n${expected}")
endif()
