# Every manual page renders without a warning under mandoc's lint and under groff, names the
# copyright LICENSE gives, and the pages of the command-line tools name every option their
# --help lists.
# Run with -DSOURCE_DIR and -DBIN_DIR.
find_program(MANDOC mandoc)
find_program(GROFF groff)
if(NOT MANDOC OR NOT GROFF)
  message(FATAL_ERROR "mandoc and groff are needed (Debian packages mandoc and groff-base)")
endif()

file(GLOB pages "${SOURCE_DIR}/man/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${SOURCE_DIR}/man")
endif()
set(faults "")
foreach(page IN LISTS pages)
  execute_process(COMMAND ${MANDOC} -T lint -W warning "${page}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR out OR err)
    string(APPEND faults "mandoc, exit ${rc}:\n${out}${err}")
  endif()
  execute_process(COMMAND ${GROFF} -t -ww -man -z "${page}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR out OR err)
    string(APPEND faults "groff on ${page}, exit ${rc}:\n${out}${err}")
  endif()
endforeach()

# Each page's copyright is the one of LICENSE, year and holder.
file(STRINGS "${SOURCE_DIR}/LICENSE" copyright REGEX "^Copyright")
string(REGEX REPLACE "^Copyright \\(c\\) " "" holder "${copyright}")
foreach(page IN LISTS pages)
  file(READ "${page}" page_text)
  string(FIND "${page_text}" ".SH COPYRIGHT\nCopyright \\(co ${holder}.\n" at)
  if(at EQUAL -1)
    string(APPEND faults "${page} has no COPYRIGHT section naming ${holder}, as LICENSE does\n")
  endif()
endforeach()

foreach(program tarivon tventry tvband tvquery tvdb)
  execute_process(COMMAND "${BIN_DIR}/${program}" --help
                  RESULT_VARIABLE rc OUTPUT_VARIABLE help ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND faults "${program} --help: exit ${rc}\n${err}")
  endif()
  file(READ "${SOURCE_DIR}/man/${program}.1" page_text)
  string(REGEX MATCHALL "--[a-z][a-z-]*" options "${help}")
  list(REMOVE_DUPLICATES options)
  foreach(option IN LISTS options)
    string(REPLACE "-" "\\-" escaped "${option}")
    string(FIND "${page_text}" "${escaped}" at)
    if(at EQUAL -1)
      string(APPEND faults "man/${program}.1 does not name ${option}, which --help lists\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "${faults}")
endif()
