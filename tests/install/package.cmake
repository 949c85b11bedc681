# The Debian package: built by CPack, unpacked into a scratch root with dpkg -x, its runtime
# libraries named, and its tvquery pricing 214 on the packaged sample data just as the build does.
# Run with -DBUILD_DIR, -DSOURCE_DIR, -DSCRATCH and -DSOUND (ON when the programs play tones through ALSA).
find_program(DPKG dpkg)
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG OR NOT DPKG_DEB)
  message("SKIPPED: dpkg is missing, so no Debian package can be unpacked")
  return()
endif()

function(run)
  cmake_parse_arguments(RUN "" "DIR;OUT" "" ${ARGN})
  if(NOT RUN_DIR)
    set(RUN_DIR "${SCRATCH}")
  endif()
  execute_process(COMMAND ${RUN_UNPARSED_ARGUMENTS} WORKING_DIRECTORY "${RUN_DIR}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${RUN_UNPARSED_ARGUMENTS}")
    message(FATAL_ERROR "${command}: exit ${rc}\n${out}${err}")
  endif()
  if(RUN_OUT)
    set(${RUN_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/home" "${SCRATCH}/elsewhere")
run(cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}/out")
file(GLOB debs "${SCRATCH}/out/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb, found: ${debs}")
endif()

run(${DPKG_DEB} --field ${debs} Package Depends OUT fields)
set(needed "libtinfo6")
if(SOUND)
  list(APPEND needed "libasound2")
endif()
foreach(library IN LISTS needed)
  if(NOT fields MATCHES "Depends:.*${library}")
    message(FATAL_ERROR "the package does not depend on ${library}:\n${fields}")
  endif()
endforeach()

set(root "${SCRATCH}/root")
run(${DPKG} -x ${debs} "${root}")
foreach(file usr/bin/tarivon usr/share/tarivon/TARIVON.CFG usr/share/man/man5/tarivon.5
             usr/share/bash-completion/completions/tvdb)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the package holds no /${file}")
  endif()
endforeach()

# tvquery as a user would run it, from a directory of no importance: no TARIVON_CFG, a home
# without a configuration, the data only in the package, found beside the unpacked program.
set(run_dir "${SCRATCH}/elsewhere")
run(${CMAKE_COMMAND} -E env --unset=TARIVON_CFG "HOME=${SCRATCH}/home"
    "XDG_CONFIG_HOME=${SCRATCH}/home/.config" "PATH=/usr/bin:/bin"
    "${root}/usr/bin/tvquery" --json 214 DIR "${run_dir}" OUT json)

string(JSON prefix ERROR_VARIABLE error GET "${json}" prefix)
if(error)
  message(FATAL_ERROR "tvquery --json 214 printed no JSON document (${error}):\n${json}")
endif()
set(found "")
string(JSON results_count LENGTH "${json}" results)
math(EXPR last "${results_count} - 1")
foreach(i RANGE ${last})
  string(JSON area GET "${json}" results ${i} area_code)
  string(JSON band GET "${json}" results ${i} band)
  string(JSON locality GET "${json}" results ${i} locality)
  string(JSON costs LENGTH "${json}" results ${i} costs)
  list(APPEND found "${area}/${band}/${locality}/${costs}")
endforeach()
set(expected "708/D/LORNETON/5" "312/*/NORTH DRAVENBROOK/5" "815/D/SOUTH BRANTHOLM/5")
if(NOT prefix STREQUAL "214" OR NOT found STREQUAL expected)
  message(FATAL_ERROR "tvquery --json 214 from the package found '${prefix}' ${found}, not ${expected}")
endif()

# The amounts as the build's own tvquery prints them on the sample data in the source tree.
run("${BUILD_DIR}/bin/tvquery" --json 214 DIR "${SOURCE_DIR}/data" OUT built)
if(NOT json STREQUAL built)
  message(FATAL_ERROR "the packaged tvquery differs from the build's:\n${json}\n---\n${built}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
