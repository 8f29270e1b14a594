#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each of them, side by side, for SECONDS seconds:
#
#   bash tools/fuzz.sh SECONDS
#
# Each target starts from its seed corpus and from what earlier runs kept in
# build-fuzz/corpus/TARGET; an input that crashes, leaks, hangs for 10 seconds or trips a
# check is written to build-fuzz/artifacts/TARGET/. The table at the end gives the executions,
# the coverage (code edges and features) and the corpus size per target. The status is 1 when
# any target found a fault, so that CI fails on it.
set -euo pipefail
seconds=${1:?usage: tools/fuzz.sh SECONDS}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
targets=(wad_survey carry_over list)
# Large enough for every structure a target looks at; larger inputs only slow the search.
max_len=65536

mkdir -p "$build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DWARNINGS_AS_ERRORS=ON >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --parallel >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }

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
printf '%-12s %12s %8s %8s %8s  %s\n' target executions edges features corpus faults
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
  printf '%-12s %12s %8s %8s %8s  %s\n' "$target" "${runs:-?}" "${edges:-?}" "${features:-?}" \
    "${corpus:-?}" "$faults"
  if ((status != 0 || faults > 0)); then
    found=1
    echo "--- $target failed (status $status); the end of its log:"
    tail -n 40 "$log"
  fi
done
exit "$found"
