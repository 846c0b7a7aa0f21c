# Builds the real-mode viewer in a scratch build whose host flags ask for AddressSanitizer and
# UndefinedBehaviorSanitizer, as a user's -DCMAKE_CXX_FLAGS may: the real-mode image takes
# none of them, so it must build and be the very image of this build.
#   cmake -DSOURCE=DIR -DBINARY=DIR -DCOMPILER=g++ -DGENERATOR=NAME -DEXPECTED=viewer.bin
#         -P host_flags_test.cmake
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_BUILD_TYPE=Debug -DMERVALO_TESTS=OFF
          "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -O1"
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "configuring failed:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target viewer_image
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "the real-mode viewer did not build with the host's flags:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BINARY}/viewer.bin ${EXPECTED}
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the real-mode viewer built with the host's flags differs from ${EXPECTED}")
endif()
file(REMOVE_RECURSE ${BINARY})
