# Installation and the Debian package.
#
#   cmake --install BUILD [--prefix PREFIX]   programs in bin/, manual pages in share/man/man1
#   cpack -G DEB  (in BUILD)                  briska-quillor_1.1b_ARCH.deb
#
# The package is built from the same install rules, below /usr.

include(GNUInstallDirs)

set(BRISKA_QUILLOR_PACKAGE_NAME briska-quillor)
# The maintainer is whoever builds the package: -DBRISKA_QUILLOR_MAINTAINER="Name <address>",
# else DEBFULLNAME and DEBEMAIL as Debian's own tools take them, else the git identity of the
# source tree.
set(maintainer "")
if(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  find_program(GIT_EXECUTABLE git)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} config user.name
                    OUTPUT_VARIABLE git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} config user.email
                    OUTPUT_VARIABLE git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT git_name STREQUAL "" AND NOT git_email STREQUAL "")
      set(maintainer "${git_name} <${git_email}>")
    endif()
  endif()
endif()
if(maintainer STREQUAL "")
  set(maintainer "briska-quillor maintainers <maintainers@briska-quillor.invalid>")
  message(STATUS "No maintainer known for the Debian package: set BRISKA_QUILLOR_MAINTAINER, "
                 "or DEBFULLNAME and DEBEMAIL")
endif()
set(BRISKA_QUILLOR_MAINTAINER "${maintainer}"
    CACHE STRING "Maintainer field of the Debian package (\"Name <address>\")")

set(installed_programs briska quillor board-listing)
install(TARGETS ${installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripping install (cmake --install --strip, and the package) also drops the sections that
# only name the compiler, as Debian's dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program ${installed_programs})
      execute_process(
        COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
        RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"objcopy could not strip \${program}\")
      endif()
    endforeach()
  endif()")

# Manual pages are installed compressed, as Debian expects; gzip -n keeps the result the same
# from one build to the next.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(manual_pages)
foreach(page briska.1 quillor.1 briska-upload-test.1 board-listing.1)
  set(source "${PROJECT_SOURCE_DIR}/man/${page}")
  set(compressed "${PROJECT_BINARY_DIR}/man/${page}.gz")
  add_custom_command(
    OUTPUT "${compressed}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/man"
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c "${source}" > "${compressed}"
    DEPENDS "${source}"
    COMMENT "Compressing manual page ${page}"
    VERBATIM)
  list(APPEND manual_pages "${compressed}")
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The upload tester a board calls for each upload (see docs/boards.md) with its Python package
# beside it (the modules alone, never a compiled cache), and the notes for board operators.
install(PROGRAMS contrib/briska-upload-test
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/${BRISKA_QUILLOR_PACKAGE_NAME})
install(DIRECTORY contrib/briska_upload_test
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/${BRISKA_QUILLOR_PACKAGE_NAME}
        FILES_MATCHING PATTERN "*.py"
        PATTERN "__pycache__" EXCLUDE)
install(FILES README.md docs/boards.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${BRISKA_QUILLOR_PACKAGE_NAME})

# The licence in Debian's machine-readable copyright format, made from LICENSE (Debian calls
# the MIT licence "Expat"): its text after the copyright line, each line indented by one space
# and an empty line written as " .".
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" licence_lines)
set(BRISKA_QUILLOR_COPYRIGHT "")
set(BRISKA_QUILLOR_LICENSE_TEXT "")
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(BRISKA_QUILLOR_COPYRIGHT "${CMAKE_MATCH_1}")
  elseif(NOT BRISKA_QUILLOR_COPYRIGHT STREQUAL "")
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND BRISKA_QUILLOR_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" BRISKA_QUILLOR_LICENSE_TEXT "${BRISKA_QUILLOR_LICENSE_TEXT}")
string(REGEX REPLACE "\n$" "" BRISKA_QUILLOR_LICENSE_TEXT "${BRISKA_QUILLOR_LICENSE_TEXT}")
set(copyright "${PROJECT_BINARY_DIR}/packaging/copyright")
configure_file("${PROJECT_SOURCE_DIR}/packaging/copyright.in" "${copyright}" @ONLY)

# The changelog, signed by the maintainer, compressed as Debian wants it.
set(changelog "${PROJECT_BINARY_DIR}/packaging/changelog")
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${changelog}" @ONLY)
add_custom_command(
  OUTPUT "${changelog}.gz"
  COMMAND ${GZIP_EXECUTABLE} -9 -n -c "${changelog}" > "${changelog}.gz"
  DEPENDS "${changelog}"
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(changelog ALL DEPENDS "${changelog}.gz")
install(FILES "${copyright}" "${changelog}.gz"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${BRISKA_QUILLOR_PACKAGE_NAME})
# The lintian tags that stay, each with its reason.
install(FILES packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${BRISKA_QUILLOR_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${BRISKA_QUILLOR_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${BRISKA_QUILLOR_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "briska-quillor")
set(CPACK_PACKAGE_CONTACT "${BRISKA_QUILLOR_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "WAD description generator and WAD list builder for BBS file areas")
set(CPACK_PACKAGE_DESCRIPTION
    "Two console programs for the operator of a bulletin-board system whose
file areas carry add-on levels (WAD files) for Doom, Doom II, Heretic, Hexen
and Strife.
.
briska describes one uploaded WAD in FILE_ID.DIZ: the game, deathmatch
and cooperative play, new music and sounds, the maps it replaces and the
player starts, keeping the uploader's own description below it.
.
quillor runs from the nightly event: it reads LIST.DAT, picks the entries
that briska described out of the board's file listings and writes a
master list with one line per WAD, tagged with its game. board-listing
turns the file-list exports of Synchronet, Mystic, WWIV and ENiGMA into
the listing layout that quillor reads.
.
An upload tester for ZIP, 7z, RAR, LHA and ARJ archives and bare WAD, PK3
and PK7 files is included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRISKA_QUILLOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# A cross build names the Debian architecture it builds for (cmake/linux-*.cmake).
if(DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DEBIAN_ARCHITECTURE})
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs need (the C library; the C++ runtime is linked in), as
# dpkg-shlibdeps finds them in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The upload tester is a Python program that reads archives with libarchive and updates them
# with zip, 7z and arj.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, libarchive13, zip")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "p7zip-full, arj")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The package's directories are made with the umask of the one who builds it; this script makes
# them rwxr-xr-x before they are packed.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/package_directories.cmake")
include(CPack)
