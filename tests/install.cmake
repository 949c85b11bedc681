# Installing: the manual pages and the shell completion.
add_test(NAME ManPages
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBIN_DIR=${PROJECT_BINARY_DIR}/bin
          -P ${CMAKE_CURRENT_SOURCE_DIR}/install/man_pages.cmake)

add_test(NAME BashCompletion
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/completion.sh ${PROJECT_SOURCE_DIR}
          $<TARGET_FILE:tvquery> ${CMAKE_CURRENT_BINARY_DIR}/install-scratch/completion)
