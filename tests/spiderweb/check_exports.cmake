# The plug-in must export exactly its two entry points: run as
#   cmake -DNM=<nm> -DPLUGIN=<quillabrand.mex> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${PLUGIN}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PLUGIN}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line ${lines})
  string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
if(NOT names STREQUAL "mexFunction;mexfilerequiredapiversion")
  message(FATAL_ERROR "exported symbols: ${names}")
endif()
message(STATUS "exported symbols: ${names}")
