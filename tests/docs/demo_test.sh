#!/usr/bin/env bash
# The README's first command, demo/run.sh, on a build that fails: the build's own output (the
# compiler's errors, which Ninja prints on standard output) is shown, and the demo stops with
# status 1 before it runs anything. CMake stands in as a script that fails so.
#
#   demo_test.sh DEMO_SCRIPT
set -u
demo=$1

# shellcheck source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
need_tools g++ ninja iconv grep

error="keep.cpp:1:1: error: 'wad' does not name a type"
mkdir "$root/bin"
printf '#!/bin/sh\necho "%s"\nexit 1\n' "$error" >"$root/bin/cmake"
chmod +x "$root/bin/cmake"
PATH="$root/bin:$PATH" BUILD_DIR="$root/build" bash "$demo" </dev/null >"$root/out" 2>"$root/err"
status=$?
((status == 1)) || fail "a failed build ends the demo with status $status, not 1"
grep -qxF -e "$error" "$root/out" || fail "the compiler's error is not shown: $(cat "$root/out")"
grep -qx "demo: the build failed; its output is above" "$root/err" ||
  fail "no word that the build failed: $(cat "$root/err")"
! grep -q "^=== " "$root/out" || fail "the demo went on after a failed build"
finish "demo: a failed build shows its errors and stops"
