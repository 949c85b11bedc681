# The Debian package as `make package` builds it, of the sources as they are: the package build (the
# `package` preset) is brought up to date in a tree of the test's own and packed. lintian finds
# nothing to report in it; a second tree at another path, built under another umask, packs to the
# same bytes; its programs link the system's C++ runtime and carry Debian's hardening; it holds
# what the install manifest lists (the manual pages compressed) and Debian's files beside it, and
# names its runtime libraries; its configuration is a conffile. Installed with dpkg into a scratch
# root of its own, its programs run there as a user runs them (from /, an empty home,
# PATH=/usr/bin:/bin) and give what the build's own programs give, a site's rates in
# /etc/tarivon/TARIVON.CFG count and outlast a reinstall, and removing and purging it leaves the
# root as it was.
# Run with -DBUILD_DIR (the build whose programs the package's are compared with), -DSOURCE_DIR,
# -DSCRATCH, -DTREES (where the two package trees are kept between runs, so that a run rebuilds
# only what changed), -DJOBS, -DCC and -DCXX (the compilers), and -DSOUND (ON when the programs
# play tones through ALSA).
cmake_policy(VERSION 3.25)
find_program(DPKG dpkg)
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(LINTIAN lintian)
find_program(READELF readelf)
find_program(AR ar)
if(NOT DPKG OR NOT DPKG_DEB)
  message("SKIPPED: dpkg is missing, so no Debian package can be checked")
  return()
endif()
if(NOT DPKG_SHLIBDEPS)
  message("SKIPPED: dpkg-dev is missing, so no Debian package can be built")
  return()
endif()
if(NOT LINTIAN OR NOT READELF OR NOT AR)
  message("SKIPPED: lintian, readelf or ar is missing (the Debian packages lintian and binutils)")
  return()
endif()

