# The zip for Windows boards: BRISKA.EXE, QUILLOR.EXE, BOARD-LISTING.EXE and READ.ME (DOS text),
# side by side.
#
#   cmake --workflow --preset windows    builds build-windows/briska-quillor-1.1b-windows-x64.zip
#
# The Debian package (cmake/packaging.cmake) is for Linux boards only.

# READ.ME is kept with LF line ends in the tree and written with CR LF for the zip; it is plain
# ASCII, so it reads the same in code page 437.
set(windows_readme "${PROJECT_BINARY_DIR}/READ.ME")
configure_file("${PROJECT_SOURCE_DIR}/docs/READ.ME" "${windows_readme}" @ONLY
               NEWLINE_STYLE DOS)

install(TARGETS briska quillor board-listing RUNTIME DESTINATION .)
install(FILES "${windows_readme}" DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME briska-quillor)
set(CPACK_PACKAGE_VERSION ${BRISKA_QUILLOR_PACKAGE_VERSION})
set(CPACK_PACKAGE_FILE_NAME "briska-quillor-${BRISKA_QUILLOR_PACKAGE_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
