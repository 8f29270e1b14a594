#!/usr/bin/env bash
# Builds BRISKA.EXE, QUILLOR.EXE and BOARD-LISTING.EXE with the MinGW-w64 cross-compiler, checks
# the zip for Windows boards, runs the platform's contract tests built for Windows under Wine,
# and runs the end-to-end tests against the programs under Wine: the same tests as for the Linux
# programs, built for this machine, with the programs to run taken from the environment.
#
#   bash tests/windows/run.sh
#
# The native test programs are built in BUILD_DIR (build by default), as tests/run.sh builds
# them; the Windows build goes to build-windows.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
windows_build=$top/build-windows
bash "$top/tests/install-packages.sh"
bash "$top/tests/install-packages.sh" --windows

scratch=$(mktemp -d)
nobody_home=$(mktemp -d)
trap 'rm -rf "$scratch" "$nobody_home"' EXIT

# A fresh tree each time, so that a change of toolchain or preset cannot leave stale objects.
rm -rf "$windows_build"
(cd "$top" && cmake --workflow --preset windows) >"$scratch/build.log" 2>&1 || {
  cat "$scratch/build.log"
  exit 1
}
bash "$top/tests/windows/package_test.sh" "$windows_build"/briska-quillor-*-windows-x64.zip
# The platform's contract tests, built for Windows in the same tree once the package is made,
# run under Wine below.
{
  cmake -S "$top" -B "$windows_build" -DPLATFORM_CONTRACT_TESTS=ON &&
    cmake --build "$windows_build" --target platform_contract_tests
} >"$scratch/build.log" 2>&1 || {
  cat "$scratch/build.log"
  exit 1
}

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON \
  -DSANITIZERS= >/dev/null
cmake --build "$build" --parallel >/dev/null

# Wine keeps its state in a prefix owned by the user who runs it: one for root, one for the
# runs that the tests drop to "nobody", and one for the full-disk test, whose programs run in
# a mount namespace of their own and so need a Wine server started inside it.
chown nobody:nogroup "$nobody_home"
# Wine starts a program in its working directory, and says so on standard error when it cannot
# open it: the runs as "nobody" start in a directory that "nobody" may enter, wherever the tree
# is (a home of mode 700, say).
cd "$nobody_home"
export WINEDEBUG=-all                  # no diagnostics of Wine's own on standard error
export WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or HTML engine to offer to install
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
nobody_environment=(env HOME="$nobody_home" WINEPREFIX="$nobody_home/prefix")
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${nobody_environment[@]}")
stop_servers() {
  WINEPREFIX=$scratch/root "$wineserver" -k 2>/dev/null || true
  "${as_nobody[@]}" "$wineserver" -k 2>/dev/null || true
  rm -rf "$scratch" "$nobody_home"
}
trap stop_servers EXIT
# Setting up a prefix writes lines of Wine's own on standard error that WINEDEBUG does not
# silence: "created the configuration directory", "configuration ... has been updated" and,
# without the 32-bit Wine, the failed start of the 32-bit rundll32.exe. The tests compare
# standard error byte for byte, so every prefix is set up here, and those lines are shown only
# when the setup fails. Under a heavy load Wine now and then fails to set a prefix up at all
# ("could not load kernel32.dll"), so a failed setup gets one more try on a prefix made anew.
set_up_prefix() {
  local try
  for try in 1 2; do
    if "$@" "$wine" wineboot --init </dev/null >"$scratch/wineboot.log" 2>&1; then
      "$@" "$wineserver" -w
      return
    fi
    "$@" "$wineserver" -k 2>/dev/null || true
    "$@" sh -c 'rm -rf "$WINEPREFIX"'
  done
  cat "$scratch/wineboot.log"
  exit 1
}
set_up_prefix env WINEPREFIX="$scratch/root"
set_up_prefix env WINEPREFIX="$scratch/isolated"
set_up_prefix "${as_nobody[@]}"
# A server that stays up for the whole run: a program's own would live on after it with the
# program's output pipes open, and every test would wait for it to go.
WINEPREFIX=$scratch/root "$wineserver" --persistent
"${as_nobody[@]}" "$wineserver" --persistent
# The first program of a server starts Wine's own services; they start here, not in a test.
# It writes nothing on standard error in a prefix that is set up: a line of Wine's here would
# be in the first tests' standard error too, where the retry below would pass it off as one of
# Wine's failed starts.
warm_up() {
  "$@" "$wine" "$nobody_home/BRISKA.EXE" </dev/null >/dev/null 2>"$scratch/warm-up.log"
  if [[ -s $scratch/warm-up.log ]]; then
    echo "windows/run.sh: Wine wrote this on standard error in a prefix already set up:" >&2
    cat "$scratch/warm-up.log" >&2
    exit 1
  fi
}
cp "$windows_build/wad_description/BRISKA.EXE" "$nobody_home/"
warm_up env WINEPREFIX="$scratch/root"
warm_up "${as_nobody[@]}"

# The platform's contract tests: the same calls, the same promises as on POSIX.
(cd "$windows_build/tests/platform" &&
  WINEPREFIX=$scratch/root "$wine" ./platform_contract_tests.exe --gtest_brief=1 </dev/null)

export PROGRAMS_PLATFORM=windows
export BRISKA_PROGRAM=$windows_build/wad_description/BRISKA.EXE
export QUILLOR_PROGRAM=$windows_build/wad_list/QUILLOR.EXE
export BOARD_LISTING_PROGRAM=$windows_build/board_listing/BOARD-LISTING.EXE
export WINEPREFIX=$scratch/root
export PROGRAM_RUNNER=$wine
# The tests drop to "nobody" themselves, so their runner only points Wine at nobody's prefix.
export PROGRAM_RUNNER_UNPRIVILEGED="${nobody_environment[*]} $wine"
export PROGRAM_RUNNER_ISOLATED="env WINEPREFIX=$scratch/isolated $wine"
# Wine now and then fails to start a program at all under load (status 1, not a byte of
# output, not even the banner), so a failed test gets one more try; ctest names each test that
# needed it, and a test that fails twice fails the run.
ctest --test-dir "$build" --label-regex end_to_end --output-on-failure --parallel "$(nproc)" \
  --repeat until-pass:2
