# Run by CPack once it has installed the package's files into its staging directory, before it
# packs them: every directory there becomes rwxr-xr-x. The install makes them with the umask of
# the one who builds the package, and under a umask of 077 the package would hold directories
# that only root may enter, with the programs, the upload tester and the documents inside.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
