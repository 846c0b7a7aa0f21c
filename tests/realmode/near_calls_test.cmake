# Converts near_calls.s with NearCalls16.cmake and compares the result with near_calls16.s.
#   cmake -DSCRIPT=NearCalls16.cmake -DDIR=tests/realmode -DOUT=converted.s -P near_calls_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DASSEMBLY=${DIR}/near_calls.s -DOUT=${OUT} -P ${SCRIPT}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the conversion failed")
endif()
file(READ ${OUT} got)
file(READ ${DIR}/near_calls16.s expected)
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "converted:\n${got}\nexpected:\n${expected}")
endif()
