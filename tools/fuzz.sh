#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each of them, side by side, for SECONDS seconds:
#
#   bash tools/fuzz.sh SECONDS
#   bash tools/fuzz.sh --coverage
#
# Each target starts from its seed corpus and from what earlier runs kept in
# build-fuzz/corpus/TARGET; an input that crashes, leaks, hangs for 10 seconds or trips a
# check is written to build-fuzz/artifacts/TARGET/. The table at the end gives the executions,
# the coverage (code edges and features) and the corpus size per target. The status is 1 when
# any target found a fault, so that CI fails on it.
#
# --coverage runs no search: it builds the targets with source coverage in build-fuzz-coverage
# and runs every input of the seed corpora and of build-fuzz/corpus once, then shows the line,
# branch and region coverage of the programs' sources that those inputs reach.
set -euo pipefail
usage="usage: tools/fuzz.sh SECONDS | --coverage"
seconds=${1:?$usage}
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tests/install-packages.sh" --tools
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
targets=(wad_survey pk3_survey udmf carry_over list board_listing)

# Builds the targets in directory $1 with the CMake settings that follow it.
build_targets() {
  local directory=$1
  shift
  mkdir -p "$directory"
  cmake -S "$top" -B "$directory" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF \
    -DWARNINGS_AS_ERRORS=ON "$@" >"$directory/configure.log" 2>&1 ||
    { cat "$directory/configure.log"; exit 1; }
  cmake --build "$directory" --parallel >"$directory/build.log" 2>&1 ||
    { cat "$directory/build.log"; exit 1; }
}

if [[ $seconds == --coverage ]]; then
  coverage=$top/build-fuzz-coverage
  build_targets "$coverage" -DFUZZ_COVERAGE=ON
  objects=()
  for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    (cd "$coverage/fuzz" && LLVM_PROFILE_FILE="$coverage/$target.profraw" \
      "./${target}_fuzzer" -runs=0 "$build/corpus/$target" "seeds/$target") \
      >"$coverage/$target.log" 2>&1 || { tail -n 40 "$coverage/$target.log"; exit 1; }
    # llvm-cov takes its first binary plainly and every further one after -object.
    ((${#objects[@]} > 0)) && objects+=(-object)
    objects+=("$coverage/fuzz/${target}_fuzzer")
  done
  llvm-profdata merge -sparse "$coverage"/*.profraw -o "$coverage/merged.profdata"
  llvm-cov report "${objects[@]}" -instr-profile="$coverage/merged.profdata" \
    "$top/wad_description" "$top/wad_list" "$top/board_listing" "$top/platform" "$top/console"
  exit 0
fi
[[ $seconds =~ ^[0-9]+$ ]] || { echo "$usage" >&2; exit 2; }
# Large enough for every structure a target looks at; larger inputs only slow the search.
max_len=65536

build_targets "$build"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  (cd "$build/fuzz" && exec "./${target}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=10 -print_final_stats=1 -dict="$target.dict" \
    -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" "seeds/$target") >"$build/$target.log" 2>&1 &
  pids+=($!)
done

found=0
printf '%-14s %12s %8s %8s %8s  %s\n' target executions edges features corpus faults
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  log="$build/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  line=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")
  features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")
  corpus=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$line")
  faults=$(find "$build/artifacts/$target" -type f | wc -l)
  printf '%-14s %12s %8s %8s %8s  %s\n' "$target" "${runs:-?}" "${edges:-?}" "${features:-?}" \
    "${corpus:-?}" "$faults"
  if ((status != 0 || faults > 0)); then
    found=1
    echo "--- $target failed (status $status); the end of its log:"
    tail -n 40 "$log"
  fi
done
exit "$found"
