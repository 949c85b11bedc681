# Installing: the manual pages.
add_test(NAME ManPages
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBIN_DIR=${PROJECT_BINARY_DIR}/bin
          -P ${CMAKE_CURRENT_SOURCE_DIR}/install/man_pages.cmake)
