# The Debian package of `make package`, built by CPack from a package build (TARIVON_PACKAGE_BUILD,
# the `package` preset; cpack refuses any other): the installed tree (without the plain
# manual pages), and what Debian asks of a package beside it, in an install component of its own
# that a plain `cmake --install` leaves out: the copyright file, the changelogs, the manual pages
# compressed, and /etc/tarivon/TARIVON.CFG, the site's configuration, as a conffile.
set(tarivon_debian_dir ${PROJECT_BINARY_DIR}/debian)
set(CPACK_PACKAGE_NAME tarivon)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(tarivon_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

# The package's version and its maintainer are those of the newest entry of its changelog.
set(tarivon_debian_changelog ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tarivon_debian_changelog})
file(STRINGS ${tarivon_debian_changelog} tarivon_entry_lines REGEX "^(tarivon \\(| -- )")
list(GET tarivon_entry_lines 0 tarivon_newest)
list(GET tarivon_entry_lines 1 tarivon_signature)
string(REGEX REPLACE "^tarivon \\(([^)]*)\\).*" "\\1" tarivon_package_version "${tarivon_newest}")
string(REPLACE "." "\\." tarivon_version_pattern "${PROJECT_VERSION}")
if(NOT tarivon_package_version MATCHES "^${tarivon_version_pattern}-([0-9A-Za-z.+~]+)$")
  message(FATAL_ERROR "${tarivon_debian_changelog}: the newest entry is ${tarivon_package_version}, "
                      "not a Debian revision of ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" CPACK_PACKAGE_CONTACT "${tarivon_signature}")

# The package is the same bytes at every build of the same sources: its files carry the time of the
# changelog's newest entry, as dpkg-buildpackage gives it (a SOURCE_DATE_EPOCH of the builder's
# wins), and its directories are 755 whatever the umask.
find_program(TARIVON_DPKG_PARSECHANGELOG dpkg-parsechangelog)
set(tarivon_source_date "")
if(TARIVON_DPKG_PARSECHANGELOG)
  execute_process(COMMAND ${TARIVON_DPKG_PARSECHANGELOG} -l ${tarivon_debian_changelog} -STimestamp
                  OUTPUT_VARIABLE tarivon_source_date OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/directory_modes.cmake)
# Read by cpack as it starts: only a build for distributions is packaged (the local build links
# the C++ runtime statically).
set(CPACK_PROJECT_CONFIG_FILE ${tarivon_debian_dir}/cpack_config.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
set(tarivon_package_build @TARIVON_PACKAGE_BUILD@)
if(NOT tarivon_package_build)
  message(FATAL_ERROR "@PROJECT_BINARY_DIR@ is not a package build: "
                      "make package, or cmake --preset package, builds one")
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "@tarivon_source_date@" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "@tarivon_source_date@")
endif()
]] @ONLY)

# The copyright file in Debian's machine-readable format, the licence's text taken from LICENSE
# (Debian calls the MIT licence Expat).
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE tarivon_licence_lines)
set(tarivon_licence_text "")
set(tarivon_in_terms FALSE)
foreach(line IN LISTS tarivon_licence_lines)
  if(line MATCHES "^Permission is hereby granted")
    set(tarivon_in_terms TRUE)
  endif()
  if(tarivon_in_terms)
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND tarivon_licence_text " ${line}\n")
  endif()
endforeach()
string(CONCAT tarivon_copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: TARIVON\n"
  "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${TARIVON_COPYRIGHT_YEAR} The TARIVON developers\n"
  "License: Expat\n"
  "\n"
  "License: Expat\n"
  "${tarivon_licence_text}")
file(CONFIGURE OUTPUT ${tarivon_debian_dir}/copyright CONTENT "${tarivon_copyright}")

# The system configuration: the sample's rates, its databases named where the package puts them.
set(tarivon_packaged_data ${CPACK_PACKAGING_INSTALL_PREFIX}/${TARIVON_INSTALL_DATADIR})
file(READ ${PROJECT_SOURCE_DIR}/data/TARIVON.CFG tarivon_config)
string(REGEX REPLACE "(Prefix database of area code [0-9]+=)([^\r\n]+)" "\\1${tarivon_packaged_data}/\\2"
       tarivon_config "${tarivon_config}")
file(CONFIGURE OUTPUT ${tarivon_debian_dir}/etc/TARIVON.CFG CONTENT "${tarivon_config}"
               @ONLY NEWLINE_STYLE CRLF)
set(tarivon_system_config_dir /etc/tarivon)
file(CONFIGURE OUTPUT ${tarivon_debian_dir}/control/conffiles
               CONTENT "${tarivon_system_config_dir}/TARIVON.CFG\n")

# Compressed as Debian wants them: gzip -9n, with no name or time stamp inside.
set(tarivon_compressed)
function(tarivon_gzip source compressed)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${compressed}.plain
    COMMAND gzip -9nf ${compressed}.plain
    COMMAND ${CMAKE_COMMAND} -E rename ${compressed}.plain.gz ${compressed}
    DEPENDS ${source} VERBATIM)
  set(tarivon_compressed ${tarivon_compressed} ${compressed} PARENT_SCOPE)
endfunction()
foreach(page IN LISTS tarivon_man1_pages tarivon_man5_pages)
  get_filename_component(name ${page} NAME)
  tarivon_gzip(${PROJECT_SOURCE_DIR}/${page} ${tarivon_debian_dir}/man/${name}.gz)
endforeach()
tarivon_gzip(${tarivon_debian_changelog} ${tarivon_debian_dir}/changelog.Debian.gz)
tarivon_gzip(${PROJECT_SOURCE_DIR}/NEWS ${tarivon_debian_dir}/changelog.gz)
add_custom_target(debian_files ALL DEPENDS ${tarivon_compressed})

list(TRANSFORM tarivon_man1_pages REPLACE "^man/(.*)$" "${tarivon_debian_dir}/man/\\1.gz"
     OUTPUT_VARIABLE tarivon_man1_compressed)
list(TRANSFORM tarivon_man5_pages REPLACE "^man/(.*)$" "${tarivon_debian_dir}/man/\\1.gz"
     OUTPUT_VARIABLE tarivon_man5_compressed)
install(FILES ${tarivon_man1_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${tarivon_man5_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man5
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${tarivon_debian_dir}/copyright ${tarivon_debian_dir}/changelog.Debian.gz
              ${tarivon_debian_dir}/changelog.gz
        DESTINATION ${tarivon_doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${tarivon_debian_dir}/etc/TARIVON.CFG DESTINATION ${tarivon_system_config_dir}
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR "The TARIVON developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Veltrania call-cost analyzer and its prefix database tools")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "tarivon prices telephone calls of the area codes 708, 312 and 815 in a\n"
  "text-window terminal program; tventry and tvband build and band its prefix\n"
  "databases, tvquery prices a prefix from the command line and tvdb checks and\n"
  "converts the databases. The sample databases are in /usr/share/tarivon, and\n"
  "/etc/tarivon/TARIVON.CFG holds the site's rates.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${tarivon_debian_dir}/control/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shared libraries the programs link (terminfo, the C and C++ runtimes) become the package's
# dependencies through dpkg-shlibdeps; without it they are named here. ALSA is loaded at the first
# tone, not linked, and without it the tones are silent and all else works: it is recommended.
get_property(tarivon_sound GLOBAL PROPERTY tarivon_sound)
if(tarivon_sound)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2t64 | libasound2")
endif()
find_program(TARIVON_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TARIVON_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libtinfo6")
endif()
include(CPack)
