# Run by cpack on the staged tree before it is packed: every directory 755, as dpkg-buildpackage's
# umask of 022 makes them, whatever the umask of the one who packs (under 077 the package's
# /usr/share/tarivon would be closed to every user but root).
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  message(FATAL_ERROR "no staged tree (CPACK_TEMPORARY_INSTALL_DIRECTORY) to set the modes of")
endif()
file(GLOB_RECURSE directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(directory IN LISTS directories)
  if(IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}")
    file(CHMOD "${directory}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                          WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
