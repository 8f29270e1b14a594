#!/usr/bin/env bash
# Installs the Debian packages that the build (compiler, CMake, Ninja, GoogleTest) and the
# install, package, lintian, manual-page, upload-tester and memcheck tests use, when a command
# or file of theirs is missing. With --demo, only those that build the two programs and show
# their output; with --windows, those of the Windows build and its test run (the MinGW-w64
# cross-compiler and Wine); with --tools, those of the format check and the fuzz targets; with
# --cross, those of the cross builds for other architectures; with --fresh, those that make a
# fresh Debian 12 (tests/fresh/run.sh); with --bench, those of the benchmark (bench/run.sh: the
# build tools and the peers it times).
# Does nothing when every command is there, and says which packages it installs before it
# does. Installing needs root (CI runs as root); without root it names the missing packages
# and stops.
set -euo pipefail

# command (or file, by its full path) | package that provides it
needed=(
  "g++|g++"
  "cmake|cmake"
  "ninja|ninja-build"
  "/usr/include/zlib.h|zlib1g-dev"
  "/usr/include/gtest/gtest.h|libgtest-dev"
  "zip|zip"
  "unzip|unzip"
  "zipinfo|unzip"
  "lzma|xz-utils"
  "bsdtar|libarchive-tools"
  "7z|p7zip-full"
  "arj|arj"
  "lha|lhasa"
  "groff|groff-base"
  "man|man-db"
  "lexgrog|man-db"
  "col|bsdextrautils"
  "dpkg-deb|dpkg"
  "dpkg-shlibdeps|dpkg-dev"
  "file|file"
  "lintian|lintian"
  "readelf|binutils"
  "objcopy|binutils"
  "strip|binutils"
  "gzip|gzip"
  "iconv|libc-bin"
  "python3|python3"
  "/usr/bin/python3|python3"
  "valgrind|valgrind"
  "/usr/sbin/mkfs.exfat|exfatprogs"
  "/sbin/mount.exfat-fuse|exfat-fuse"
  "/usr/share/games/doom/freedoom1.wad|freedoom"
  "/usr/share/games/doom/freedoom2.wad|freedoom"
  "/usr/share/games/doom/freedm.wad|freedm"
  "/usr/share/dsda-doom/dsda-doom.wad|dsda-doom"
  "/usr/share/doomsday/libdoom.pk3|doomsday-data"
)
if [[ ${1-} == --demo ]]; then
  needed=(
    "g++|g++"
    "cmake|cmake"
    "ninja|ninja-build"
    "/usr/include/zlib.h|zlib1g-dev"
    "iconv|libc-bin"
  )
elif [[ ${1-} == --windows ]]; then
  needed=(
    "x86_64-w64-mingw32-g++-posix|g++-mingw-w64-x86-64-posix"
    "/usr/lib/wine/wine64|wine64"
    "x86_64-w64-mingw32-objdump|binutils-mingw-w64-x86-64"
    "/usr/x86_64-w64-mingw32/lib/libz.a|libz-mingw-w64-dev"
    "unzip|unzip"
    "setpriv|util-linux"
  )
elif [[ ${1-} == --tools ]]; then
  # The format check and the fuzz targets (tools/): clang with libFuzzer (only recommended by
  # clang, so named here), its coverage tools.
  needed=(
    "git|git"
    "clang-format|clang-format"
    "clang++|clang"
    "/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a|libclang-rt-14-dev"
    "llvm-cov|llvm"
    "llvm-profdata|llvm"
  )
elif [[ ${1-} == --cross ]]; then
  # The cross compilers, qemu-user and GoogleTest's sources for the cross builds
  # (tests/cross/run.sh), and the C library and zlib of the two packaged architectures, which
  # dpkg-shlibdeps needs to name their dependencies.
  needed=(
    "aarch64-linux-gnu-g++|g++-aarch64-linux-gnu"
    "arm-linux-gnueabihf-g++|g++-arm-linux-gnueabihf"
    "i686-linux-gnu-g++|g++-i686-linux-gnu"
    "s390x-linux-gnu-g++|g++-s390x-linux-gnu"
    "qemu-aarch64-static|qemu-user-static"
    "dpkg-architecture|dpkg-dev"
    "/usr/src/googletest/googletest/CMakeLists.txt|googletest"
    "/usr/lib/aarch64-linux-gnu/libc.so.6|libc6:arm64"
    "/usr/lib/arm-linux-gnueabihf/libc.so.6|libc6:armhf"
    "/usr/lib/aarch64-linux-gnu/libz.so.1|zlib1g:arm64"
    "/usr/lib/arm-linux-gnueabihf/libz.so.1|zlib1g:armhf"
  )
elif [[ ${1-} == --fresh ]]; then
  # The fresh Debian 12 of tests/fresh/run.sh: debootstrap makes it, git names the project's
  # files to copy into it.
  needed=(
    "debootstrap|debootstrap"
    "git|git"
  )
elif [[ ${1-} == --bench ]]; then
  needed=(
    "cmake|cmake"
    "ninja|ninja-build"
    "g++|g++"
    "/usr/include/zlib.h|zlib1g-dev"
    "python3|python3"
    "mawk|mawk"
    "valgrind|valgrind"
    "callgrind_annotate|valgrind"
    "/usr/games/deutex|deutex"
    "/usr/bin/time|time"
    "zip|zip"
    "unzip|unzip"
    "bsdtar|libarchive-tools"
    "7z|p7zip-full"
    "grep|grep"
    "tail|coreutils"
    "/usr/share/games/doom/freedoom2.wad|freedoom"
    "/usr/include/gtest/gtest.h|libgtest-dev"
  )
fi

missing=()
for row in "${needed[@]}"; do
  command=${row%%|*}
  package=${row#*|}
  if [[ $command == /* ]]; then
    present() { [[ -e $1 ]]; }
  else
    present() { command -v "$1" >/dev/null 2>&1; }
  fi
  if ! present "$command" && [[ " ${missing[*]} " != *" $package "* ]]; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

if ((EUID != 0)); then
  echo "install-packages.sh: these Debian packages are missing: ${missing[*]}" >&2
  echo "install-packages.sh: installing them needs root: run this command again as root, or" \
    "run 'apt-get install ${missing[*]}' as root first" >&2
  exit 1
fi
echo "install-packages.sh: installing the missing Debian packages ${missing[*]} with apt-get" \
  "(as root)" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
# A package named with its architecture (libc6:arm64) needs that architecture known to dpkg.
for package in "${missing[@]}"; do
  [[ $package == *:* ]] && dpkg --add-architecture "${package#*:}"
done
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
  </dev/null >"$log" 2>&1; then
  echo "install-packages.sh: could not install ${missing[*]}:" >&2
  cat "$log" >&2
  exit 1
fi
