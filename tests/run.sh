#!/usr/bin/env bash
# Builds both programs and every test with warnings as errors, then runs the whole suite.
#
#   SANITIZERS=address,undefined BUILD_DIR=build-sanitized bash tests/run.sh
#
# builds everything, the programs under test included, with those sanitizers instead: the first
# fault they see (a bad access, a leak, undefined behaviour) ends that program with an error.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
sanitizers=${SANITIZERS:-}
# The compiler, CMake, Ninja, GoogleTest and the tools of the tests, installed first when they
# are missing (that needs root).
bash "$top/tests/install-packages.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON \
  -DSANITIZERS="$sanitizers"
cmake --build "$build" --parallel
if [[ -n $sanitizers ]]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99
  export UBSAN_OPTIONS=print_stacktrace=1
fi
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
