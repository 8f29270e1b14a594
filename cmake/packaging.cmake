# Installation and the Debian package.
#
#   cmake --install BUILD [--prefix PREFIX]   programs in bin/, manual pages in share/man/man1
#   cpack -G DEB  (in BUILD)                  briska-quillor_1.1b_ARCH.deb
#
# The package is built from the same install rules, below /usr.

include(GNUInstallDirs)

set(BRISKA_QUILLOR_PACKAGE_NAME briska-quillor)
set(BRISKA_QUILLOR_MAINTAINER "briska-quillor maintainers <maintainers@briska-quillor.invalid>"
    CACHE STRING "Maintainer field of the Debian package (\"Name <address>\")")

install(TARGETS briska quillor board-listing RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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

# The upload tester a board calls for each upload (see docs/boards.md), and the notes for
# board operators.
install(PROGRAMS contrib/briska-upload-test
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/${BRISKA_QUILLOR_PACKAGE_NAME})
install(FILES README.md docs/boards.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${BRISKA_QUILLOR_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${BRISKA_QUILLOR_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${BRISKA_QUILLOR_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "briska-quillor")
set(CPACK_PACKAGE_CONTACT "${BRISKA_QUILLOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "WAD description generator and WAD list builder for BBS file areas")
set(CPACK_PACKAGE_DESCRIPTION
    "Two console programs for the operator of a bulletin-board system whose
file areas carry add-on levels (WAD files) for Doom, Doom II and Heretic.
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
An upload tester for ZIP, 7z, RAR, LHA and ARJ archives and bare WAD files
is included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRISKA_QUILLOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs need (the C library; the C++ runtime is linked in), as
# dpkg-shlibdeps finds them in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The upload tester is a Python program that reads archives with libarchive and updates them
# with zip, 7z and arj.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, libarchive13, zip")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "p7zip-full, arj")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