function(run)
  cmake_parse_arguments(RUN "" "DIR;OUT;ERR;CODE" "" ${ARGN})
  if(NOT RUN_DIR)
    set(RUN_DIR "${SCRATCH}")
  endif()
  execute_process(COMMAND ${RUN_UNPARSED_ARGUMENTS} WORKING_DIRECTORY "${RUN_DIR}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(RUN_CODE)
    set(${RUN_CODE} "${rc}" PARENT_SCOPE)
  elseif(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${RUN_UNPARSED_ARGUMENTS}")
    message(FATAL_ERROR "${command}: exit ${rc}\n${out}${err}")
  endif()
  if(RUN_OUT)
    set(${RUN_OUT} "${out}" PARENT_SCOPE)
  endif()
  if(RUN_ERR)
    set(${RUN_ERR} "${err}" PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

# The package of a tree: configured by the preset (again at every run, so that nothing set by hand
# in the tree stays), built, and packed as `make package` packs, under umask 022.
function(package_tree tree umask out deb_variable)
  set(shell sh -c "umask ${umask} && exec \"$@\"" sh)
  run(${shell} ${CMAKE_COMMAND} --preset package -B "${tree}" "-DCMAKE_C_COMPILER=${CC}"
      "-DCMAKE_CXX_COMPILER=${CXX}" DIR "${SOURCE_DIR}" OUT log)
  run(${shell} ${CMAKE_COMMAND} --build "${tree}" -j ${JOBS} OUT log)
  run(sh -c "umask 022 && exec \"$@\"" sh cpack -G DEB --config "${tree}/CPackConfig.cmake" -B "${out}"
      OUT log)
  file(GLOB deb "${out}/*.deb")
  list(LENGTH deb count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb from ${tree}, found: ${deb}")
  endif()
  set(${deb_variable} "${deb}" PARENT_SCOPE)
endfunction()
set(tree "${TREES}/package")
package_tree("${tree}" 022 "${SCRATCH}/out" deb)
# The same sources at another path (with a blank in it), built under umask 077, pack to the same
# bytes: no path of the trees, no build time and no mode of the builder's goes into the package.
set(again_tree "${TREES}/package again, elsewhere")
package_tree("${again_tree}" 077 "${SCRATCH}/out again" again_deb)
file(SHA256 "${deb}" deb_sum)
file(SHA256 "${again_deb}" again_sum)
if(NOT deb_sum STREQUAL again_sum)
  # The ar members' headers (their modes and times), the listings, the control files, the files.
  run(${AR} tv "${deb}" OUT first)
  run(${AR} tv "${again_deb}" OUT second)
  set(differences "")
  if(NOT first STREQUAL second)
    set(differences "ar tv:\n${first}---\n${second}")
  endif()
  foreach(part --contents --info)
    run(${DPKG_DEB} ${part} "${deb}" OUT first)
    run(${DPKG_DEB} ${part} "${again_deb}" OUT second)
    if(NOT first STREQUAL second)
      string(APPEND differences "dpkg-deb ${part}:\n${first}---\n${second}")
    endif()
  endforeach()
  run(${DPKG_DEB} --extract "${deb}" "${SCRATCH}/first")
  run(${DPKG_DEB} --extract "${again_deb}" "${SCRATCH}/second")
  file(GLOB_RECURSE files RELATIVE "${SCRATCH}/first" "${SCRATCH}/first/*")
  foreach(file IN LISTS files)
    file(SHA256 "${SCRATCH}/first/${file}" first)
    file(SHA256 "${SCRATCH}/second/${file}" second)
    if(NOT first STREQUAL second)
      string(APPEND differences "${file} differs\n")
    endif()
  endforeach()
  message(FATAL_ERROR "${tree} and ${again_tree} packed to different bytes:\n${differences}")
endif()

# lintian at its most thorough: every tag, down to the pedantic and informational ones, fails.
run(${LINTIAN} --display-info --pedantic --display-experimental ${deb} CODE rc OUT hints ERR lintian_err)
message("lintian ${deb}: exit ${rc}\n${hints}${lintian_err}")
if(NOT rc EQUAL 0 OR hints MATCHES "(^|\n)[EWIPX]: ")
  message(FATAL_ERROR "lintian reported on the package")
endif()

# The libraries the programs link are the package's dependencies, the C++ runtime among them;
# ALSA, loaded only for the tones, is recommended.
run(${DPKG_DEB} --field ${deb} Depends OUT depends)
string(REGEX MATCHALL "[^ ,|]+ *(\\([^)]*\\))?" dependencies "${depends}")
list(TRANSFORM dependencies REPLACE " .*$" "")
foreach(library libc6 libstdc++6 libgcc-s1 libtinfo6)
  if(NOT library IN_LIST dependencies)
    message(FATAL_ERROR "the package does not depend on ${library}: ${depends}")
  endif()
endforeach()
run(${DPKG_DEB} --field ${deb} Recommends OUT recommends)
if(SOUND AND NOT recommends MATCHES "libasound2")
  message(FATAL_ERROR "the package does not recommend libasound2: ${recommends}")
endif()
if(depends MATCHES "libasound")
  message(FATAL_ERROR "the package depends on ALSA, which the programs work without: ${depends}")
endif()

# Each program as Debian builds its own: the system's C++ runtime (a copy linked in would miss
# its security updates), a position-independent executable, relocations read-only after start
# (RELRO, bound at once), a stack that cannot run code, the stack protector and glibc's fortified
# calls, and no search path of its own for libraries.
set(contents "${SCRATCH}/contents")
run(${DPKG_DEB} --extract ${deb} "${contents}")
set(programs tarivon tventry tvband tvquery tvdb)
foreach(program IN LISTS programs)
  set(file "${contents}/usr/bin/${program}")
  run(${READELF} --file-header --program-headers --dynamic --dyn-syms --wide "${file}" OUT elf)
  set(faults "")
  foreach(check "NEEDED.*\\[libstdc\\+\\+\\.so\\.6\\]=links libstdc++.so.6"
                "Type: +DYN =is position-independent"
                "FLAGS_1.*PIE=is position-independent"
                "GNU_RELRO =has a RELRO segment"
                "FLAGS.*BIND_NOW=binds its symbols at start"
                "GNU_STACK +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +RW +=has a stack without execute permission"
                " __stack_chk_fail[@ ]=uses the stack protector"
                " __[a-z_]+_chk[@ ]=uses glibc's fortified calls")
    string(REGEX MATCH "^(.*)=(.*)$" pair "${check}")
    set(pattern "${CMAKE_MATCH_1}")
    set(property "${CMAKE_MATCH_2}")
    if(NOT elf MATCHES "${pattern}")
      string(APPEND faults "  it should, but does not: it ${property}\n")
    endif()
  endforeach()
  if(elf MATCHES "\\((RPATH|RUNPATH)\\)")
    string(APPEND faults "  it has a library search path of its own\n")
  endif()
  if(faults)
    message(FATAL_ERROR "/usr/bin/${program} of the package:\n${faults}${elf}")
  endif()
endforeach()

# The contents: every file a plain install into /usr puts there (its install manifest), the
# manual pages compressed, and Debian's files; nothing else.
set(stage "${SCRATCH}/stage")
run(${CMAKE_COMMAND} -E env "DESTDIR=${stage}" ${CMAKE_COMMAND} --install "${tree}" --prefix /usr)
file(STRINGS "${tree}/install_manifest.txt" manifest)
set(expected /etc/tarivon/TARIVON.CFG /usr/share/doc/tarivon/changelog.Debian.gz
             /usr/share/doc/tarivon/changelog.gz /usr/share/doc/tarivon/copyright)
foreach(file IN LISTS manifest)
  string(REPLACE "${stage}" "" file "${file}")
  string(REGEX REPLACE "^(/usr/share/man/man[1-9]/.*\\.[1-9])$" "\\1.gz" file "${file}")
  list(APPEND expected "${file}")
endforeach()
list(SORT expected)
run(${DPKG_DEB} --contents ${deb} OUT listing)
string(REPLACE "\n" ";" listing_lines "${listing}")
set(packaged)
foreach(line IN LISTS listing_lines)
  if(line MATCHES " \\.(/.*[^/])$")  # a file; a directory ends in /
    list(APPEND packaged "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT packaged)
message("package contents:\n${listing}")
if(NOT packaged STREQUAL expected)
  set(extra ${packaged})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${packaged})
  message(FATAL_ERROR "the package differs from the install manifest\n"
                      "  not expected: ${extra}\n  missing: ${missing}")
endif()

run(${DPKG_DEB} --control ${deb} "${SCRATCH}/control")
file(READ "${SCRATCH}/control/conffiles" conffiles)
if(NOT conffiles STREQUAL "/etc/tarivon/TARIVON.CFG\n")
  message(FATAL_ERROR "conffiles should list /etc/tarivon/TARIVON.CFG alone, not:\n${conffiles}")
endif()

# The scratch root: the package's runtime libraries copied in, so that its programs run there
# under chroot, where /etc is the root's own; as root, or else as root of a user namespace.
find_program(CHROOT chroot PATHS /usr/sbin /sbin)
find_program(UNSHARE unshare)
find_program(LDD ldd)
find_program(ENV_COMMAND env)
run(id -u OUT uid)
set(as_root "")
if(NOT uid MATCHES "^0\n")
  if(UNSHARE)
    execute_process(COMMAND ${UNSHARE} --user --map-root-user true RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT UNSHARE OR NOT rc EQUAL 0)
    message("SKIPPED: neither root nor a user namespace here, so the package cannot be installed into a root")
    return()
  endif()
  set(as_root ${UNSHARE} --user --map-root-user)
endif()
if(NOT CHROOT OR NOT LDD OR NOT ENV_COMMAND OR NOT UNSHARE)
  message("SKIPPED: chroot, ldd, env or unshare is missing")
  return()
endif()

set(root "${SCRATCH}/root")
set(admin "${root}/var/lib/dpkg")
file(MAKE_DIRECTORY "${admin}/updates" "${admin}/info" "${root}/home/empty" "${root}/proc")
file(TOUCH "${admin}/status")
list(TRANSFORM programs PREPEND "${contents}/usr/bin/" OUTPUT_VARIABLE packaged_programs)
run(${LDD} ${packaged_programs} OUT needed_libraries)
string(REGEX MATCHALL "(=> |\t)/[^ \n]+" libraries "${needed_libraries}")
list(TRANSFORM libraries REPLACE "^(=> |\t)" "")
list(REMOVE_DUPLICATES libraries)
foreach(library IN LISTS libraries)
  get_filename_component(directory "${root}${library}" DIRECTORY)
  file(MAKE_DIRECTORY "${directory}")
  file(COPY_FILE "${library}" "${root}${library}")
endforeach()
file(GLOB_RECURSE root_before LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")

set(dpkg_in_root ${as_root} ${DPKG} "--root=${root}" "--admindir=${admin}" --log=/dev/null)
run(${dpkg_in_root} --force-depends --install ${deb})
run(${DPKG} "--admindir=${admin}" --status tarivon OUT status)
if(NOT status MATCHES "\nStatus: install ok installed\n" OR NOT status MATCHES "\nConffiles:\n /etc/tarivon/TARIVON.CFG ")
  message(FATAL_ERROR "dpkg did not install the package with its conffile:\n${status}")
endif()

# A program of the package as a user runs it in the root: from /, nothing but HOME and PATH. The
# root has a /proc of its own (in mount and PID namespaces of the run's own), by which a program
# knows where it is and a sanitizer sees its memory.
set(in_root ${UNSHARE})
if(as_root)
  set(in_root ${as_root})
endif()
list(APPEND in_root --mount --pid --fork "--mount-proc=${root}/proc" ${CHROOT} "${root}")
function(run_installed)
  cmake_parse_arguments(IN "" "OUT;ERR;CODE" "" ${ARGN})
  run(${ENV_COMMAND} -i HOME=/home/empty PATH=/usr/bin:/bin ${in_root} ${IN_UNPARSED_ARGUMENTS}
      CODE code OUT out ERR err)
  set(${IN_OUT} "${out}" PARENT_SCOPE)
  set(${IN_ERR} "${err}" PARENT_SCOPE)
  set(${IN_CODE} "${code}" PARENT_SCOPE)
endfunction()
# The same with the build's program, on the sample data of `directory`.
function(run_built directory)
  cmake_parse_arguments(BUILT "" "OUT;ERR;CODE" "" ${ARGN})
  list(POP_FRONT BUILT_UNPARSED_ARGUMENTS program)
  run(${ENV_COMMAND} -i HOME=/nonexistent PATH=/usr/bin:/bin "${BUILD_DIR}/bin/${program}" ${BUILT_UNPARSED_ARGUMENTS}
      DIR "${directory}" CODE code OUT out ERR err)
  set(${BUILT_OUT} "${out}" PARENT_SCOPE)
  set(${BUILT_ERR} "${err}" PARENT_SCOPE)
  set(${BUILT_CODE} "${code}" PARENT_SCOPE)
endfunction()
function(expect_same what directory)
  cmake_parse_arguments(SAME "" "" "INSTALLED;BUILT" ${ARGN})
  run_installed(${SAME_INSTALLED} CODE installed_code OUT installed_out ERR installed_err)
  run_built("${directory}" ${SAME_BUILT} CODE built_code OUT built_out ERR built_err)
  if(NOT installed_code STREQUAL built_code OR NOT installed_out STREQUAL built_out
     OR NOT installed_err STREQUAL built_err)
    message(FATAL_ERROR "${what}: installed, exit ${installed_code}:\n${installed_out}${installed_err}"
                        "---\nbuilt, exit ${built_code}:\n${built_out}${built_err}")
  endif()
endfunction()

# What dpkg put there is what the sources hold: each manual page and changelog under gzip, the
# licence's terms in the copyright file.
set(compressed NEWS=doc/tarivon/changelog packaging/changelog.Debian=doc/tarivon/changelog.Debian)
foreach(page tarivon.1 tventry.1 tvband.1 tvquery.1 tvdb.1 tarivon.5)
  string(REGEX REPLACE "^.*\\.([1-9])$" "man\\1" section "${page}")
  list(APPEND compressed "man/${page}=man/${section}/${page}")
endforeach()
foreach(pair IN LISTS compressed)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 installed)
  run(gzip -dc "${root}/usr/share/${installed}.gz" OUT text)
  file(READ "${SOURCE_DIR}/${source}" source_text)
  if(NOT text STREQUAL source_text)
    message(FATAL_ERROR "/usr/share/${installed}.gz is not ${source} compressed")
  endif()
endforeach()
file(READ "${root}/usr/share/doc/tarivon/copyright" copyright)
file(STRINGS "${SOURCE_DIR}/LICENSE" terms REGEX "^[A-Za-z(\"]")
list(FILTER terms EXCLUDE REGEX "^(MIT License|Copyright)")
foreach(line IN LISTS terms)
  string(FIND "${copyright}" "\n ${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the copyright file lacks the licence's line '${line}':\n${copyright}")
  endif()
endforeach()

expect_same("tvquery --json 214" "${SOURCE_DIR}/data"
            INSTALLED /usr/bin/tvquery --json 214 BUILT tvquery --json 214)
expect_same("tvdb check" "${SOURCE_DIR}/data"
            INSTALLED /usr/bin/tvdb check /usr/share/tarivon/AC312.TVF /usr/share/tarivon/AC708.TVF
                      /usr/share/tarivon/AC815.TVF
            BUILT tvdb check AC312.TVF AC708.TVF AC815.TVF)
expect_same("tarivon --version" "${SOURCE_DIR}/data" INSTALLED /usr/bin/tarivon --version BUILT tarivon --version)

# A site's own rate: the first-minute $$$ rate of band * (the fourth line) set to 40 cents in the
# system configuration prices as the same change to the sample data does, and a reinstall of the
# package keeps it.
function(set_site_rate file)
  file(READ "${file}" config)
  string(REGEX REPLACE "^([^\n]*\n[^\n]*\n[^\n]*\n[^=\n]*=)[^\r\n]*" "\\140" config "${config}")
  file(WRITE "${file}" "${config}")
endfunction()
set(site_data "${SCRATCH}/site-data")
file(COPY "${SOURCE_DIR}/data/" DESTINATION "${site_data}")
set_site_rate("${site_data}/TARIVON.CFG")
set_site_rate("${root}/etc/tarivon/TARIVON.CFG")
run(${dpkg_in_root} --force-depends --install ${deb})
expect_same("tvquery --json 214 at the site's rate" "${site_data}"
            INSTALLED /usr/bin/tvquery --json 214 BUILT tvquery --json 214)
run_installed(/usr/bin/tvquery --json 214 OUT site_json)
run_built("${SOURCE_DIR}/data" tvquery --json 214 OUT sample_json)
if(site_json STREQUAL sample_json)
  message(FATAL_ERROR "the site's rate in /etc/tarivon/TARIVON.CFG changed nothing:\n${site_json}")
endif()

# Removed, the site's configuration stays; purged, nothing of the package is left.
run(${dpkg_in_root} --remove tarivon)
if(NOT EXISTS "${root}/etc/tarivon/TARIVON.CFG" OR EXISTS "${root}/usr/bin/tvquery")
  message(FATAL_ERROR "dpkg --remove should take the programs and keep the configuration")
endif()
run(${dpkg_in_root} --purge tarivon)
file(GLOB_RECURSE root_after LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
list(FILTER root_after EXCLUDE REGEX "^var/lib/dpkg/")
list(FILTER root_before EXCLUDE REGEX "^var/lib/dpkg/")
if(NOT root_after STREQUAL root_before)
  set(left ${root_after})
  list(REMOVE_ITEM left ${root_before})
  message(FATAL_ERROR "purging the package left: ${left}")
endif()

# Unpacked anywhere (dpkg -x), with no /etc/tarivon, a program finds the sample data beside it.
file(MAKE_DIRECTORY "${root}/opt/unpacked")
run(${DPKG_DEB} --extract ${deb} "${root}/opt/unpacked")
expect_same("tvquery --json 214 unpacked in /opt/unpacked" "${SOURCE_DIR}/data"
            INSTALLED /opt/unpacked/usr/bin/tvquery --json 214 BUILT tvquery --json 214)
file(REMOVE_RECURSE "${SCRATCH}")
