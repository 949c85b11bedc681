# `cmake --install` into a prefix of its own: exactly the programs, the manual pages, the sample
# data and the completion, the data unchanged, the programs runnable where they land.
# Run with -DBUILD_DIR, -DSOURCE_DIR, -DSCRATCH and the install directories BINDIR, MANDIR, DATADIR.
file(REMOVE_RECURSE "${SCRATCH}")
set(prefix "${SCRATCH}/opt dir/tarivon")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
                        ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

set(expected
  ${BINDIR}/tarivon ${BINDIR}/tvband ${BINDIR}/tvdb ${BINDIR}/tventry ${BINDIR}/tvquery
  ${DATADIR}/bash-completion/completions/tvdb ${DATADIR}/bash-completion/completions/tvquery
  ${MANDIR}/man1/tarivon.1 ${MANDIR}/man1/tvband.1 ${MANDIR}/man1/tvdb.1 ${MANDIR}/man1/tventry.1
  ${MANDIR}/man1/tvquery.1 ${MANDIR}/man5/tarivon.5
  ${DATADIR}/tarivon/AC312.TVF ${DATADIR}/tarivon/AC708.TVF ${DATADIR}/tarivon/AC815.TVF
  ${DATADIR}/tarivon/TARIVON.CFG)
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  message(FATAL_ERROR "installed tree differs\n  not expected: ${extra}\n  missing: ${missing}")
endif()

foreach(name TARIVON.CFG AC312.TVF AC708.TVF AC815.TVF)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          "${SOURCE_DIR}/data/${name}" "${prefix}/${DATADIR}/tarivon/${name}"
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "installed ${name} differs from data/${name}")
  endif()
endforeach()

foreach(program tarivon tventry tvband tvquery tvdb)
  execute_process(COMMAND "${prefix}/${BINDIR}/${program}" --version
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^${program} [0-9]")
    message(FATAL_ERROR "installed ${program} --version: exit ${rc}, '${out}' '${err}'")
  endif()
endforeach()

execute_process(COMMAND "${prefix}/${BINDIR}/tvdb" check AC312.TVF AC708.TVF AC815.TVF
                WORKING_DIRECTORY "${prefix}/${DATADIR}/tarivon"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tvdb check on the installed databases: exit ${rc}\n${out}${err}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
