# Installing: the installed tree, the Debian package, the manual pages and the shell completion.
set(install_scratch ${CMAKE_CURRENT_BINARY_DIR}/install-scratch)

add_test(NAME InstallTree
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DSCRATCH=${install_scratch}/tree -DBINDIR=${CMAKE_INSTALL_BINDIR}
          -DMANDIR=${CMAKE_INSTALL_MANDIR} -DDATADIR=${CMAKE_INSTALL_DATADIR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/install/install_tree.cmake)

get_property(install_sound GLOBAL PROPERTY tarivon_sound)
add_test(NAME DebianPackage
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DSCRATCH=${install_scratch}/package -DSOUND=${install_sound}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/install/package.cmake)
# `ctest -L package` runs it alone, `ctest -LE package` all but it.
set_tests_properties(DebianPackage PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:" TIMEOUT 120 LABELS package)
# Both install from the build tree, which records what it installed in a file of its own.
set_tests_properties(InstallTree DebianPackage PROPERTIES RESOURCE_LOCK build_tree_install)

add_test(NAME ManPages
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBIN_DIR=${PROJECT_BINARY_DIR}/bin
          -P ${CMAKE_CURRENT_SOURCE_DIR}/install/man_pages.cmake)

add_test(NAME BashCompletion
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/completion.sh ${PROJECT_SOURCE_DIR}
          $<TARGET_FILE:tvquery> ${install_scratch}/completion)
