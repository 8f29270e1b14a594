#!/usr/bin/env bash
# Installs the Debian packages that the install, package, manual-page, upload-tester and
# memcheck tests use, when a command or file of theirs is missing; with --windows, those of the
# Windows build and its test run instead (the MinGW-w64 cross-compiler and Wine); with --bench,
# those of the benchmark (bench/run.sh: the build tools and the peers it times). Does nothing
# when every command is there; prints nothing unless it fails. Installing needs root (CI runs
# as root).
set -euo pipefail

# command (or file, by its full path) | package that provides it
needed=(
  "zip|zip"
  "unzip|unzip"
  "zipinfo|unzip"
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
  "gzip|gzip"
  "iconv|libc-bin"
  "python3|python3"
  "/usr/bin/python3|python3"
  "valgrind|valgrind"
  "/usr/share/games/doom/freedoom1.wad|freedoom"
  "/usr/share/games/doom/freedoom2.wad|freedoom"
  "/usr/share/games/doom/freedm.wad|freedm"
)
if [[ ${1-} == --windows ]]; then
  needed=(
    "x86_64-w64-mingw32-g++-posix|g++-mingw-w64-x86-64-posix"
    "/usr/lib/wine/wine64|wine64"
    "unzip|unzip"
    "setpriv|util-linux"
  )
elif [[ ${1-} == --bench ]]; then
  needed=(
    "cmake|cmake"
    "ninja|ninja-build"
    "g++|g++"
    "python3|python3"
    "mawk|mawk"
    "valgrind|valgrind"
    "callgrind_annotate|valgrind"
    "/usr/games/deutex|deutex"
    "/usr/bin/time|time"
    "zip|zip"
    "bsdtar|libarchive-tools"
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
  echo "install-packages.sh: missing packages: ${missing[*]}; install them as root" >&2
  exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
  </dev/null >"$log" 2>&1; then
  echo "install-packages.sh: could not install ${missing[*]}:" >&2
  cat "$log" >&2
  exit 1
fi
