# The hardening a Debian package is built with (dpkg-buildflags' "hardening=+all"), for every
# program of a Linux build: checked string and memory functions (_FORTIFY_SOURCE, which needs
# optimisation, so not in a Debug build), stack protection, position-independent programs and
# a relocation table made read-only before the program starts. tests/install/lintian_test.sh
# checks the package's programs for each of them.
#
# The sanitizers and the fuzz targets bring checks of their own that _FORTIFY_SOURCE's
# wrappers would hide, and the MinGW-w64 runtime has no stack protector library linked by
# default, so those builds are left as they are.
if(WIN32 OR BUILD_FUZZERS OR NOT SANITIZERS STREQUAL "")
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Some compilers define _FORTIFY_SOURCE themselves; the level is set here. Level 3 also checks
# copies whose size is known only at run time.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>"
                    -fstack-protector-strong)
add_link_options(LINKER:-z,relro LINKER:-z,now)

